#include "rpc/commandlist.h"

// clang-format off
const CRPCCommand rpcCommandRows[] = {
    //  category     name    handler  safe mode  thread safe  wallet
    {"control",    "help",   &help,   true,      true,        false},
    {"control",    "stop",   &stop,   true,      true,        false},
};
// clang-format on

const size_t nRPCCommandRows = sizeof(rpcCommandRows) / sizeof(rpcCommandRows[0]);
