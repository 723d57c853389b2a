#include "rpccommandlist.h"

#include "masternode/masternodecommandrows.h"
#include "nodecommandrows.h"
#include "rpc/commandrows.h"
#include "rpc/server.h"
#include "wallet/walletcommandrows.h"
#include "wallet/walletinterface.h"

#include "test/rpccalls.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/upperlayer/upperrows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The daemon's complete command list in table order: category, name and the flags
// (safe mode, thread safe, needs the wallet) as three digits. Rows join the built table
// as their handlers are written; the built rows must appear here, in this order.
struct ListedRow {
    std::string strCategory;
    std::string strName;
    std::string strFlags;
};

std::vector<ListedRow> CompleteList()
{
    struct Group {
        const char* pszCategory;
        const char* pszFlags;
        std::map<std::string, std::string> mapExceptions;
        std::vector<std::string> vNames;
    };
    const std::vector<std::string> vWalletSafe = {
        "addmultisigaddress", "backupwallet", "enableautomintaddress", "createautomintaddress", "dumpprivkey",
        "dumpwallet", "bip38encrypt", "bip38decrypt", "encryptwallet", "getaccountaddress", "getaccount",
        "getaddressesbyaccount", "getnewaddress", "getrawchangeaddress", "importprivkey", "importwallet",
        "importaddress", "keypoolrefill", "lockunspent", "setaccount", "settxfee", "signmessage", "walletlock",
        "walletpassphrasechange", "walletpassphrase"};
    std::map<std::string, std::string> mapWalletFlags;
    for (const std::string& strName : vWalletSafe)
        mapWalletFlags[strName] = "101";

    const std::vector<Group> groups = {
        {"control", "110", {{"getinfo", "100"}}, {"getinfo", "help", "stop"}},
        {"network", "100",
         {{"addnode", "110"}, {"disconnectnode", "110"}, {"getaddednodeinfo", "110"}, {"getnettotals", "110"}},
         {"getnetworkinfo", "addnode", "disconnectnode", "getaddednodeinfo", "getconnectioncount", "getnettotals",
          "getpeerinfo", "ping", "setban", "listbanned", "clearbanned"}},
        {"blockchain", "100",
         {{"getblockheader", "000"}, {"getchecksumblock", "000"}, {"getmempoolinfo", "110"},
          {"invalidateblock", "110"}, {"reconsiderblock", "110"}},
         {"findserial", "getaccumulatorvalues", "getaccumulatorwitness", "getblockindexstats", "getmintsinblocks",
          "getserials", "getblockchaininfo", "getbestblockhash", "getblockcount", "getblock", "getblockhash",
          "getblockheader", "getchaintips", "getchecksumblock", "getdifficulty", "getfeeinfo", "getmempoolinfo",
          "getrawmempool", "gettxout", "gettxoutsetinfo", "invalidateblock", "reconsiderblock", "verifychain"}},
        {"mining", "100", {{"submitblock", "110"}, {"reservebalance", "110"}},
         {"getblocktemplate", "getmininginfo", "getnetworkhashps", "prioritisetransaction", "submitblock",
          "reservebalance"}},
        {"generating", "100", {{"setgenerate", "110"}, {"generate", "110"}},
         {"getgenerate", "gethashespersec", "setgenerate", "generate"}},
        {"rawtransactions", "100", {{"sendrawtransaction", "000"}, {"signrawtransaction", "000"}},
         {"createrawtransaction", "decoderawtransaction", "decodescript", "getrawtransaction", "sendrawtransaction",
          "signrawtransaction"}},
        {"util", "110", {{"validateaddress", "100"}, {"verifymessage", "100"}},
         {"createmultisig", "validateaddress", "verifymessage", "estimatefee", "estimatepriority"}},
        {"hidden", "110", {{"setmocktime", "100"}},
         {"invalidateblock", "reconsiderblock", "setmocktime", "waitfornewblock", "waitforblock", "waitforblockheight"}},
        {"zelquent", "110", {},
         {"listmasternodes", "getmasternodecount", "masternodeconnect", "createmasternodebroadcast",
          "decodemasternodebroadcast", "relaymasternodebroadcast", "masternodecurrent", "masternodedebug",
          "startmasternode", "createmasternodekey", "getmasternodeoutputs", "listmasternodeconf",
          "getmasternodestatus", "getmasternodewinners", "getmasternodescores", "preparebudget", "submitbudget",
          "mnbudgetvote", "getbudgetvotes", "getnextsuperblock", "getbudgetprojection", "getbudgetinfo",
          "mnbudgetrawvote", "mnfinalbudget", "checkbudgets", "mnsync", "spork", "getpoolinfo"}},
        {"wallet", "001", mapWalletFlags,
         {"addmultisigaddress", "autocombinerewards", "backupwallet", "enableautomintaddress",
          "createautomintaddress", "dumpprivkey", "dumpwallet", "bip38encrypt", "bip38decrypt", "encryptwallet",
          "getaccountaddress", "getaccount", "getaddressesbyaccount", "getbalance", "getnewaddress",
          "getrawchangeaddress", "getreceivedbyaccount", "getreceivedbyaddress", "getstakingstatus",
          "getstakesplitthreshold", "gettransaction", "getunconfirmedbalance", "getwalletinfo", "importprivkey",
          "importwallet", "importaddress", "keypoolrefill", "listaccounts", "listaddressgroupings",
          "listlockunspent", "listreceivedbyaccount", "listreceivedbyaddress", "listsinceblock", "listtransactions",
          "listunspent", "lockunspent", "move", "multisend", "sendfrom", "sendmany", "sendtoaddress",
          "sendtoaddresslq", "setaccount", "setstakesplitthreshold", "settxfee", "signmessage", "walletlock",
          "walletpassphrasechange", "walletpassphrase"}},
        // spendrawzerocoin needs the wallet: its handler uses it from the first step.
        {"zerocoin", "001", {{"spendrawzerocoin", "101"}, {"getspentzerocoinamount", "000"}},
         {"createrawzerocoinstake", "createrawzerocoinpublicspend", "getzerocoinbalance", "listmintedzerocoins",
          "listspentzerocoins", "listzerocoinamounts", "mintzerocoin", "spendzerocoin", "spendrawzerocoin",
          "spendzerocoinmints", "resetmintzerocoin", "resetspentzerocoin", "getarchivedzerocoin", "importzerocoins",
          "exportzerocoins", "reconsiderzerocoins", "getspentzerocoinamount", "getzzelqseed", "setzzelqseed",
          "generatemintlist", "searchdzzelq", "dzzelqstate", "clearspendcache"}},
    };

    std::vector<ListedRow> vRows;
    for (const Group& group : groups) {
        for (const std::string& strName : group.vNames) {
            const auto it = group.mapExceptions.find(strName);
            vRows.push_back({group.pszCategory, strName, it != group.mapExceptions.end() ? it->second : group.pszFlags});
        }
    }
    return vRows;
}

std::string Flags(const CRPCCommand& cmd)
{
    return std::string(cmd.fSafeModeOk ? "1" : "0") + (cmd.fThreadSafe ? "1" : "0") + (cmd.fNeedsWallet ? "1" : "0");
}

std::vector<std::string> Names(const std::vector<CRPCCommand>& vRows)
{
    std::vector<std::string> vNames;
    for (const CRPCCommand& row : vRows)
        vNames.push_back(std::string(row.strCategory) + "/" + row.strName);
    return vNames;
}

TEST(RPCCommandList, TheListItself)
{
    const std::vector<ListedRow> vList = CompleteList();
    EXPECT_EQ(vList.size(), 164u);
    std::set<std::string> setNames;
    for (const ListedRow& row : vList)
        setNames.insert(row.strName);
    EXPECT_EQ(setNames.size(), 162u);

    // The daemon orders the layers' rows by its own copy of the list.
    const std::vector<RPCCommandListEntry> vDaemonList = RPCCommandList();
    ASSERT_EQ(vDaemonList.size(), vList.size());
    for (size_t i = 0; i < vList.size(); i++) {
        EXPECT_EQ(vDaemonList[i].pszCategory, vList[i].strCategory) << i;
        EXPECT_EQ(vDaemonList[i].pszName, vList[i].strName) << i;
    }
}

TEST(RPCCommandList, BuiltRowsFollowTheList)
{
    const std::vector<ListedRow> vList = CompleteList();
    const std::vector<CRPCCommand>& vRows = DaemonRPCTable().Rows();
    // Every row the RPC, masternode, wallet and node layers export is in the daemon's table.
    EXPECT_EQ(vRows.size(), RPCLayerCommandRows().size() + MasternodeLayerCommandRows().size() +
                                WalletLayerCommandRows().size() + NodeLayerCommandRows().size());
    size_t nNext = 0;
    std::map<RPCHandlerFn, std::string> mapHandlerNames;
    for (const CRPCCommand& cmd : vRows) {
        ASSERT_NE(cmd.pfnHandler, nullptr) << cmd.strName;
        // The next listed row with this category and name, at or after the previous match.
        size_t j = nNext;
        while (j < vList.size() && !(vList[j].strCategory == cmd.strCategory && vList[j].strName == cmd.strName))
            j++;
        ASSERT_LT(j, vList.size()) << cmd.strCategory << "/" << cmd.strName << " is not listed here, or out of order";
        EXPECT_EQ(Flags(cmd), vList[j].strFlags) << cmd.strName;
        nNext = j + 1;

        // No two distinct names share a handler (the repeated hidden rows keep theirs).
        const auto inserted = mapHandlerNames.emplace(cmd.pfnHandler, cmd.strName);
        if (!inserted.second) {
            EXPECT_EQ(inserted.first->second, cmd.strName);
        }
    }
    // The later, hidden rows are the ones the table keeps.
    EXPECT_STREQ(DaemonRPCTable()["invalidateblock"]->strCategory, "hidden");
    EXPECT_STREQ(DaemonRPCTable()["reconsiderblock"]->strCategory, "hidden");
}

TEST(RPCCommandList, RowsOfALayerAboveTheRPCLayer)
{
    // The list, not the order of the layers given, places each row.
    const std::vector<CRPCCommand> vRPCRows = OrderRPCCommandRows({RPCLayerCommandRows()});
    const CRPCTable table(OrderRPCCommandRows({UpperLayerCommandRows(), RPCLayerCommandRows()}));
    std::vector<std::string> vExpected = Names(vRPCRows);
    vExpected.insert(vExpected.begin(), "control/getinfo");
    // Between the RPC layer's last rows and its zerocoin row, which the list puts at its end.
    const auto itZerocoin = std::find(vExpected.begin(), vExpected.end(), "zerocoin/getspentzerocoinamount");
    vExpected.insert(vExpected.insert(itZerocoin, "wallet/getbalance"), "zelquent/mnsync");
    EXPECT_EQ(Names(table.Rows()), vExpected);

    // Installed, the table answers the upper layer's commands and help lists them.
    ScopedRPCTable installed(table);
    EXPECT_EQ(GetRPCTable().RunCommand("mnsync", Params("[]")).get_str(), "mnsync");
    const std::string strList = GetRPCTable().RunCommand("help", Params("[]")).get_str();
    EXPECT_NE(strList.find("\n\n== Control ==\ngetinfo\nhelp ( \"command\" )\nstop\n\n"), std::string::npos)
        << strList;
    EXPECT_NE(strList.find("\n\n== Zelquent ==\nmnsync"), std::string::npos) << strList;
    EXPECT_EQ(strList.find("getbalance"), std::string::npos) << strList;

    FakeWallet wallet;
    std::string strWithWallet;
    {
        ScopedSeam<CWalletInterface> installWallet{SetWalletInterface, wallet};
        strWithWallet = GetRPCTable().RunCommand("help", Params("[]")).get_str();
    }
    EXPECT_NE(strWithWallet.find("\n\n== Wallet ==\ngetbalance\n\n== Zelquent ==\nmnsync"), std::string::npos)
        << strWithWallet;
}

TEST(RPCCommandList, RowsTheListDoesNotAllow)
{
    const RPCHandlerFn handler = RPCLayerCommandRows().front().pfnHandler;
    struct Case {
        std::vector<std::vector<CRPCCommand>> vLayerRows;
        std::string strError;
    } cases[] = {
        {{{{"wallet", "nosuch", handler, true, false, false}}}, "RPC command row wallet/nosuch is not in the command list"},
        // A listed name under another category is another row.
        {{{{"util", "getblockcount", handler, true, false, false}}},
         "RPC command row util/getblockcount is not in the command list"},
        {{RPCLayerCommandRows(), {{"control", "help", handler, true, true, false}}},
         "RPC command row control/help is given twice"},
    };
    for (const Case& c : cases) {
        try {
            OrderRPCCommandRows(c.vLayerRows);
            ADD_FAILURE() << c.strError;
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()), c.strError);
        }
    }
    EXPECT_TRUE(OrderRPCCommandRows({}).empty());
}

} // namespace
