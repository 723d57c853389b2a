/*
 * Hands out one function-local hub, constructed on the first call.
 */
#include "nodesignals.h"

CNodeSignals& GetNodeSignals()
{
    static CNodeSignals signals;
    return signals;
}
