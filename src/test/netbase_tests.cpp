/*
 * Checks how network addresses, services (an address with a port) and subnets are parsed,
 * classified, ordered, printed and serialised, and then how host names are looked up. The
 * table-driven tests stream the input into the failure message, so a broken row names itself. Addr
 * turns numeric text or an onion name into an address, and the later tests build their inputs and
 * expected values with it. The lookup tests replace the resolver with one that knows a single name
 * and records its questions, so they need no name server and can also check what was not asked.
 * That replacement is global state: the fixture installs it before a test and takes it out
 * afterwards.
 */
#include "netbase.h"

#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A parse failure is recorded but does not stop the test, which goes on with whatever the address
// then holds. Look at the first failure reported: later ones may only follow from it.
CNetAddr Addr(const std::string& str)
{
    CNetAddr addr;
    EXPECT_TRUE(ParseNumericAddress(str, addr)) << str;
    return addr;
}

// Sixteen base32 characters of five bits each give 80 bits, the ten bytes that identify the
// service. The first two, p (15) and g (6), make the first byte 0x79, which the group test relies
// on.
const std::string ONION_NAME = "pg6mmjiyjmcrsslv.onion";

TEST(NetAddr, KindsAndClassification)
{
    struct Case {
        std::string strAddr;
        bool fValid;
        bool fRoutable;
        Network net;
    } cases[] = {
        {"::", false, false, NET_UNROUTABLE},
        {"0.0.0.0", false, false, NET_UNROUTABLE},
        {"255.255.255.255", false, false, NET_UNROUTABLE},
        {"2001:db8::1", false, false, NET_UNROUTABLE}, // documentation range, invalid
        {"0.1.2.3", true, false, NET_UNROUTABLE},      // local
        {"127.0.0.1", true, false, NET_UNROUTABLE},
        {"::1", true, false, NET_UNROUTABLE},
        {"10.1.2.3", true, false, NET_UNROUTABLE},
        {"172.31.0.1", true, false, NET_UNROUTABLE},
        {"172.32.0.1", true, true, NET_IPV4},
        {"192.168.1.1", true, false, NET_UNROUTABLE},
        {"198.19.0.1", true, false, NET_UNROUTABLE},
        {"169.254.1.1", true, false, NET_UNROUTABLE},
        {"100.127.0.1", true, false, NET_UNROUTABLE},
        {"100.128.0.1", true, true, NET_IPV4},
        {"192.0.2.2", true, false, NET_UNROUTABLE},
        {"203.0.113.9", true, false, NET_UNROUTABLE},
        {"fe80::1", true, false, NET_UNROUTABLE},
        {"fd00::1", true, false, NET_UNROUTABLE},
        {"2001:10::1", true, false, NET_UNROUTABLE},
        {"1.2.3.4", true, true, NET_IPV4},
        {"224.0.0.1", true, true, NET_IPV4}, // multicast counts as routable
        {"2002:102:304::1", true, true, NET_IPV6},
        {"2001::1", true, true, NET_IPV6},
        {"2a00::1", true, true, NET_IPV6},
        {ONION_NAME, true, true, NET_ONION}, // inside fc00::/7 yet routable
    };
    for (const Case& c : cases) {
        const CNetAddr addr = Addr(c.strAddr);
        EXPECT_EQ(addr.IsValid(), c.fValid) << c.strAddr;
        EXPECT_EQ(addr.IsRoutable(), c.fRoutable) << c.strAddr;
        EXPECT_EQ(addr.GetNetwork(), c.net) << c.strAddr;
    }

    EXPECT_TRUE(Addr("1.2.3.4").IsIPv4());
    EXPECT_FALSE(Addr("1.2.3.4").IsIPv6());
    // The kind says nothing about validity: a default address is "::", which the table above has
    // as invalid, yet it counts as IPv6.
    EXPECT_TRUE(CNetAddr().IsIPv6());
    EXPECT_TRUE(Addr(ONION_NAME).IsOnion());
    EXPECT_FALSE(Addr(ONION_NAME).IsIPv6());
    EXPECT_TRUE(Addr("224.0.0.1").IsMulticast());
    EXPECT_TRUE(Addr("ff02::1").IsMulticast());
    EXPECT_TRUE(Addr("0.1.2.3").IsLocal());

    // ::ffff:0:a.b.c.d is not IPv4 for the kind test.
    const CNetAddr rfc6145 = Addr("::ffff:0:102:304");
    // Here ffff stands in bytes 8 and 9, while an IPv4-mapped address has it in bytes 10 and 11.
    // The last four bytes still spell 1.2.3.4.
    EXPECT_TRUE(rfc6145.IsRFC6145());
    EXPECT_FALSE(rfc6145.IsIPv4());
}

TEST(NetAddr, MisplacedMappedPrefixIsInvalid)
{
    // The ff ff pair is in bytes 7 and 8, three places before its position in an IPv4-mapped
    // address. SetFromBytes takes the raw 16 bytes, so this layout is reached without going
    // through the text parser.
    const unsigned char bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 1, 2, 3, 4, 5, 6, 7};
    CNetAddr addr;
    addr.SetFromBytes(NET_IPV6, bytes);
    EXPECT_FALSE(addr.IsValid());
}

TEST(NetAddr, Groups)
{
    // The first group byte is the class (0 unroutable, 1 IPv4, 2 IPv6, 3 onion) and the rest is
    // the network prefix. Tunnelled forms group by the IPv4 address inside them: the Teredo row
    // ends in 3fff:fdd2, which inverted is c000:022d, so its group is 1, 0xC0, 0x00. Where a
    // prefix ends inside a byte, the unused low bits are set: 2001:470:1234 keeps four bits of
    // 0x12, giving 0x1F, and the onion row turns 0x79 into 0x7F.
    struct Case {
        std::string strAddr;
        std::vector<unsigned char> group;
    } cases[] = {
        {"::", {0}},
        {"127.0.0.1", {0}},
        {"1.2.3.4", {1, 1, 2}},
        {"::ffff:0:102:304", {1, 1, 2}},   // RFC 6145
        {"64:ff9b::102:304", {1, 1, 2}},   // RFC 6052
        {"2002:102:304::1", {1, 1, 2}},    // 6to4
        {"2001:0:4136:e378:8000:63bf:3fff:fdd2", {1, 0xC0, 0x00}}, // Teredo, inverted
        {"2001:470:1234::1", {2, 0x20, 0x01, 0x04, 0x70, 0x1F}},
        {"2a01:4f8:1:2::3", {2, 0x2a, 0x01, 0x04, 0xf8}},
        {ONION_NAME, {3, static_cast<unsigned char>(0x79 | 0x0F)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Addr(c.strAddr).GetGroup(), c.group) << c.strAddr;
}

// The score rates one of our addresses for a given peer, higher being better. For a native IPv6
// peer the order is IPv6 5, IPv4 4, 6to4 3, Teredo 2, onion 1. An onion address scores 6 for an
// onion peer but 1 for an IPv4 one, and our own unroutable address scores 0.
TEST(NetAddr, ReachScores)
{
    const CNetAddr ipv4 = Addr("1.2.3.4");
    const CNetAddr ipv6 = Addr("2a00::1");
    const CNetAddr ipv6Tunnel = Addr("2002:102:304::1");
    const CNetAddr onion = Addr(ONION_NAME);
    const CNetAddr teredo = Addr("2001:0:4136:e378:8000:63bf:3fff:fdd2");
    const CNetAddr unroutable = Addr("10.0.0.1");

    // Pointers, so that a null ptheirs can stand for having no peer address to compare with.
    struct Case {
        const CNetAddr* pours;
        const CNetAddr* ptheirs;
        int nScore;
    } cases[] = {
        {&unroutable, &ipv4, 0},
        {&ipv4, &ipv4, 4},       {&ipv6, &ipv4, 1},       {&onion, &ipv4, 1},    {&teredo, &ipv4, 1},
        {&ipv4, &ipv6, 4},       {&ipv6, &ipv6, 5},       {&ipv6Tunnel, &ipv6, 3}, {&onion, &ipv6, 1},
        {&teredo, &ipv6, 2},     {&ipv4, &onion, 4},      {&ipv6, &onion, 1},    {&onion, &onion, 6},
        {&teredo, &onion, 1},    {&ipv4, &teredo, 4},     {&ipv6, &teredo, 3},   {&onion, &teredo, 1},
        {&teredo, &teredo, 2},   {&ipv4, nullptr, 4},     {&ipv6, nullptr, 3},   {&onion, nullptr, 6},
        {&teredo, nullptr, 2},   {&onion, &unroutable, 6},
    };
    // ptheirs is null in some rows, so the message tests it before printing.
    for (const Case& c : cases)
        EXPECT_EQ(c.pours->GetReachScore(c.ptheirs), c.nScore)
            << c.pours->ToString() << " to " << (c.ptheirs ? c.ptheirs->ToString() : "none");
}

TEST(NetAddr, TextForms)
{
    EXPECT_EQ(CNetAddr().ToString(), "::");
    EXPECT_EQ(Addr("1.2.3.4").ToString(), "1.2.3.4");
    EXPECT_EQ(Addr("2001:0db8:0:0::1").ToStringIP(), "2001:db8::1");
    // Brackets are accepted on input but are not part of an address's text. A service adds them
    // for IPv6, since otherwise the port could not be told from the last group.
    EXPECT_EQ(Addr("[::1]").ToString(), "::1");
    EXPECT_EQ(Addr(ONION_NAME).ToString(), ONION_NAME);

    EXPECT_EQ(CService(Addr("1.2.3.4"), 80).ToString(), "1.2.3.4:80");
    EXPECT_EQ(CService(Addr("2001:db8::1"), 80).ToString(), "[2001:db8::1]:80");
    EXPECT_EQ(CService(Addr(ONION_NAME), 37020).ToString(), ONION_NAME + ":37020");
}

TEST(NetAddr, OnionNames)
{
    CNetAddr addr;
    EXPECT_TRUE(addr.SetOnionName(ONION_NAME));
    // Kept to show that a refused name leaves the earlier address in place. The refused names have
    // 15 or 18 characters, which do not decode to ten bytes, or an upper-case suffix, no name at
    // all, or no suffix.
    const CNetAddr before = addr;
    for (const std::string& str : {std::string("pg6mmjiyjmcrssl.onion"), std::string("pg6mmjiyjmcrsslvab.onion"),
                                   std::string("pg6mmjiyjmcrsslv.ONION"), std::string(".onion"),
                                   std::string("pg6mmjiyjmcrsslv")}) {
        EXPECT_FALSE(addr.SetOnionName(str)) << str;
        EXPECT_EQ(addr, before);
    }
}

TEST(NetAddr, NumericParsingOnly)
{
    // Starts from a known address, so that the loop can see a failed parse leave it untouched.
    CNetAddr addr = Addr("1.2.3.4");
    for (const char* str : {"", "localhost", "example.invalid", "1.2.3.4:80", "[1.2.3.4", "::1]"}) {
        EXPECT_FALSE(ParseNumericAddress(str, addr)) << str;
        EXPECT_EQ(addr, Addr("1.2.3.4"));
    }
    // The explicit length keeps the zero byte and the x after it in the string. Code that read it
    // as a C string would stop at the zero and accept 1.2.3.4.
    EXPECT_FALSE(ParseNumericAddress(std::string("1.2.3.4\0x", 9), addr));
}

TEST(Service, OrderKeyAndSerialisation)
{
    const CService a(Addr("1.2.3.4"), 80);
    const CService b(Addr("1.2.3.4"), 443);
    const CService c(Addr("1.2.3.3"), 9999);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(c < a);
    EXPECT_FALSE(b < a);
    EXPECT_NE(a, b);

    // The key is the 16 address bytes, IPv4 in mapped form, followed by the port with its high
    // byte first: 18 bytes in all.
    const std::vector<unsigned char> vKey = CService(Addr("1.2.3.4"), 0x1234).GetKey();
    EXPECT_EQ(BytesToHex(vKey), "00000000000000000000ffff010203041234");

    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << CService(Addr("1.2.3.4"), 37020);
    // The port is serialised high byte first as well: 37020 is 0x909c.
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), "00000000000000000000ffff01020304909c");
    CService back;
    ss >> back;
    EXPECT_EQ(back, CService(Addr("1.2.3.4"), 37020));
}

TEST(Service, SocketAddresses)
{
    struct sockaddr_storage storage;
    // The length works both ways: it passes in the room available and comes back as the size
    // written.
    socklen_t len = sizeof(storage);
    const CService v4(Addr("1.2.3.4"), 80);
    ASSERT_TRUE(v4.GetSockAddr(reinterpret_cast<struct sockaddr*>(&storage), &len));
    EXPECT_EQ(len, static_cast<socklen_t>(sizeof(struct sockaddr_in)));
    CService round;
    ASSERT_TRUE(round.SetSockAddr(reinterpret_cast<struct sockaddr*>(&storage)));
    EXPECT_EQ(round, v4);

    // Must be reset, because the IPv4 call shrank it to the size of sockaddr_in, too little for an
    // IPv6 address.
    len = sizeof(storage);
    const CService v6(Addr("2a00::1"), 443);
    ASSERT_TRUE(v6.GetSockAddr(reinterpret_cast<struct sockaddr*>(&storage), &len));
    EXPECT_EQ(len, static_cast<socklen_t>(sizeof(struct sockaddr_in6)));
    ASSERT_TRUE(round.SetSockAddr(reinterpret_cast<struct sockaddr*>(&storage)));
    EXPECT_EQ(round, v6);

    socklen_t lenShort = sizeof(struct sockaddr_in6) - 1;
    EXPECT_FALSE(v6.GetSockAddr(reinterpret_cast<struct sockaddr*>(&storage), &lenShort));
    // Full room again, so the refusal below is due to the onion address, which has no socket form,
    // and not to the length.
    len = sizeof(storage);
    EXPECT_FALSE(CService(Addr(ONION_NAME), 80).GetSockAddr(reinterpret_cast<struct sockaddr*>(&storage), &len));

    struct sockaddr unix_addr;
    std::memset(&unix_addr, 0, sizeof(unix_addr));
    unix_addr.sa_family = AF_UNIX;
    EXPECT_FALSE(round.SetSockAddr(&unix_addr));
    // The refused family leaves the service read before it unchanged.
    EXPECT_EQ(round, v6);
}

TEST(SubNet, ParsingMatchingAndText)
{
    struct Case {
        std::string strSubnet;
        bool fValid;
        std::string strText;
    } cases[] = {
        {"1.2.3.4", true, "1.2.3.4/32"},
        {"10.1.2.3/8", true, "10.0.0.0/8"},
        {"1.2.3.4/255.255.0.0", true, "1.2.0.0/16"},
        {"1.2.3.4/255.0.255.0", true, "1.0.3.0/255.0.255.0"},
        {"1.2.3.4/255.255.0.255", true, "1.2.0.4/255.255.0.255"},
        {"1.2.3.4/0", true, "0.0.0.0/0"},
        {"2001:db8::/32", true, "2001:db8::/32"},
        {"2a00:1:2::/48", true, "2a00:1:2::/48"},
        {"::/0", true, "::/0"},
        {"::1", true, "::1/128"},
        {"1.2.3.4/33", false, ""},
        {"1.2.3.4/-1", false, ""},
        {"1.2.3.4/x", false, ""},
        {"localhost", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        const CSubNet subnet(c.strSubnet);
        EXPECT_EQ(subnet.IsValid(), c.fValid) << c.strSubnet;
        if (c.fValid) {
            EXPECT_EQ(subnet.ToString(), c.strText) << c.strSubnet;
        }
    }

    const CSubNet net24("1.2.3.4/24");
    EXPECT_TRUE(net24.Match(Addr("1.2.3.99")));
    EXPECT_FALSE(net24.Match(Addr("1.2.4.1")));
    EXPECT_FALSE(CSubNet("0.0.0.0/0").Match(Addr("0.0.0.0"))); // the address itself is invalid
    EXPECT_TRUE(CSubNet("0.0.0.0/0").Match(Addr("8.8.8.8")));
    // An IPv4 /0 covers IPv4 only, not the whole 16-byte address space.
    EXPECT_FALSE(CSubNet("0.0.0.0/0").Match(Addr("2a00::1")));
    EXPECT_TRUE(CSubNet("::1").Match(Addr("::1")));
    // An invalid subnet matches nothing, not even the address it was written with.
    EXPECT_FALSE(CSubNet("1.2.3.4/33").Match(Addr("1.2.3.4")));
    EXPECT_TRUE(CSubNet("127.0.0.0/8").Match(Addr("::ffff:127.0.0.1"))); // IPv4-mapped peers of a "::" socket

    EXPECT_EQ(CSubNet(Addr("1.2.3.4")).ToString(), "1.2.3.4/32");
    EXPECT_FALSE(CSubNet(CNetAddr()).IsValid());

    // Order by network, then mask; the valid flag takes no part in it.
    EXPECT_TRUE(CSubNet("1.2.3.0/24") < CSubNet("1.2.4.0/24"));
    EXPECT_TRUE(CSubNet("1.2.0.0/16") < CSubNet("1.2.0.0/24"));
    EXPECT_EQ(CSubNet("1.2.3.4/24"), CSubNet("1.2.3.0/255.255.255.0"));

    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << CSubNet("1.2.3.4/24");
    // 16 bytes of network, 16 of mask and one for the valid flag.
    EXPECT_EQ(ss.size(), 33u);
    CSubNet back;
    ss >> back;
    EXPECT_EQ(back, CSubNet("1.2.3.0/24"));
}

TEST(SplitHostPort, Table)
{
    // Only a port from 1 to 65535 is split off; otherwise the whole text stays the host, as in
    // nodename:70000. The bare ::1 has several colons and no brackets, so its last group is not
    // taken for a port.
    struct Case {
        std::string strIn;
        std::string strHost;
        int nPort;
    } cases[] = {
        {"1.2.3.4:80", "1.2.3.4", 80},
        {"[::1]:80", "::1", 80},
        {"::1", "::1", -1},
        {"[::1]", "::1", -1},
        {"nodename:0", "nodename:0", -1},
        {"nodename:70000", "nodename:70000", -1},
        {"nodename:65535", "nodename", 65535},
        {":80", "", 80},
        {"host: 80", "host: 80", -1},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        // These starting values show what gets written: the port stays at -1 when the text has
        // none, while the host is replaced even by an empty string.
        int nPort = -1;
        std::string strHost = "unset";
        SplitHostPort(c.strIn, nPort, strHost);
        EXPECT_EQ(strHost, c.strHost) << c.strIn;
        EXPECT_EQ(nPort, c.nPort) << c.strIn;
    }
}

TEST(NetworkNames, RoundTrip)
{
    EXPECT_EQ(GetNetworkName(NET_IPV4), "ipv4");
    EXPECT_EQ(GetNetworkName(NET_UNROUTABLE), "");
    // Names are read without regard to case, and both tor and onion give the same network. An
    // unknown name gives NET_UNROUTABLE.
    EXPECT_EQ(ParseNetwork("IPv6"), NET_IPV6);
    EXPECT_EQ(ParseNetwork("Tor"), NET_ONION);
    EXPECT_EQ(ParseNetwork("onion"), NET_ONION);
    EXPECT_EQ(ParseNetwork("ipx"), NET_UNROUTABLE);
}

} // namespace

namespace {

/** Answers names from a table and counts every question; numeric text as the system would. */
class CFakeResolver : public CNameResolver
{
public:
    bool Resolve(const std::string& strName, bool fAllowLookup, std::vector<CNetAddr>& vAnswers) override
    {
        // Recorded before any decision, so refused questions count too.
        vCalls.push_back(strName);
        if (strName == "twoaddrs.example") {
            if (!fAllowLookup)
                return false;
            vAnswers.push_back(Addr("1.2.3.4"));
            vAnswers.push_back(Addr("2001:4860::1"));
            return true;
        }
        // Passes false whatever the caller allowed: a name missing from the table fails here
        // instead of going out to a name server.
        return SystemNameResolver().Resolve(strName, false, vAnswers);
    }
    std::vector<std::string> vCalls;
};

class LookupTest : public ::testing::Test
{
protected:
    void SetUp() override { SetNameResolver(&resolver); }
    // The resolver is a member of the fixture, so the global pointer to it has to be dropped
    // before the fixture is destroyed.
    void TearDown() override { SetNameResolver(nullptr); }
    CFakeResolver resolver;
};

TEST_F(LookupTest, HostsNamesAndOnions)
{
    std::vector<CNetAddr> vAddr;
    ASSERT_TRUE(LookupHost("[::1]", vAddr, 0, false));
    EXPECT_EQ(vAddr, std::vector<CNetAddr>{Addr("::1")});
    EXPECT_FALSE(LookupHost("", vAddr, 0, true));

    // The lookups above may have left questions behind; the check below needs an empty record.
    resolver.vCalls.clear();
    ASSERT_TRUE(LookupHost(ONION_NAME, vAddr, 0, true));
    EXPECT_TRUE(vAddr[0].IsOnion());
    EXPECT_TRUE(resolver.vCalls.empty()) << "an onion name never reaches the resolver";

    // Without lookups only numeric text resolves (the system's resolver is asked numerically).
    EXPECT_FALSE(LookupHost("localhost", vAddr, 0, false));
    EXPECT_TRUE(LookupHost("127.0.0.1", vAddr, 0, false));
    EXPECT_TRUE(LookupHost("::1", vAddr, 0, false));
    EXPECT_FALSE(LookupHost("twoaddrs.example", vAddr, 0, false));
    ASSERT_TRUE(LookupHost("twoaddrs.example", vAddr, 0, true));
    EXPECT_EQ(vAddr.size(), 2U);
    // The third argument limits the number of answers, with 0 for no limit. The two earlier
    // results are replaced, not added to.
    ASSERT_TRUE(LookupHost("twoaddrs.example", vAddr, 1, true));
    EXPECT_EQ(vAddr, std::vector<CNetAddr>{Addr("1.2.3.4")});
    EXPECT_FALSE(LookupHost(std::string("1.2.3.4\0junk", 12), vAddr, 0, false));
}

TEST_F(LookupTest, ServicesAndTextConstructors)
{
    // Holds an unrelated service first, to show that a successful lookup replaces the list.
    std::vector<CService> vService{CService(Addr("9.9.9.9"), 9)};
    ASSERT_TRUE(LookupServices("1.2.3.4", vService, 37020, false, 0));
    EXPECT_EQ(vService, std::vector<CService>{CService(Addr("1.2.3.4"), 37020)});
    // Port 0 is no port: the whole text is the host, which does not resolve.
    EXPECT_FALSE(LookupServices("1.2.3.4:0", vService, 37020, false, 0));
    EXPECT_EQ(resolver.vCalls.back(), "1.2.3.4:0");
    EXPECT_EQ(vService.size(), 1U); // left as it was
    // The port in the text takes precedence over the default 37020.
    ASSERT_TRUE(LookupServices("twoaddrs.example:80", vService, 37020, true, 0));
    EXPECT_EQ(vService.size(), 2U);
    EXPECT_EQ(vService[1].ToStringIPPort(), "[2001:4860::1]:80");

    CService service;
    EXPECT_TRUE(LookupNumeric("[::1]:8333", service));
    EXPECT_EQ(service.ToStringIPPort(), "[::1]:8333");
    // The resolver knows this name, but a numeric lookup does not permit names.
    EXPECT_FALSE(LookupNumeric("twoaddrs.example", service));

    // The name has two answers; a single service or address takes the first.
    EXPECT_EQ(CService("twoaddrs.example:81", true).ToStringIPPort(), "1.2.3.4:81");
    EXPECT_EQ(CService("twoaddrs.example", 82, true).ToStringIPPort(), "1.2.3.4:82");
    // Without the last argument names are not looked up, and the result equals a default service.
    EXPECT_EQ(CService("twoaddrs.example", 82), CService());
    EXPECT_EQ(CNetAddr("twoaddrs.example", true), Addr("1.2.3.4"));
    EXPECT_EQ(CNetAddr("no.such.name", true), CNetAddr());
    EXPECT_EQ(CSubNet("twoaddrs.example/8", true).ToString(), "1.0.0.0/8");
    EXPECT_FALSE(CSubNet("twoaddrs.example/8").IsValid());
    EXPECT_FALSE(CSubNet("1.2.3.4/twoaddrs.example", true).IsValid()); // a netmask is never looked up
}

} // namespace
