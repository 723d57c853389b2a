#include "masternode/masternodecommandrows.h"

#include "masternode/rpcmasternodelist.h"
#include "masternode/rpcspork.h"

std::vector<CRPCCommand> MasternodeLayerCommandRows()
{
    // clang-format off
    return {
        //  category   name     handler  safe mode  thread safe  needs wallet
        {"zelquent",   "spork", &spork,  true,      true,        false},
        {"zelquent", "listmasternodes", &listmasternodes, true, true, false},
        {"zelquent", "getmasternodecount", &getmasternodecount, true, true, false},
        {"zelquent", "masternodecurrent", &masternodecurrent, true, true, false},
        {"zelquent", "getmasternodescores", &getmasternodescores, true, true, false},
        {"zelquent", "getmasternodewinners", &getmasternodewinners, true, true, false},
    };
    // clang-format on
}
