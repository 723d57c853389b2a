/*
 * Touches no state, so it may be called repeatedly.
 */
#include "compat/socketinit.h"

bool CompatStartSockets()
{
    return true;
}
