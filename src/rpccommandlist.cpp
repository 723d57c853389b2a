/*
 * Fixes the order of the daemon's RPC table and fills it with the rows the layers supply.
 * RPCCommandList turns a grouped literal into a flat list of category and name pairs,
 * OrderRPCCommandRows sorts the layers' rows into that order through one slot per list entry, and
 * DaemonRPCTable does this once for the four layers and keeps the result. Order matters because
 * some names stand under two categories, and the table keeps the later row for such a name. A new
 * command therefore needs both a row in its layer and an entry here.
 */
#include "rpccommandlist.h"

#include "masternode/masternodecommandrows.h"
#include "nodecommandrows.h"
#include "rpc/commandrows.h"
#include "wallet/walletcommandrows.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

std::vector<RPCCommandListEntry> RPCCommandList()
{
    // Grouping writes each category once; the position of a group and of a name within it together
    // set the table order.
    struct Group {
        const char* pszCategory;
        std::vector<const char*> vNames;
    };
    // clang-format off
    static const Group groups[] = {
        {"control", {"getinfo", "help", "stop"}},
        {"network", {"getnetworkinfo", "addnode", "disconnectnode", "getaddednodeinfo", "getconnectioncount",
                     "getnettotals", "getpeerinfo", "ping", "setban", "listbanned", "clearbanned"}},
        {"blockchain", {"findserial", "getaccumulatorvalues", "getaccumulatorwitness", "getblockindexstats",
                        "getmintsinblocks", "getserials", "getblockchaininfo", "getbestblockhash", "getblockcount",
                        "getblock", "getblockhash", "getblockheader", "getchaintips", "getchecksumblock",
                        "getdifficulty", "getfeeinfo", "getmempoolinfo", "getrawmempool", "gettxout",
                        "gettxoutsetinfo", "invalidateblock", "reconsiderblock", "verifychain"}},
        {"mining", {"getblocktemplate", "getmininginfo", "getnetworkhashps", "prioritisetransaction", "submitblock",
                    "reservebalance"}},
        {"generating", {"getgenerate", "gethashespersec", "setgenerate", "generate"}},
        {"rawtransactions", {"createrawtransaction", "decoderawtransaction", "decodescript", "getrawtransaction",
                             "sendrawtransaction", "signrawtransaction"}},
        {"util", {"createmultisig", "validateaddress", "verifymessage", "estimatefee", "estimatepriority"}},
        {"hidden", {"invalidateblock", "reconsiderblock", "setmocktime", "waitfornewblock", "waitforblock",
                    "waitforblockheight"}},
        {"zelquent", {"listmasternodes", "getmasternodecount", "masternodeconnect", "createmasternodebroadcast",
                      "decodemasternodebroadcast", "relaymasternodebroadcast", "masternodecurrent",
                      "masternodedebug", "startmasternode", "createmasternodekey", "getmasternodeoutputs",
                      "listmasternodeconf", "getmasternodestatus", "getmasternodewinners", "getmasternodescores",
                      "preparebudget", "submitbudget", "mnbudgetvote", "getbudgetvotes", "getnextsuperblock",
                      "getbudgetprojection", "getbudgetinfo", "mnbudgetrawvote", "mnfinalbudget", "checkbudgets",
                      "mnsync", "spork", "getpoolinfo"}},
        {"wallet", {"addmultisigaddress", "autocombinerewards", "backupwallet", "enableautomintaddress",
                    "createautomintaddress", "dumpprivkey", "dumpwallet", "bip38encrypt", "bip38decrypt",
                    "encryptwallet", "getaccountaddress", "getaccount", "getaddressesbyaccount", "getbalance",
                    "getnewaddress", "getrawchangeaddress", "getreceivedbyaccount", "getreceivedbyaddress",
                    "getstakingstatus", "getstakesplitthreshold", "gettransaction", "getunconfirmedbalance",
                    "getwalletinfo", "importprivkey", "importwallet", "importaddress", "keypoolrefill",
                    "listaccounts", "listaddressgroupings", "listlockunspent", "listreceivedbyaccount",
                    "listreceivedbyaddress", "listsinceblock", "listtransactions", "listunspent", "lockunspent",
                    "move", "multisend", "sendfrom", "sendmany", "sendtoaddress", "sendtoaddresslq", "setaccount",
                    "setstakesplitthreshold", "settxfee", "signmessage", "walletlock", "walletpassphrasechange",
                    "walletpassphrase"}},
        {"zerocoin", {"createrawzerocoinstake", "createrawzerocoinpublicspend", "getzerocoinbalance",
                      "listmintedzerocoins", "listspentzerocoins", "listzerocoinamounts", "mintzerocoin",
                      "spendzerocoin", "spendrawzerocoin", "spendzerocoinmints", "resetmintzerocoin",
                      "resetspentzerocoin", "getarchivedzerocoin", "importzerocoins", "exportzerocoins",
                      "reconsiderzerocoins", "getspentzerocoinamount", "getzzelqseed", "setzzelqseed",
                      "generatemintlist", "searchdzzelq", "dzzelqstate", "clearspendcache"}},
    };
    // clang-format on
    std::vector<RPCCommandListEntry> vList;
    // Flattens the groups in sequence: the three control commands take positions 0 to 2, the
    // eleven network commands 3 to 13, and findserial, the first blockchain command, gets 14.
    for (const Group& group : groups) {
        for (const char* pszName : group.vNames)
            vList.push_back({group.pszCategory, pszName});
    }
    return vList;
}

std::vector<CRPCCommand> OrderRPCCommandRows(const std::vector<std::vector<CRPCCommand>>& vLayerRows)
{
    const std::vector<RPCCommandListEntry> vList = RPCCommandList();
    // The key needs the category as well as the name: invalidateblock and reconsiderblock are each
    // listed under blockchain and again under hidden, and a map by name alone would keep only the
    // hidden positions.
    std::map<std::pair<std::string, std::string>, size_t> mapPosition;
    for (size_t i = 0; i < vList.size(); i++)
        mapPosition[{vList[i].pszCategory, vList[i].pszName}] = i;

    // One slot per listed entry, null until a row claims it. The slots point into vLayerRows,
    // which must stay unchanged until the copies below are made.
    std::vector<const CRPCCommand*> vSlots(vList.size(), nullptr);
    for (const std::vector<CRPCCommand>& vRows : vLayerRows) {
        for (const CRPCCommand& row : vRows) {
            const std::string strRow = std::string(row.strCategory) + "/" + row.strName;
            const auto it = mapPosition.find({row.strCategory, row.strName});
            if (it == mapPosition.end())
                throw std::logic_error("RPC command row " + strRow + " is not in the command list");
            // A filled slot means the same category and name came twice, from one layer or from
            // two; without this check the second row would silently replace the first.
            if (vSlots[it->second] != nullptr)
                throw std::logic_error("RPC command row " + strRow + " is given twice");
            vSlots[it->second] = &row;
        }
    }

    // Walking the slots gives list order whatever order the layers were passed in. Null slots are
    // skipped, so listed commands without a row leave no gap in the result.
    std::vector<CRPCCommand> vOrdered;
    for (const CRPCCommand* prow : vSlots) {
        if (prow != nullptr)
            vOrdered.push_back(*prow);
    }
    return vOrdered;
}

const CRPCTable& DaemonRPCTable()
{
    // A local static is initialised once even when several threads make the first call together.
    // If a row is refused, the exception leaves the static unset and the next call tries again.
    static const CRPCTable table(
        OrderRPCCommandRows({RPCLayerCommandRows(), MasternodeLayerCommandRows(), WalletLayerCommandRows(),
                             NodeLayerCommandRows()}));
    return table;
}
