#include "masternode/masternodecommandrows.h"

#include "masternode/rpcspork.h"

std::vector<CRPCCommand> MasternodeLayerCommandRows()
{
    // clang-format off
    return {
        //  category   name     handler  safe mode  thread safe  needs wallet
        {"zelquent",   "spork", &spork,  true,      true,        false},
    };
    // clang-format on
}
