/*
 * Builds the table that ties the masternode layer's RPC command names to their handlers. The
 * handlers are declared in the seven RPC headers included here, and the table holds just their
 * addresses, so nothing runs until a command is dispatched. Each call builds a new vector that
 * belongs to the caller. A new command needs its handler declared in an included header and a row
 * here; without the row this table does not offer it.
 */
#include "masternode/masternodecommandrows.h"

#include "masternode/rpcbudget.h"
#include "masternode/rpcbudgetvote.h"
#include "masternode/rpcmasternodelist.h"
#include "masternode/rpcmasternodelocal.h"
#include "masternode/rpcmasternodestart.h"
#include "masternode/rpcmnsync.h"
#include "masternode/rpcspork.h"

// Rows are filled by position, and the last three columns are plain booleans, so the compiler does
// not notice two of them swapped. The mnsync row, true, true, false, reads: allowed in safe mode,
// thread safe, no wallet needed. Every row now carries these same three values, so a handler with
// other needs must differ here on purpose. The name is the text a caller types, and in each row it
// matches the handler's identifier; renaming a function does not rename its command.
std::vector<CRPCCommand> MasternodeLayerCommandRows()
{
    // clang-format off
    return {
        //  category   name     handler  safe mode  thread safe  needs wallet
        {"zelquent",   "mnsync", &mnsync, true,     true,        false},
        {"zelquent",   "spork", &spork,  true,      true,        false},
        {"zelquent",   "masternodeconnect",         &masternodeconnect,         true, true, false},
        {"zelquent",   "masternodedebug",           &masternodedebug,           true, true, false},
        {"zelquent",   "createmasternodekey",       &createmasternodekey,       true, true, false},
        {"zelquent",   "getmasternodeoutputs",      &getmasternodeoutputs,      true, true, false},
        {"zelquent",   "listmasternodeconf",        &listmasternodeconf,        true, true, false},
        {"zelquent",   "getmasternodestatus",       &getmasternodestatus,       true, true, false},
        {"zelquent",   "getpoolinfo",               &getpoolinfo,               true, true, false},
        {"zelquent",   "createmasternodebroadcast", &createmasternodebroadcast, true, true, false},
        {"zelquent",   "decodemasternodebroadcast", &decodemasternodebroadcast, true, true, false},
        {"zelquent",   "relaymasternodebroadcast",  &relaymasternodebroadcast,  true, true, false},
        {"zelquent",   "startmasternode",           &startmasternode,           true, true, false},
        {"zelquent",   "submitbudget",        &submitbudget,        true, true, false},
        {"zelquent",   "getbudgetvotes",      &getbudgetvotes,      true, true, false},
        {"zelquent",   "getnextsuperblock",   &getnextsuperblock,   true, true, false},
        {"zelquent",   "getbudgetprojection", &getbudgetprojection, true, true, false},
        {"zelquent",   "getbudgetinfo",       &getbudgetinfo,       true, true, false},
        {"zelquent",   "checkbudgets",        &checkbudgets,        true, true, false},
        {"zelquent",   "mnbudgetvote",        &mnbudgetvote,        true, true, false},
        {"zelquent",   "mnbudgetrawvote",     &mnbudgetrawvote,     true, true, false},
        {"zelquent",   "mnfinalbudget",       &mnfinalbudget,       true, true, false},
        {"zelquent", "listmasternodes", &listmasternodes, true, true, false},
        {"zelquent", "getmasternodecount", &getmasternodecount, true, true, false},
        {"zelquent", "masternodecurrent", &masternodecurrent, true, true, false},
        {"zelquent", "getmasternodescores", &getmasternodescores, true, true, false},
        {"zelquent", "getmasternodewinners", &getmasternodewinners, true, true, false},
    };
    // clang-format on
}
