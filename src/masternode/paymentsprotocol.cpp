/*
 * Reads the spork afresh on each call, so callers shouldn't cache the result.
 */
#include "masternode/paymentsprotocol.h"

#include "activeprotocol.h"
#include "masternode/spork.h"

int GetMinPaymentsProtocol()
{
    return IsSporkActive(SPORK_10_MASTERNODE_PAY_UPDATED_NODES) ? ActiveProtocol() : 70914;
}
