/*
 * Gathers the commands of the RPC layer into one table that ties each name to its handler, its
 * help category and its three flags. The handlers live in the headers included here, so a new
 * command needs its header, a row and nothing else, since the row count follows from the array.
 * Row order carries meaning because two names occur twice. No row asks for the wallet, and five
 * are barred in safe mode: getblockheader, getchecksumblock, sendrawtransaction,
 * signrawtransaction and getspentzerocoinamount.
 */
#include "rpc/commandrows.h"

#include "rpc/addednodes.h"
#include "rpc/addresscommands.h"
#include "rpc/bans.h"
#include "rpc/blockchain.h"
#include "rpc/blockstats.h"
#include "rpc/blocktemplate.h"
#include "rpc/blockwait.h"
#include "rpc/chainmaintenance.h"
#include "rpc/coinset.h"
#include "rpc/mining.h"
#include "rpc/mocktime.h"
#include "rpc/networkinfo.h"
#include "rpc/peers.h"
#include "rpc/rawzerocoin.h"
#include "rpc/rawtransaction.h"
#include "rpc/submitblock.h"
#include "rpc/zerocoinqueries.h"

#include <iterator>

// Returns a fresh vector each time, so a caller may append or reorder rows without affecting the
// static array. The flags are positional booleans, so swapping two of them still compiles and
// silently changes how a command is treated. The thread-safe flag has to agree with the handler's
// own locking: the three wait commands sleep on cs_notifiedBlock and must not hold cs_main
// meanwhile, and invalidateblock and reconsiderblock take cs_main themselves and release it before
// activation. Both rows of those two carry equal flags, so whichever row is used, only the
// category differs.
std::vector<CRPCCommand> RPCLayerCommandRows()
{
    // clang-format off
    static const CRPCCommand rows[] = {
        //  category           name                     handler                  safe mode  thread safe  wallet
        {"control",          "help",                  &help,                   true,      true,        false},
        {"control",          "stop",                  &stop,                   true,      true,        false},

        /* P2P networking */
        {"network",          "getnetworkinfo",        &getnetworkinfo,         true,      false,       false},
        {"network",          "addnode",               &addnode,                true,      true,        false},
        {"network",          "disconnectnode",        &disconnectnode,         true,      true,        false},
        {"network",          "getaddednodeinfo",      &getaddednodeinfo,       true,      true,        false},
        {"network",          "getconnectioncount",    &getconnectioncount,     true,      false,       false},
        {"network",          "getnettotals",          &getnettotals,           true,      true,        false},
        {"network",          "getpeerinfo",           &getpeerinfo,            true,      false,       false},
        {"network",          "ping",                  &ping,                   true,      false,       false},
        {"network",          "setban",                &setban,                 true,      false,       false},
        {"network",          "listbanned",            &listbanned,             true,      false,       false},
        {"network",          "clearbanned",           &clearbanned,            true,      false,       false},

        /* Block chain and UTXO */
        {"blockchain",       "findserial",            &findserial,             true,      false,       false},
        {"blockchain",       "getaccumulatorvalues",  &getaccumulatorvalues,   true,      false,       false},
        {"blockchain",       "getaccumulatorwitness", &getaccumulatorwitness,  true,      false,       false},
        {"blockchain",       "getblockindexstats",    &getblockindexstats,     true,      false,       false},
        {"blockchain",       "getmintsinblocks",      &getmintsinblocks,       true,      false,       false},
        {"blockchain",       "getserials",            &getserials,             true,      false,       false},
        {"blockchain",       "getblockchaininfo",     &getblockchaininfo,      true,      false,       false},
        {"blockchain",       "getbestblockhash",      &getbestblockhash,       true,      false,       false},
        {"blockchain",       "getblockcount",         &getblockcount,          true,      false,       false},
        {"blockchain",       "getblock",              &getblock,               true,      false,       false},
        {"blockchain",       "getblockhash",          &getblockhash,           true,      false,       false},
        {"blockchain",       "getblockheader",        &getblockheader,         false,     false,       false},
        {"blockchain",       "getchaintips",          &getchaintips,           true,      false,       false},
        {"blockchain",       "getchecksumblock",      &getchecksumblock,       false,     false,       false},
        {"blockchain",       "getdifficulty",         &getdifficulty,          true,      false,       false},
        {"blockchain",       "getfeeinfo",            &getfeeinfo,             true,      false,       false},
        {"blockchain",       "getmempoolinfo",        &getmempoolinfo,         true,      true,        false},
        {"blockchain",       "getrawmempool",         &getrawmempool,          true,      false,       false},
        {"blockchain",       "gettxout",              &gettxout,               true,      false,       false},
        {"blockchain",       "gettxoutsetinfo",       &gettxoutsetinfo,        true,      false,       false},
        {"blockchain",       "invalidateblock",       &invalidateblock,        true,      true,        false},
        {"blockchain",       "reconsiderblock",       &reconsiderblock,        true,      true,        false},
        {"blockchain",       "verifychain",           &verifychain,            true,      false,       false},

        /* Mining */
        {"mining",           "getblocktemplate",      &getblocktemplate,       true,      false,       false},
        {"mining",           "getmininginfo",         &getmininginfo,          true,      false,       false},
        {"mining",           "getnetworkhashps",      &getnetworkhashps,       true,      false,       false},
        {"mining",           "prioritisetransaction", &prioritisetransaction,  true,      false,       false},
        {"mining",           "submitblock",           &submitblock,            true,      true,        false},

        /* Coin generation */
        {"generating",       "getgenerate",           &getgenerate,            true,      false,       false},
        {"generating",       "gethashespersec",       &gethashespersec,        true,      false,       false},
        {"generating",       "setgenerate",           &setgenerate,            true,      true,        false},
        {"generating",       "generate",              &generate,               true,      true,        false},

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
        {"util",             "estimatefee",           &estimatefee,            true,      true,        false},
        {"util",             "estimatepriority",      &estimatepriority,       true,      true,        false},

        /* Zerocoin: the raw transaction query that needs no wallet */
        {"zerocoin",         "getspentzerocoinamount", &getspentzerocoinamount, false,     false,       false},

        /* Not shown in help; the command list puts these rows of invalidateblock and
           reconsiderblock after their blockchain rows, so these win */
        {"hidden",           "invalidateblock",       &invalidateblock,        true,      true,        false},
        {"hidden",           "reconsiderblock",       &reconsiderblock,        true,      true,        false},
        {"hidden",           "setmocktime",           &setmocktime,            true,      false,       false},
        {"hidden",           "waitfornewblock",       &waitfornewblock,        true,      true,        false},
        {"hidden",           "waitforblock",          &waitforblock,           true,      true,        false},
        {"hidden",           "waitforblockheight",    &waitforblockheight,     true,      true,        false},
    };
    // clang-format on
    return std::vector<CRPCCommand>(std::begin(rows), std::end(rows));
}
