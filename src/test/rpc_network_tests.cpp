/*
 * Runs the network commands through the RPC table against nodes built in the process, and compares
 * the JSON or the error text, mostly with literals. Each test starts with the clock fixed at T0
 * and a table in place of DNS. It then puts nodes, settings or bans in place, issues commands, and
 * reads the answers and the nodes' own fields. Peers, bans, added nodes, proxies and local
 * addresses are process-wide, so TearDown clears them for the next test. It does not reset the
 * byte counters, so the totals are checked by difference.
 */
#include "addrman.h"
#include "banlist.h"
#include "chainparams.h"
#include "localaddresses.h"
#include "net.h"
#include "netbase.h"
#include "netconnect.h"
#include "netproxy.h"
#include "netstart.h"
#include "nodelist.h"
#include "outboundconnections.h"
#include "peersyncstate.h"
#include "test/p2ppeertestutil.h"
#include "test/rpccalls.h"
#include "test/util/setup.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "version.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The mocked time in seconds, from which the expected stamps are worked out: a ban of 600 s made
// now ends at 1700000600.
const int64_t T0 = 1700000000;

/** Names from a table; every other name fails to resolve. */
class TableResolver : public CNameResolver
{
public:
    std::map<std::string, std::vector<CNetAddr>> mapAnswers;

    // Numeric text is tried first with lookups off, so it succeeds whatever fAllowLookup says.
    // Only then does the table answer, and only when lookups are allowed, so a test can switch
    // names off through fNameLookup without losing numeric addresses.
    bool Resolve(const std::string& strName, bool fAllowLookup, std::vector<CNetAddr>& vAnswers) override
    {
        // Numeric text as the system reads it, which never queries DNS for it.
        if (SystemNameResolver().Resolve(strName, false, vAnswers))
            return true;
        const auto it = mapAnswers.find(strName);
        if (!fAllowLookup || it == mapAnswers.end())
            return false;
        vAnswers = it->second;
        return true;
    }
};

// Peers are in-process nodes in vNodes: without a socket, or over a socket pair whose far
// end the test keeps. Names resolve through a table, never through DNS.
class NetworkCommandsTest : public BasicTestingSetup
{
protected:
    // The base set-up runs first, and the clock is fixed before a test builds nodes or bans,
    // because both take their time stamps from it.
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        SetMockedTime(T0);
        SetNameResolver(&resolver);
        fNameLookup = true;
        nConnectTimeout = 1000;
    }
    void TearDown() override
    {
        NetCleanup();
        CNode::SetBanned(banmap_t());
        // Cleared after the set is replaced, so that the replacement itself cannot leave the flag
        // raised for the next test.
        CNode::SetBannedSetDirty(false);
        {
            LOCK(cs_vAddedNodeNames);
            vAddedNodeNames.clear();
        }
        GetAddrMan().Clear();
        GetLocalAddresses().Clear();
        ResetProxySettings();
        // The global must stop pointing to resolver before the fixture that owns it is destroyed.
        SetNameResolver(nullptr);
        fNameLookup = false;
        nConnectTimeout = DEFAULT_CONNECT_TIMEOUT;
        BasicTestingSetup::TearDown();
    }

    /** A node in vNodes; the list holds the one reference. */
    static CNode* Add(const std::string& strIP, unsigned short nPort, bool fInbound, SOCKET hSocket = INVALID_SOCKET)
    {
        const CService service(CNetAddr(strIP), nPort);
        // An outbound node is given its address and port as its name, the text disconnectnode
        // looks for; an inbound node is given an empty name.
        CNode* pnode = new CNode(hSocket, CAddress(service, NODE_NETWORK), fInbound ? "" : service.ToString(), fInbound);
        LOCK(cs_vNodes);
        // Counted for the list before the node is visible in it. Tests compare against this single
        // reference to see that a command gave back the one it took.
        pnode->AddRef();
        vNodes.push_back(pnode);
        return pnode;
    }

    static UniValue Str(const std::string& str) { return UniValue(str); }

    static std::vector<std::string> Keys(const UniValue& obj) { return obj.getKeys(); }

    static std::string Banned()
    {
        return CallRPC("listbanned").write();
    }

    TableResolver resolver;
};

TEST_F(NetworkCommandsTest, ArgumentErrorsGiveTheHelpTextOrTheTypeError)
{
    // Rows give the parameters as JSON text, which allows wrong counts and types. The row with
    // "Add" shows that the command word is case-sensitive.
    const struct {
        const char* pszMethod;
        const char* pszParams;
        const char* pszError; // the help text's first line, or the whole error
    } cases[] = {
        {"getnetworkinfo", "[1]", "getnetworkinfo"},
        {"getconnectioncount", "[1]", "getconnectioncount"},
        {"getnettotals", "[1]", "getnettotals"},
        {"getpeerinfo", "[1]", "getpeerinfo"},
        {"ping", "[1]", "ping"},
        {"listbanned", "[1]", "listbanned"},
        {"clearbanned", "[1]", "clearbanned"},
        {"disconnectnode", "[]", "disconnectnode \"node\" "},
        {"disconnectnode", "[\"a\", \"b\"]", "disconnectnode \"node\" "},
        {"addnode", "[\"10.0.0.1\"]", "addnode \"node\" \"add|remove|onetry\""},
        {"addnode", "[\"10.0.0.1\", \"Add\"]", "addnode \"node\" \"add|remove|onetry\""},
        {"addnode", "[\"10.0.0.1\", \"add\", \"x\"]", "addnode \"node\" \"add|remove|onetry\""},
        {"getaddednodeinfo", "[]", "getaddednodeinfo dns ( \"node\" )"},
        {"getaddednodeinfo", "[true, \"a\", \"b\"]", "getaddednodeinfo dns ( \"node\" )"},
        {"setban", "[\"10.0.0.1\"]", "setban \"ip(/netmask)\" \"add|remove\" (bantime) (absolute)"},
        {"setban", "[\"10.0.0.1\", \"ban\"]", "setban \"ip(/netmask)\" \"add|remove\" (bantime) (absolute)"},
        // Type errors are the JSON value's own texts.
        {"getaddednodeinfo", "[\"true\"]", "-1 JSON value is not a boolean as expected"},
        {"addnode", "[1, \"add\"]", "-1 JSON value is not a string as expected"},
        {"disconnectnode", "[5]", "-1 JSON value is not a string as expected"},
        {"setban", "[\"10.0.0.1\", \"add\", \"1h\"]", "-1 JSON value is not an integer as expected"},
        {"setban", "[\"10.0.0.1\", \"add\", 60, 1]", "-1 JSON value is not a boolean as expected"},
    };
    for (const auto& c : cases) {
        const std::string strError = ErrorOf([&]() { RPCLayerTable().RunCommand(c.pszMethod, Params(c.pszParams)); });
        const std::string strExpected = c.pszError;
        // An expected text that starts with "-1 " is the whole error. Otherwise it is the first
        // line of the help, sent under code -1: for "ping" the first 4 + 4 = 8 characters must be
        // "-1 ping" and a newline.
        if (strExpected.compare(0, 3, "-1 ") == 0)
            EXPECT_EQ(strExpected, strError) << c.pszMethod << " " << c.pszParams;
        else
            EXPECT_EQ("-1 " + strExpected + "\n", strError.substr(0, strExpected.size() + 4))
                << c.pszMethod << " " << c.pszParams;
    }
    // Nothing was added or banned on the way.
    EXPECT_EQ("[]", CallRPC("getaddednodeinfo", {false}).write());
    // The last two setban rows name a valid address, so an empty list shows that their types are
    // checked before a ban is made.
    EXPECT_EQ("[]", Banned());
}

TEST_F(NetworkCommandsTest, PeerInfoListsEachNodeInOrderWithItsConditionalMembers)
{
    EXPECT_EQ(0, CallRPC("getconnectioncount").get_int());
    EXPECT_EQ("[]", CallRPC("getpeerinfo").write());

    CNode* pinbound = Add("10.0.0.1", 51000, true);
    CNode* poutbound = Add("10.0.0.2", 37020, false);
    pinbound->nServices = 5;
    pinbound->nVersion = NETWORK_PROTOCOL_VERSION;
    pinbound->nStartingHeight = 12;
    pinbound->fWhitelisted = true;
    // Held in microseconds and reported in seconds, as 0.25.
    pinbound->nPingUsecTime = 250000;
    {
        LOCK(poutbound->cs_subVer);
        poutbound->cleanSubVer = "/peer:1.0/";
        poutbound->addrLocal = CService(CNetAddr("10.0.0.9"), 37020);
    }
    // A ping sent 1.5 s ago and not answered.
    poutbound->nPingNonceSent = 7;
    // Taken from the real clock, not the mocked one, so the wait keeps growing while the test
    // runs. The check below therefore asks for at least 1.5 s, not for an exact value.
    poutbound->nPingUsecStart = GetTimeMicroseconds() - 1500000;

    EXPECT_EQ(2, CallRPC("getconnectioncount").get_int());
    const UniValue peers = CallRPC("getpeerinfo");
    ASSERT_EQ(2u, peers.size());

    const UniValue& in = peers[0];
    // No addrlocal or pingwait, as neither a local address nor an open ping was set, and no
    // banscore group, as the message layer has no record of this node.
    EXPECT_EQ((std::vector<std::string>{"id", "addr", "services", "lastsend", "lastrecv", "bytessent", "bytesrecv",
                                        "conntime", "timeoffset", "pingtime", "version", "subver", "inbound",
                                        "startingheight", "whitelisted"}),
              Keys(in));
    EXPECT_EQ(pinbound->GetId(), find_value(in, "id").get_int());
    // Service bits are written as 16 hexadecimal digits, so 5 is padded with zeros.
    EXPECT_EQ("0000000000000005", find_value(in, "services").get_str());
    EXPECT_EQ(0.25, find_value(in, "pingtime").get_real());
    EXPECT_EQ(NETWORK_PROTOCOL_VERSION, find_value(in, "version").get_int());
    EXPECT_TRUE(find_value(in, "inbound").get_bool());
    EXPECT_EQ(12, find_value(in, "startingheight").get_int());
    EXPECT_EQ(T0, find_value(in, "conntime").get_int64());
    EXPECT_TRUE(find_value(in, "whitelisted").get_bool());

    const UniValue& out = peers[1];
    EXPECT_EQ((std::vector<std::string>{"id", "addr", "addrlocal", "services", "lastsend", "lastrecv", "bytessent",
                                        "bytesrecv", "conntime", "timeoffset", "pingtime", "pingwait", "version",
                                        "subver", "inbound", "startingheight", "whitelisted"}),
              Keys(out));
    EXPECT_EQ("10.0.0.2:37020", find_value(out, "addr").get_str());
    EXPECT_EQ("10.0.0.9:37020", find_value(out, "addrlocal").get_str());
    // The open ping shows in pingwait only; pingtime is still zero, as no ping was completed.
    EXPECT_EQ(0.0, find_value(out, "pingtime").get_real());
    EXPECT_GE(find_value(out, "pingwait").get_real(), 1.5);
    EXPECT_EQ("/peer:1.0/", find_value(out, "subver").get_str());
    EXPECT_FALSE(find_value(out, "inbound").get_bool());
    EXPECT_EQ(-1, find_value(out, "startingheight").get_int());
}

TEST_F(NetworkCommandsTest, PeerInfoAddsTheMessageLayersRecordWhileThereIsOne)
{
    CNode* pnode = Add("10.0.0.3", 37020, false);
    // Creates the message layer's record under the node's id. With it getpeerinfo adds the four
    // members from banscore to inflight.
    InitializePeerState(pnode->GetId(), pnode);
    UniValue peers = CallRPC("getpeerinfo");
    ASSERT_EQ(1u, peers.size());
    EXPECT_EQ((std::vector<std::string>{"id", "addr", "services", "lastsend", "lastrecv", "bytessent", "bytesrecv",
                                        "conntime", "timeoffset", "pingtime", "version", "subver", "inbound",
                                        "startingheight", "banscore", "synced_headers", "synced_blocks", "inflight",
                                        "whitelisted"}),
              Keys(peers[0]));
    EXPECT_EQ(0, find_value(peers[0], "banscore").get_int());
    // -1 means that no header or block shared with this peer is known yet.
    EXPECT_EQ(-1, find_value(peers[0], "synced_headers").get_int());
    EXPECT_EQ(-1, find_value(peers[0], "synced_blocks").get_int());
    EXPECT_EQ("[]", find_value(peers[0], "inflight").write());

    // Removes the record while the node stays in vNodes. The peer must still be listed, only
    // without the record's members; find_value gives null for a missing key.
    FinalizePeerState(pnode->GetId());
    peers = CallRPC("getpeerinfo");
    ASSERT_EQ(1u, peers.size());
    EXPECT_TRUE(find_value(peers[0], "banscore").isNull());
}

TEST_F(NetworkCommandsTest, PingQueuesAPingOnEveryPeer)
{
    CNode* pfirst = Add("10.0.0.1", 1, true);
    CNode* psecond = Add("10.0.0.2", 2, true);
    EXPECT_TRUE(CallRPC("ping").isNull());
    // The command only raises the flag: these nodes have no socket, and it returns without waiting
    // for an answer.
    EXPECT_TRUE(pfirst->fPingQueued);
    EXPECT_TRUE(psecond->fPingQueued);
}

TEST_F(NetworkCommandsTest, DisconnectNodeClosesTheNamedPeerOnly)
{
    SocketPair pair;
    CNode* pnamed = Add("10.0.0.1", 37020, false, pair.near());
    CNode* pother = Add("10.0.0.2", 37020, false);

    // The name must match byte for byte: another form of the same address is no peer.
    for (const char* pszOther : {"10.0.0.1", "10.0.0.1:37021", "10.0.0.3:37020"})
        EXPECT_EQ("-29 Node not found in connected nodes", CallErrorOf("disconnectnode", {Str(pszOther)})) << pszOther;
    EXPECT_FALSE(pnamed->fDisconnect);

    EXPECT_TRUE(CallRPC("disconnectnode", {Str("10.0.0.1:37020")}).isNull());
    EXPECT_TRUE(pnamed->fDisconnect);
    // The socket is closed by the command itself, not left to the socket thread.
    EXPECT_FALSE(pnamed->HasSocket());
    EXPECT_FALSE(pother->fDisconnect);
    // The far end sees the connection closed after the node's "version".
    EXPECT_FALSE(pair.ReadFar().empty());
    char ch;
    // recv returns 0 once the other side has closed the connection. The pending "version" has to
    // be read first, or this call would give a byte instead.
    EXPECT_EQ(0, recv(pair.far(), &ch, 1, 0));
    // Still listed until the socket thread drops it, and its reference is given back.
    EXPECT_EQ(2, CallRPC("getconnectioncount").get_int());
    LOCK(cs_vNodes);
    // Only the list's reference is left; one kept by the command would stop the node from being
    // deleted later.
    EXPECT_EQ(1, pnamed->GetRefCount());
}

TEST_F(NetworkCommandsTest, AddNodeKeepsTheListByExactText)
{
    // With false as the first parameter the names are listed as stored, without resolving them.
    const auto list = [&]() { return CallRPC("getaddednodeinfo", {false}).write(); };
    EXPECT_TRUE(CallRPC("addnode", {Str("10.0.0.1"), Str("add")}).isNull());
    EXPECT_EQ("-23 Error: Node already added", CallErrorOf("addnode", {Str("10.0.0.1"), Str("add")}));
    // Another written form of the same host is another entry.
    CallRPC("addnode", {Str("10.0.0.1:37020"), Str("add")});
    CallRPC("addnode", {Str("node.example"), Str("add")});
    EXPECT_EQ("[{\"addednode\":\"10.0.0.1\"},{\"addednode\":\"10.0.0.1:37020\"},{\"addednode\":\"node.example\"}]", list());

    EXPECT_EQ("-24 Error: Node has not been added.", CallErrorOf("addnode", {Str("10.0.0.2"), Str("remove")}));
    EXPECT_TRUE(CallRPC("addnode", {Str("10.0.0.1"), Str("remove")}).isNull());
    EXPECT_EQ("[{\"addednode\":\"10.0.0.1:37020\"},{\"addednode\":\"node.example\"}]", list());

    // One named entry, or -24 for a name not in the list.
    EXPECT_EQ("[{\"addednode\":\"node.example\"}]", CallRPC("getaddednodeinfo", {false, Str("node.example")}).write());
    EXPECT_EQ("-24 Error: Node has not been added.", CallErrorOf("getaddednodeinfo", {false, Str("10.0.0.1")}));
    // The name is looked for in the list whether or not addresses are wanted, so both forms give
    // the same error.
    EXPECT_EQ("-24 Error: Node has not been added.", CallErrorOf("getaddednodeinfo", {true, Str("10.0.0.1")}));
}

TEST_F(NetworkCommandsTest, AddedNodeInfoWithDnsPutsUnresolvedNamesFirstAndMatchesPeers)
{
    // The port given to added names that carry none; a peer must be on it to match such a name.
    const int nPort = Params().DefaultPort();
    resolver.mapAnswers["two.example"] = {CNetAddr("10.0.0.1"), CNetAddr("10.0.0.2")};
    for (const char* pszName : {"two.example", "nowhere.example", "10.0.0.3:5000"})
        CallRPC("addnode", {Str(pszName), Str("add")});
    Add("10.0.0.2", nPort, true);
    Add("10.0.0.3", 5000, false);
    // Same address, other port: no match.
    Add("10.0.0.1", nPort + 1, false);

    const std::string strPort = std::to_string(nPort);
    // two.example is connected because one of its two addresses has a peer. The outer "connected"
    // is a boolean, while the inner one is a string that also tells the direction. nowhere.example
    // was added second but comes first, as it has no address.
    EXPECT_EQ("[{\"addednode\":\"nowhere.example\",\"connected\":false,\"addresses\":[]},"
              "{\"addednode\":\"two.example\",\"connected\":true,\"addresses\":["
              "{\"address\":\"10.0.0.1:" + strPort + "\",\"connected\":\"false\"},"
              "{\"address\":\"10.0.0.2:" + strPort + "\",\"connected\":\"inbound\"}]},"
              "{\"addednode\":\"10.0.0.3:5000\",\"connected\":true,\"addresses\":["
              "{\"address\":\"10.0.0.3:5000\",\"connected\":\"outbound\"}]}]",
              CallRPC("getaddednodeinfo", {true}).write());

    // Without -dns only numeric names resolve.
    fNameLookup = false;
    // The resolver is now told not to look names up, so a name that the table holds still counts
    // as unresolved.
    EXPECT_EQ("[{\"addednode\":\"two.example\",\"connected\":false,\"addresses\":[]}]",
              CallRPC("getaddednodeinfo", {true, Str("two.example")}).write());
}

TEST_F(NetworkCommandsTest, AddedNodeInfoTakesAtMostTheCapOfAddressesPerName)
{
    std::vector<CNetAddr>& vAnswers = resolver.mapAnswers["many.example"];
    // These are 300 different addresses: the last, i = 299, has 299 / 256 = 1 and 299 % 256 = 43
    // as its final two numbers.
    for (int i = 0; i < 300; ++i)
        vAnswers.push_back(CNetAddr("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256)));
    CallRPC("addnode", {Str("many.example"), Str("add")});
    const UniValue info = CallRPC("getaddednodeinfo", {true});
    ASSERT_EQ(1u, info.size());
    // The cap is 256, so 44 of the answers are left out.
    EXPECT_EQ(256u, find_value(info[0], "addresses").size());
}

TEST_F(NetworkCommandsTest, AddNodeOneTryConnectsByNameWithoutTouchingTheList)
{
    const unsigned short nPort = BindLoopback();
    const std::string strDest = "127.0.0.1:" + std::to_string(nPort);
    EXPECT_TRUE(CallRPC("addnode", {Str(strDest), Str("onetry")}).isNull());
    const UniValue peers = CallRPC("getpeerinfo");
    ASSERT_EQ(1u, peers.size());
    EXPECT_EQ(strDest, find_value(peers[0], "addr").get_str());
    EXPECT_FALSE(find_value(peers[0], "inbound").get_bool());
    // A name already connected is not tried again.
    CallRPC("addnode", {Str(strDest), Str("onetry")});
    EXPECT_EQ(1, CallRPC("getconnectioncount").get_int());
    EXPECT_EQ("[]", CallRPC("getaddednodeinfo", {false}).write());

    // A refused attempt reports nothing either.
    NetCleanup();
    EXPECT_TRUE(CallRPC("addnode", {Str(strDest), Str("onetry")}).isNull());
    // onetry gives null whether the attempt succeeds or fails, so only the peer list tells the
    // caller which it was.
    EXPECT_EQ(0, CallRPC("getconnectioncount").get_int());
}

TEST_F(NetworkCommandsTest, SetBanAddsListsAndRemovesEntries)
{
    int nChanges = 0;
    uiSignals.BanListChanged.connect([&]() { ++nChanges; });

    // 600 is a length counted from now, giving T0 + 600. The next call passes true, which makes
    // its number the end time itself; its netmask is listed in the short form /16.
    EXPECT_TRUE(CallRPC("setban", {Str("10.0.0.1"), Str("add"), 600}).isNull());
    EXPECT_TRUE(CallRPC("setban", {Str("192.168.0.0/255.255.0.0"), Str("add"), 2000000000, true}).isNull());
    EXPECT_EQ("[{\"address\":\"10.0.0.1/32\",\"banned_until\":1700000600,\"ban_created\":1700000000,"
              "\"ban_reason\":\"manually added\"},"
              "{\"address\":\"192.168.0.0/16\",\"banned_until\":2000000000,\"ban_created\":1700000000,"
              "\"ban_reason\":\"manually added\"}]",
              Banned());
    EXPECT_GE(nChanges, 2);
    // The command writes the ban list to disk itself, without waiting for a periodic save.
    EXPECT_TRUE(boost::filesystem::exists(GetDataDirectory() / "banlist.dat"));

    // For a single address, add asks whether any ban covers it, while remove needs an entry for
    // exactly the target given. So an address inside the banned /16 can be neither added nor
    // removed.
    const struct {
        const char* pszTarget;
        const char* pszCommand;
        const char* pszError;
    } errors[] = {
        {"10.0.0.1", "add", "-23 Error: IP/Subnet already banned"},
        // A single address inside a banned subnet is banned, but has no entry of its own.
        {"192.168.4.5", "add", "-23 Error: IP/Subnet already banned"},
        {"192.168.4.5", "remove", "-1 Error: Unban failed"},
        {"192.168.0.0/24", "remove", "-1 Error: Unban failed"},
        {"10.0.0.2", "remove", "-1 Error: Unban failed"},
        {"10.0.0.256", "add", "-23 Error: Invalid IP/Subnet"},
        {"10.0.0.0/33", "add", "-23 Error: Invalid IP/Subnet"},
        {"node.example", "add", "-23 Error: Invalid IP/Subnet"},
        {"", "remove", "-23 Error: Invalid IP/Subnet"},
    };
    // The name would resolve, which shows that setban refuses host names rather than failing to
    // find them.
    resolver.mapAnswers["node.example"] = {CNetAddr("10.0.0.7")};
    for (const auto& e : errors)
        EXPECT_EQ(e.pszError, CallErrorOf("setban", {Str(e.pszTarget), Str(e.pszCommand)})) << e.pszTarget;

    // Removed in the /16 form though it was added with a netmask: both texts stand for the same
    // subnet.
    EXPECT_TRUE(CallRPC("setban", {Str("192.168.0.0/16"), Str("remove")}).isNull());
    EXPECT_TRUE(CallRPC("setban", {Str("10.0.0.1"), Str("remove")}).isNull());
    EXPECT_EQ("[]", Banned());

    CallRPC("setban", {Str("10.0.0.1"), Str("add")});
    CallRPC("setban", {Str("10.0.0.2"), Str("add")});
    EXPECT_TRUE(CallRPC("clearbanned").isNull());
    EXPECT_EQ("[]", Banned());
    // The emptied list has been written already, or the flag would still be raised.
    EXPECT_FALSE(CNode::BannedSetIsDirty());
}

TEST_F(NetworkCommandsTest, SetBanTimes)
{
    // The default length, so rows without a time or with zero end at T0 + 1000.
    SetArgValue("-bantime", "1000");
    const struct {
        const char* pszParams;
        int64_t nBannedUntil; // 0: no entry left
    } cases[] = {
        {"[\"10.0.0.1\", \"add\"]", T0 + 1000},
        {"[\"10.0.0.1\", \"add\", 0]", T0 + 1000},
        {"[\"10.0.0.1\", \"add\", null]", T0 + 1000},
        // Zero ignores the absolute flag.
        {"[\"10.0.0.1\", \"add\", 0, true]", T0 + 1000},
        {"[\"10.0.0.1\", \"add\", 50, false]", T0 + 50},
        {"[\"10.0.0.1\", \"add\", 2000000000, true]", 2000000000},
        // A fifth parameter leaves the flag unread: the time is relative.
        {"[\"10.0.0.1\", \"add\", 50, true, 1]", T0 + 50},
        // An absolute end in the past bans nothing and is swept by the command's own write.
        {"[\"10.0.0.1\", \"add\", 1600000000, true]", 0},
    };
    for (const auto& c : cases) {
        // Every row bans the same address, which would be refused as already banned if an earlier
        // row's entry were left.
        CNode::ClearBanned();
        EXPECT_TRUE(RPCLayerTable().RunCommand("setban", Params(c.pszParams)).isNull()) << c.pszParams;
        banmap_t banMap;
        CNode::GetBanned(banMap);
        if (c.nBannedUntil == 0) {
            EXPECT_TRUE(banMap.empty()) << c.pszParams;
            continue;
        }
        ASSERT_EQ(1u, banMap.size()) << c.pszParams;
        EXPECT_EQ(c.nBannedUntil, banMap.begin()->second.nBanUntil) << c.pszParams;
    }
}

TEST_F(NetworkCommandsTest, ExpiredBansAreListedUntilSweptAndMayBeBannedAgain)
{
    const CSubNet subnet("10.2.0.0/16");
    banmap_t banMap;
    // The arguments are the creation time, the end time and the reason, as the listing below
    // shows: T0 - 10 is 1699999990, already past.
    banMap[subnet] = CBanEntry(T0 - 100, T0 - 10, BanReasonNodeMisbehaving);
    banMap[CSubNet(CNetAddr("10.3.0.1"))] = CBanEntry(T0 - 100, T0 - 10, BanReasonUnspecified);
    // Set directly, since setban would sweep entries that have already ended.
    CNode::SetBanned(banMap);
    EXPECT_EQ("[{\"address\":\"10.2.0.0/16\",\"banned_until\":1699999990,\"ban_created\":1699999900,"
              "\"ban_reason\":\"node misbehaving\"},"
              "{\"address\":\"10.3.0.1/32\",\"banned_until\":1699999990,\"ban_created\":1699999900,"
              "\"ban_reason\":\"unknown\"}]",
              Banned());

    // The expired entry does not count as banned; the new ban replaces it.
    EXPECT_TRUE(CallRPC("setban", {Str("10.2.0.0/16"), Str("add"), 100}).isNull());
    // The second expired entry is gone too, swept when setban wrote the list.
    EXPECT_EQ("[{\"address\":\"10.2.0.0/16\",\"banned_until\":1700000100,\"ban_created\":1700000000,"
              "\"ban_reason\":\"manually added\"}]",
              Banned());
}

TEST_F(NetworkCommandsTest, SetBanDisconnectsEveryPeerInTheSubnet)
{
    SocketPair first, second;
    // The first two peers differ in port and direction, yet both must go, because only the address
    // is matched against the /24. The third differs in the third number and lies outside it.
    CNode* pinFirst = Add("10.4.1.1", 37020, true, first.near());
    CNode* pinSecond = Add("10.4.1.2", 40000, false, second.near());
    CNode* poutside = Add("10.4.2.1", 37020, true);

    EXPECT_TRUE(CallRPC("setban", {Str("10.4.1.0/24"), Str("add")}).isNull());
    for (CNode* pnode : {pinFirst, pinSecond}) {
        EXPECT_TRUE(pnode->fDisconnect);
        EXPECT_FALSE(pnode->HasSocket());
    }
    EXPECT_FALSE(poutside->fDisconnect);
    {
        LOCK(cs_vNodes);
        EXPECT_EQ(1, pinFirst->GetRefCount());
        EXPECT_EQ(1, pinSecond->GetRefCount());
    }

    // A single address disconnects only that peer.
    EXPECT_TRUE(CallRPC("setban", {Str("10.4.2.1"), Str("add")}).isNull());
    EXPECT_TRUE(poutside->fDisconnect);
}

TEST_F(NetworkCommandsTest, NetworkInfoReportsSettingsNetworksAndLocalAddresses)
{
    // Only IPv4 gets a proxy and only IPv6 is limited, so the three networks differ in the answer.
    // A limited network is reported as not reachable.
    ASSERT_TRUE(SetProxy(NET_IPV4, ProxySetting(CService(CNetAddr("127.0.0.1"), 9050), true)));
    SetLimited(NET_IPV6);
    ASSERT_TRUE(GetLocalAddresses().AddLocal(CService(CNetAddr("203.0.114.5"), 37020), LOCAL_MANUAL));
    Add("10.0.0.1", 1, true);

    const UniValue info = CallRPC("getnetworkinfo");
    EXPECT_EQ((std::vector<std::string>{"version", "subversion", "protocolversion", "localservices", "timeoffset",
                                        "connections", "networks", "relayfee", "localaddresses"}),
              Keys(info));
    // Compared with literals rather than the constants, so a change of version has to be made here
    // as well.
    EXPECT_EQ(1000000, find_value(info, "version").get_int());
    EXPECT_EQ(70916, find_value(info, "protocolversion").get_int());
    EXPECT_EQ(16u, find_value(info, "localservices").get_str().size());
    EXPECT_EQ(1, find_value(info, "connections").get_int());
    // Read as the number's own text, which keeps the eight decimals that a conversion to double
    // would lose.
    EXPECT_EQ("0.00010000", find_value(info, "relayfee").getValStr());
    EXPECT_EQ("[{\"name\":\"ipv4\",\"limited\":false,\"reachable\":true,\"proxy\":\"127.0.0.1:9050\","
              "\"proxy_randomize_credentials\":true},"
              "{\"name\":\"ipv6\",\"limited\":true,\"reachable\":false,\"proxy\":\"\","
              "\"proxy_randomize_credentials\":false},"
              "{\"name\":\"onion\",\"limited\":false,\"reachable\":true,\"proxy\":\"\","
              "\"proxy_randomize_credentials\":false}]",
              find_value(info, "networks").write());
    // The score is 4 for an address added once as LOCAL_MANUAL.
    EXPECT_EQ("[{\"address\":\"203.0.114.5\",\"port\":37020,\"score\":4}]", find_value(info, "localaddresses").write());
}

TEST_F(NetworkCommandsTest, NetTotalsFollowTheCounters)
{
    // The lower bound: timemillis must lie between this reading and the one taken after the call.
    const int64_t nStartMillis = GetTimeMicroseconds() / 1000;
    const UniValue before = CallRPC("getnettotals");
    EXPECT_EQ((std::vector<std::string>{"totalbytesrecv", "totalbytessent", "timemillis"}), Keys(before));
    // The counters are shared by the whole process and may already hold bytes from earlier tests,
    // so the differences are compared.
    CNode::RecordBytesRecv(300);
    CNode::RecordBytesSent(20);
    const UniValue after = CallRPC("getnettotals");
    EXPECT_EQ(300, find_value(after, "totalbytesrecv").get_int64() - find_value(before, "totalbytesrecv").get_int64());
    EXPECT_EQ(20, find_value(after, "totalbytessent").get_int64() - find_value(before, "totalbytessent").get_int64());
    // The real clock's milliseconds, whatever the mocked time.
    EXPECT_GE(find_value(after, "timemillis").get_int64(), nStartMillis);
    EXPECT_LE(find_value(after, "timemillis").get_int64(), GetTimeMicroseconds() / 1000);
}

} // namespace
