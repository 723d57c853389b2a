/*
 * Drives the SOCKS5 client code over real loopback sockets, with a scripted proxy on its own
 * thread playing the other end. A test hands the proxy a list of steps, connects through it, then
 * compares the outcome, the captured log and the bytes the proxy received. Those bytes are looked
 * at only after Finish() has joined the thread, since no lock guards them. Proxy settings, the
 * name resolver and the lookup flag are process-wide, so the Socks5Test fixture puts them back
 * after each test. The last two tests check the proxy table and small socket helpers without
 * connecting.
 */
#include "netconnect.h"
#include "netproxy.h"
#include "netsocket.h"
#include "socks5.h"

#include "test/addrmantestutil.h"
#include "test/util/outputcapture.h"
#include "test/util/refusedport.h"
#include "test/util/setup.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/** A listening socket on 127.0.0.1 with a port of the system's choice. */
class LoopbackListener
{
public:
    LoopbackListener()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
        // From here on the kernel completes connections into the backlog, so a client can connect
        // before accept() is called.
        EXPECT_EQ(listen(fd, 4), 0);
        // sin_port was left at 0, so bind() picked a free port; getsockname() tells which one.
        socklen_t len = sizeof(sa);
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        nPort = ntohs(sa.sin_port);
    }
    ~LoopbackListener() { close(fd); }
    CService Service() const { return CService(CNetAddr("127.0.0.1"), nPort); }

    int fd;
    unsigned short nPort;
};

/**
 * A scripted SOCKS5 proxy: accepts one connection, then for each step reads the bytes the
 * client must send (kept for the test) or sends the scripted ones; "close" ends it early.
 */
class FakeProxy
{
public:
    /** Whatever one read brings. */
    static constexpr size_t ANY = static_cast<size_t>(-1);

    // One turn of the script: the read comes first, then the answer. With nExpect 0 the proxy
    // speaks unprompted, so {0, "hello"} follows directly on the previous answer.
    struct Step {
        size_t nExpect;     // bytes to read from the client (0: none, ANY: one read's worth)
        std::string strSend; // bytes to answer
        bool fClose = false;
    };

    explicit FakeProxy(std::vector<Step> vStepsIn) : vSteps(std::move(vStepsIn))
    {
        // Started in the body, once the listener is bound and the steps are stored, because Run()
        // uses both at once.
        thread = std::thread([this] { Run(); });
    }
    ~FakeProxy()
    {
        // Covers a test that an ASSERT ended before Finish(): destroying a joinable std::thread
        // would terminate the process, and Run() still uses the members.
        if (thread.joinable())
            thread.join();
    }
    /** Waits for the script to end; what the client sent, and whether it then closed. */
    void Finish()
    {
        if (thread.joinable())
            thread.join();
    }

    ProxySetting Setting(bool fRandomize = false) const { return ProxySetting(listener.Service(), fRandomize); }

    LoopbackListener listener;
    std::vector<std::string> vReceived;
    bool fClientClosed = false;

private:
    void Run()
    {
        // Blocks until a client connects, so each FakeProxy needs one connection before it can be
        // joined.
        const int fdConn = accept(listener.fd, nullptr, nullptr);
        if (fdConn < 0)
            return;
        for (const Step& step : vSteps) {
            if (step.nExpect == ANY) {
                char buf[1024];
                // A single recv() serves messages whose length the script cannot know beforehand,
                // such as a random login. An end of stream or an error is kept as an empty string.
                const ssize_t n = recv(fdConn, buf, sizeof(buf), 0);
                vReceived.push_back(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
            } else if (step.nExpect > 0) {
                std::string str(step.nExpect, '\0');
                size_t nGot = 0;
                // TCP may deliver a message in pieces, so the read goes on until nExpect bytes are
                // there or the client is gone.
                while (nGot < str.size()) {
                    const ssize_t n = recv(fdConn, &str[nGot], str.size() - nGot, 0);
                    if (n <= 0)
                        break;
                    nGot += static_cast<size_t>(n);
                }
                // Cut to what really arrived. A client that leaves without a word still adds an
                // empty entry, so the entries stay in line with the reading steps.
                vReceived.push_back(str.substr(0, nGot));
            }
            // The client may have closed already; MSG_NOSIGNAL turns the resulting SIGPIPE, which
            // would end the test process, into a plain error.
            if (!step.strSend.empty())
                send(fdConn, step.strSend.data(), step.strSend.size(), MSG_NOSIGNAL);
            // Skips the remaining steps; the socket itself is closed at the end of Run(), after
            // the read below has returned.
            if (step.fClose)
                break;
        }
        // Whether the client closed: a read then sees the end (or the client's remaining bytes).
        char c;
        // Bounds the last read, so a client that keeps its socket open delays the join by about 2
        // seconds instead of blocking it.
        timeval tv{2, 0};
        setsockopt(fdConn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        // recv() gives 0 only for an orderly close. An unread byte gives 1 and a timeout gives -1,
        // and both leave the flag false.
        fClientClosed = recv(fdConn, &c, 1, 0) == 0;
        close(fdConn);
    }

    std::vector<Step> vSteps;
    std::thread thread;
};

// Turns hex text into raw bytes. Building from the iterator range keeps zero bytes: "0500" becomes
// two bytes, where a C string would end at the 00.
std::string Bytes(const std::string& strHex)
{
    const std::vector<unsigned char> v = HexToBytes(strHex);
    return std::string(v.begin(), v.end());
}

// Its 13 letters make a connect request of 5 + 13 + 2 = 20 bytes: header with length byte, name,
// port. That is the 20 in the step lists below.
const std::string HOST13 = "abcdefghijklm";
const std::string CONNECT_OK_IPV4 = Bytes("05000001" "7f000001" "909c");

class Socks5Test : public BasicTestingSetup
{
protected:
    void TearDown() override
    {
        ResetProxySettings();
        // The resolver a test installs is a local of its body and is already destroyed here, so it
        // must be dropped before anything resolves a name again.
        SetNameResolver(nullptr);
        fNameLookup = false;
        BasicTestingSetup::TearDown();
    }

    /** ConnectViaProxy to HOST13:37020; the log of it. */
    std::string Connect(const ProxySetting& proxy, bool& fResult, SOCKET& hSocket, const std::string& strHost = HOST13)
    {
        hSocket = INVALID_SOCKET;
        bool fProxyFailed = false;
        const std::string strLog = CaptureLog([&] {
            fResult = ConnectViaProxy(proxy, strHost, 37020, hSocket, 2000, &fProxyFailed);
        });
        // Holds for failed handshakes too: a proxy that answers with an error was still reached,
        // and the flag is for one that was not.
        EXPECT_FALSE(fProxyFailed);
        return strLog;
    }
};

TEST_F(Socks5Test, GreetingRequestAndReply)
{
    FakeProxy proxy({{3, Bytes("0500")}, {5 + 13 + 2, CONNECT_OK_IPV4}, {0, "hello"}});
    bool fResult = false;
    SOCKET hSocket;
    const std::string strLog = Connect(proxy.Setting(), fResult, hSocket);
    ASSERT_TRUE(fResult) << strLog;
    EXPECT_NE(strLog.find("SOCKS5 connected abcdefghijklm\n"), std::string::npos);
    // The socket is the tunnel: the proxy's next bytes reach us, and children never inherit it.
    char buf[5];
    ASSERT_TRUE(RecvAllWithTimeout(reinterpret_cast<unsigned char*>(buf), 5, hSocket));
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_NE(fcntl(hSocket, F_GETFD) & FD_CLOEXEC, 0);
    CloseSocket(hSocket);
    proxy.Finish();
    ASSERT_EQ(proxy.vReceived.size(), 2U);
    EXPECT_EQ(proxy.vReceived[0], Bytes("050100"));
    // Version 5, command 1 (connect), reserved zero, type 3 (name), length 0d = 13, the name, then
    // the port in network byte order.
    EXPECT_EQ(proxy.vReceived[1], Bytes("050100030d") + HOST13 + Bytes("909c"));
}

TEST_F(Socks5Test, EveryReplyCode)
{
    const std::pair<std::string, std::string> cases[] = {
        {"01", "Proxy error: general failure"},       {"02", "Proxy error: connection not allowed"},
        {"03", "Proxy error: network unreachable"},   {"04", "Proxy error: host unreachable"},
        {"05", "Proxy error: connection refused"},    {"06", "Proxy error: TTL expired"},
        {"07", "Proxy error: protocol error"},        {"08", "Proxy error: address type not supported"},
        {"09", "Proxy error: unknown"},               {"ff", "Proxy error: unknown"},
    };
    for (const auto& c : cases) {
        // The answer stops after four bytes, with no bound address, so the client has to give up
        // on the code alone. The full 20-byte request is read first; leftover bytes would make the
        // closing check see data instead of the end.
        FakeProxy proxy({{3, Bytes("0500")}, {20, Bytes("05" + c.first + "0001")}});
        bool fResult = true;
        SOCKET hSocket;
        const std::string strLog = Connect(proxy.Setting(), fResult, hSocket);
        EXPECT_FALSE(fResult) << c.first;
        EXPECT_EQ(hSocket, INVALID_SOCKET);
        EXPECT_NE(strLog.find("ERROR: " + c.second + "\n"), std::string::npos) << strLog;
        proxy.Finish();
        EXPECT_TRUE(proxy.fClientClosed) << c.first;
    }
}

TEST_F(Socks5Test, MalformedAndCutReplies)
{
    // A method byte of ff is expected in the log as ffffffff, the form a negative char takes when
    // widened and printed in hex. The last four replies break off at successive points: 1 of 2
    // greeting bytes, 2 of 4 header bytes, 1 of 4 address bytes, and a whole address without its
    // port.
    const struct {
        const char* pszName;
        std::vector<FakeProxy::Step> vSteps;
        std::string strError;
    } cases[] = {
        {"method FF", {{3, Bytes("05ff")}}, "Proxy requested wrong authentication method ffffffff"},
        {"method 05", {{3, Bytes("0505")}}, "Proxy requested wrong authentication method 05"},
        {"login asked for without one", {{3, Bytes("0502")}}, "Proxy requested wrong authentication method 02"},
        {"not version 5", {{3, Bytes("0400")}}, "Proxy failed to initialize"},
        {"reply of version 4", {{3, Bytes("0500")}, {20, Bytes("04000001")}}, "Proxy failed to accept request"},
        {"reserved byte set", {{3, Bytes("0500")}, {20, Bytes("05000101")}}, "Error: malformed proxy response"},
        {"address type 02", {{3, Bytes("0500")}, {20, Bytes("05000002")}}, "Error: malformed proxy response"},
        {"closed in the greeting reply", {{3, Bytes("05"), true}}, "Error reading proxy response"},
        {"closed in the connect reply", {{3, Bytes("0500")}, {20, Bytes("0500"), true}}, "Error reading proxy response"},
        {"closed in the bound address", {{3, Bytes("0500")}, {20, Bytes("0500000101"), true}}, "Error reading from proxy"},
        {"closed before the port", {{3, Bytes("0500")}, {20, Bytes("0500000100000000"), true}}, "Error reading from proxy"},
    };
    for (const auto& c : cases) {
        FakeProxy proxy(c.vSteps);
        bool fResult = true;
        SOCKET hSocket;
        const std::string strLog = Connect(proxy.Setting(), fResult, hSocket);
        EXPECT_FALSE(fResult) << c.pszName;
        EXPECT_NE(strLog.find("ERROR: " + c.strError + "\n"), std::string::npos) << c.pszName << ": " << strLog;
        proxy.Finish();
    }
}

TEST_F(Socks5Test, HostLengthsAndABoundName)
{
    // 255 is the longest name the one-byte length field can carry; it shows up as ff in the
    // request checked below.
    const std::string strHost255(255, 'h');
    // A bound address of type 3: length byte c8 = 200, the name, then two port bytes. The client
    // must consume all of it, or the "!" sent next would not be the first byte it reads.
    const std::string strBound200 = Bytes("05000003c8") + std::string(200, 'b') + Bytes("0050");
    FakeProxy proxy({{3, Bytes("0500")}, {5 + 255 + 2, strBound200}, {0, "!"}});
    bool fResult = false;
    SOCKET hSocket;
    Connect(proxy.Setting(), fResult, hSocket, strHost255);
    ASSERT_TRUE(fResult);
    char c = 0;
    ASSERT_TRUE(RecvAllWithTimeout(reinterpret_cast<unsigned char*>(&c), 1, hSocket)); // exactly 200 + 2 were read
    EXPECT_EQ(c, '!');
    CloseSocket(hSocket);
    proxy.Finish();
    ASSERT_EQ(proxy.vReceived.size(), 2U);
    EXPECT_EQ(proxy.vReceived[1].substr(0, 5), Bytes("05010003ff"));

    // At 256 the length no longer fits its byte. The client does connect, which lets accept()
    // return, but the three greeting bytes never come and the step ends on the close.
    FakeProxy proxyLong({{3, ""}});
    const std::string strLog = Connect(proxyLong.Setting(), fResult, hSocket, std::string(256, 'h'));
    EXPECT_FALSE(fResult);
    EXPECT_NE(strLog.find("ERROR: Hostname too long\n"), std::string::npos);
    proxyLong.Finish();
    EXPECT_EQ(proxyLong.vReceived[0], ""); // not even a greeting went out
}

TEST_F(Socks5Test, RandomCredentials)
{
    std::vector<std::string> vLogins;
    for (int i = 0; i < 2; i++) {
        // The script closes after the login, before answering it.
        FakeProxy proxy({{4, Bytes("0502")}, {FakeProxy::ANY, "", true}});
        bool fResult = true;
        SOCKET hSocket;
        const std::string strLog = Connect(proxy.Setting(true), fResult, hSocket);
        EXPECT_FALSE(fResult);
        EXPECT_NE(strLog.find("ERROR: Error reading proxy authentication response\n"), std::string::npos) << strLog;
        proxy.Finish();
        ASSERT_EQ(proxy.vReceived.size(), 2U);
        // Four bytes instead of three: with credentials at hand the client offers two methods, 00
        // for no login and 02 for user name and password.
        EXPECT_EQ(proxy.vReceived[0], Bytes("05020002"));
        // 01, then the user name and the password, each a length and a signed decimal number.
        const std::string& strAuth = proxy.vReceived[1];
        ASSERT_GE(strAuth.size(), 3U);
        EXPECT_EQ(strAuth[0], '\x01');
        const size_t nUser = static_cast<unsigned char>(strAuth[1]);
        // Checked before the next line indexes the password length. For 01 06 "-12345" 03 "678",
        // nUser is 6, the length sits at index 8, the password starts at 9 and the total is 3 + 6
        // + 3 = 12.
        ASSERT_GE(strAuth.size(), 3 + nUser);
        const size_t nPass = static_cast<unsigned char>(strAuth[2 + nUser]);
        ASSERT_EQ(strAuth.size(), 3 + nUser + nPass);
        EXPECT_TRUE(ParseDecimalInt32(strAuth.substr(2, nUser), nullptr)) << strAuth;
        EXPECT_TRUE(ParseDecimalInt32(strAuth.substr(3 + nUser), nullptr)) << strAuth;
        vLogins.push_back(strAuth);
    }
    // Two connections with randomized credentials must not share a login.
    EXPECT_NE(vLogins[0], vLogins[1]);
}

TEST_F(Socks5Test, LoginExchange)
{
    const ProxyLogin login{"-12345", "678"};
    // The literals are split because a hex escape takes every hex digit after it: "\x03678" would
    // be one escape, not a length byte and three digits.
    const std::string strAuth = Bytes("01") + "\x06" "-12345" "\x03" "678";
    {
        FakeProxy proxy({{4, Bytes("0502")}, {strAuth.size(), Bytes("0100")}, {20, CONNECT_OK_IPV4}});
        SOCKET hSocket = INVALID_SOCKET;
        ASSERT_TRUE(ConnectSocketDirectly(proxy.listener.Service(), hSocket, 2000));
        // The category makes the handshake log its login. Finding the user name there gives the
        // missing password its meaning, since an empty log would pass that check too.
        LogSetCategory log("proxy");
        const std::string strLog = CaptureLog([&] { EXPECT_TRUE(Socks5Handshake(HOST13, 37020, &login, hSocket)); });
        EXPECT_EQ(strLog.find("678"), std::string::npos) << "the password never reaches the log: " << strLog;
        EXPECT_NE(strLog.find("-12345"), std::string::npos) << strLog;
        CloseSocket(hSocket);
        proxy.Finish();
        EXPECT_EQ(proxy.vReceived[1], strAuth);
    }
    {
        // In the login reply the second byte is the status; 00 above accepted the login, and any
        // other value refuses it.
        FakeProxy proxy({{4, Bytes("0502")}, {strAuth.size(), Bytes("0101")}});
        SOCKET hSocket = INVALID_SOCKET;
        ASSERT_TRUE(ConnectSocketDirectly(proxy.listener.Service(), hSocket, 2000));
        const std::string strLog = CaptureLog([&] { EXPECT_FALSE(Socks5Handshake(HOST13, 37020, &login, hSocket)); });
        EXPECT_NE(strLog.find("ERROR: Proxy authentication unsuccesful\n"), std::string::npos) << strLog;
        EXPECT_EQ(hSocket, INVALID_SOCKET);
        proxy.Finish();
    }
}

TEST_F(Socks5Test, UnreachableProxiesAndDirectConnects)
{
    // The proxy itself down: the flag tells.
    SOCKET hSocket = INVALID_SOCKET;
    bool fProxyFailed = false;
    const RefusedPort refused;
    CaptureLog([&] {
        EXPECT_FALSE(ConnectViaProxy(ProxySetting(CService(CNetAddr("127.0.0.1"), refused.Port()), false), HOST13, 1,
                                     hSocket, 2000, &fProxyFailed));
    });
    EXPECT_TRUE(fProxyFailed);

    // An onion service without an onion proxy.
    CService onion;
    ASSERT_TRUE(LookupNumeric("pg6mmjiyjmcrsslv.onion", onion, 80));
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(ConnectSocket(onion, hSocket, 2000)); });
    EXPECT_EQ(strLog, "Cannot connect to pg6mmjiyjmcrsslv.onion:80: unsupported network\n");

    // Straight to a listener, and to a port that refuses.
    LoopbackListener listener;
    // Nothing ever calls accept() on this listener; the backlog alone completes the connection.
    ASSERT_TRUE(ConnectSocketDirectly(listener.Service(), hSocket, 2000));
    EXPECT_NE(fcntl(hSocket, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(hSocket, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(CloseSocket(hSocket));
    EXPECT_EQ(hSocket, INVALID_SOCKET);
    // The first close reset the variable to INVALID_SOCKET, so a second close finds nothing to do
    // and reports false.
    EXPECT_FALSE(CloseSocket(hSocket));
    CaptureLog([&] { EXPECT_FALSE(ConnectSocketDirectly(CService(CNetAddr("127.0.0.1"), refused.Port()), hSocket, 2000)); });
    EXPECT_EQ(hSocket, INVALID_SOCKET);
}

/** Resolves one name to a routable address; every other name numerically. */
class CTableResolver : public CNameResolver
{
public:
    bool Resolve(const std::string& strName, bool fAllowLookup, std::vector<CNetAddr>& vAnswers) override
    {
        if (strName == "seed.example") {
            // The name resolves only when lookups are allowed, so a caller that passes false gets
            // no answer for it.
            if (!fAllowLookup)
                return false;
            vAnswers.push_back(CNetAddr("1.2.3.4"));
            return true;
        }
        // Passing false whatever the caller asked keeps other names away from DNS, so the tests do
        // not depend on the network.
        return SystemNameResolver().Resolve(strName, false, vAnswers);
    }
};

TEST_F(Socks5Test, ConnectByNameThroughAnUnreachableProxy)
{
    CTableResolver resolver;
    SetNameResolver(&resolver);
    fNameLookup = true;
    const RefusedPort refused;
    ASSERT_TRUE(SetProxy(NET_IPV4, ProxySetting(CService(CNetAddr("127.0.0.1"), refused.Port()), false)));
    CService addr;
    SOCKET hSocket = INVALID_SOCKET;
    // Starts as true so that the check below proves the call cleared it.
    bool fProxyFailed = true;
    CaptureLog([&] { EXPECT_FALSE(ConnectSocketByName(addr, hSocket, "seed.example", 37020, 2000, &fProxyFailed)); });
    EXPECT_FALSE(fProxyFailed); // only the resolved service's connect saw the proxy fail
    EXPECT_EQ(addr.ToStringIPPort(), "1.2.3.4:37020");
}

TEST_F(Socks5Test, ConnectByNameGoesUnresolvedToTheNameProxy)
{
    CTableResolver resolver;
    SetNameResolver(&resolver);
    fNameLookup = true;
    // "seed.example" has 12 letters, hence 5 + 12 + 2 bytes and the length byte 0c.
    FakeProxy proxy({{3, Bytes("0500")}, {5 + 12 + 2, CONNECT_OK_IPV4}});
    ASSERT_TRUE(SetNameProxy(proxy.Setting()));
    // Starts with a real address so that the comparison with CService() shows it was reset: the
    // name went to the proxy and there is no resolved address to report.
    CService addr(CNetAddr("9.9.9.9"), 9);
    SOCKET hSocket = INVALID_SOCKET;
    // The port inside the name wins over the default 37020: the request ends in 208d, which is
    // 8333.
    CaptureLog([&] { EXPECT_TRUE(ConnectSocketByName(addr, hSocket, "seed.example:8333", 37020, 2000)); });
    EXPECT_EQ(addr, CService());
    CloseSocket(hSocket);
    proxy.Finish();
    EXPECT_EQ(proxy.vReceived[1], Bytes("050100030c") + "seed.example" + Bytes("208d"));
}

TEST(ProxySettings, TableRules)
{
    EXPECT_FALSE(SetProxy(NET_IPV4, ProxySetting()));
    EXPECT_FALSE(SetNameProxy(ProxySetting()));
    ProxySetting out;
    EXPECT_FALSE(GetProxy(NET_IPV4, out));
    EXPECT_TRUE(IsProxy(CNetAddr())); // unset entries hold the zero address

    const ProxySetting setting(CService(CNetAddr("127.0.0.1"), 9050), true);
    ASSERT_TRUE(SetProxy(NET_ONION, setting));
    ASSERT_TRUE(GetProxy(NET_ONION, out));
    EXPECT_EQ(out.proxy, setting.proxy);
    EXPECT_TRUE(out.randomize_credentials);
    // The match is on the address alone; no port is passed.
    EXPECT_TRUE(IsProxy(CNetAddr("127.0.0.1")));
    // The onion entry and the name proxy are separate: setting one leaves the other unset.
    EXPECT_FALSE(HaveNameProxy());
    // This test has no fixture to clean up after it, so it empties the process-wide table itself.
    ResetProxySettings();
    EXPECT_FALSE(GetProxy(NET_ONION, out));
}

TEST(SocketFunctions, ErrorTextsAndTimevals)
{
    EXPECT_EQ(NetworkErrorString(ECONNREFUSED), "Connection refused (111)");
    // 5999 ms splits into 5 whole seconds and 999 ms, which is 999000 microseconds.
    const timeval tv = MillisecondsToTimeval(5999);
    EXPECT_EQ(tv.tv_sec, 5);
    EXPECT_EQ(tv.tv_usec, 999000);
    // The Winsock names stand for the errno values here, so code written with them can compare
    // against errno directly.
    EXPECT_EQ(WSAEWOULDBLOCK, EAGAIN);
    EXPECT_EQ(WSAECONNRESET, ECONNRESET);
}

} // namespace
