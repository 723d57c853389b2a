/*
 * The body is empty: calling it changes nothing and cannot fail.
 */
#include "compat/dataexec.h"

void CompatEnableDataExecutionPrevention()
{
}
