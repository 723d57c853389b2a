#include "rpc/commandlist.h"

#include "rpc/addresscommands.h"
#include "rpc/rawtransaction.h"

// clang-format off
const CRPCCommand rpcCommandRows[] = {
    //  category           name                     handler                  safe mode  thread safe  wallet
    {"control",          "help",                  &help,                   true,      true,        false},
    {"control",          "stop",                  &stop,                   true,      true,        false},

    /* Raw transactions */
    {"rawtransactions",  "createrawtransaction",  &createrawtransaction,   true,      false,       false},
    {"rawtransactions",  "decoderawtransaction",  &decoderawtransaction,   true,      false,       false},
    {"rawtransactions",  "decodescript",          &decodescript,           true,      false,       false},
    {"rawtransactions",  "getrawtransaction",     &getrawtransaction,      true,      false,       false},
    {"rawtransactions",  "sendrawtransaction",    &sendrawtransaction,     false,     false,       false},
    {"rawtransactions",  "signrawtransaction",    &signrawtransaction,     false,     false,       false},

    /* Utility functions */
    {"util",             "createmultisig",        &createmultisig,         true,      true,        false},
    {"util",             "validateaddress",       &validateaddress,        true,      false,       false},
    {"util",             "verifymessage",         &verifymessage,          true,      false,       false},

    /* Not shown in help */
    {"hidden",           "setmocktime",           &setmocktime,            true,      false,       false},
};
// clang-format on

const size_t nRPCCommandRows = sizeof(rpcCommandRows) / sizeof(rpcCommandRows[0]);
