#include "activeprotocol.h"

#include "masternode/spork.h"

int ActiveProtocol()
{
    if (IsSporkActive(SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2))
        return 70916;
    return 70914;
}
