/*
 * Gives the locks declared extern in the header their one shared definition.
 */
#include "chainlocks.h"

CCriticalSection cs_main;
CCriticalSection cs_LastBlockFile;
CCriticalSection cs_nBlockSequenceId;
