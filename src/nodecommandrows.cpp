#include "nodecommandrows.h"

#include "rpcgetinfo.h"

std::vector<CRPCCommand> NodeLayerCommandRows()
{
    // clang-format off
    return {
        //  category  name       handler   safe mode  thread safe  needs wallet
        {"control",   "getinfo", &getinfo, true,      false,       false},
    };
    // clang-format on
}
