#include "masternode/masternodecommandrows.h"

#include "masternode/rpcmnsync.h"
#include "masternode/rpcspork.h"

std::vector<CRPCCommand> MasternodeLayerCommandRows()
{
    // clang-format off
    return {
        //  category   name     handler  safe mode  thread safe  needs wallet
        {"zelquent",   "mnsync", &mnsync, true,     true,        false},
        {"zelquent",   "spork", &spork,  true,      true,        false},
    };
    // clang-format on
}
