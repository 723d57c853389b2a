// UPnP against a fake internet gateway on loopback, found through its description URL
// (no multicast): the external address, the mapping with a lease and its renewal, the
// fall-back to a permanent lease on 725, and the deletion when the thread is interrupted.

#include "portmapping.h"

#include "localaddresses.h"
#include "netbase.h"
#include "sync.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <miniupnpc/miniupnpc.h>

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const SERVICE_TYPE = "urn:schemas-upnp-org:service:WANIPConnection:1";
const char* const EXTERNAL_ADDRESS = "81.2.69.160";

// The value of the XML element <tag> in the text, or "".
std::string Element(const std::string& strText, const std::string& strTag)
{
    const size_t nStart = strText.find("<" + strTag + ">");
    if (nStart == std::string::npos)
        return "";
    // The 2 covers the angle brackets around the name. For NewProtocol (11 characters) found at
    // position 0 and holding TCP, the value starts at 13, the closing tag is found at 16, and
    // substr takes 3 characters.
    const size_t nValue = nStart + strTag.size() + 2;
    const size_t nEnd = strText.find("</" + strTag + ">", nValue);
    return nEnd == std::string::npos ? "" : strText.substr(nValue, nEnd - nValue);
}

/**
 * An internet gateway device answering the description and three SOAP actions, each
 * action nReplyDelayMs after the call was counted (a gateway slow to answer).
 */
class FakeGateway
{
public:
    // One SOAP request as the gateway received it. The arguments stay text, and one missing from
    // the body is empty, as all three are for GetExternalIPAddress.
    struct Call {
        std::string action;
        std::string port;
        std::string protocol;
        std::string lease;
    };

    explicit FakeGateway(bool fOnlyPermanentIn, int nReplyDelayMsIn = 0)
        : fOnlyPermanent(fOnlyPermanentIn), nReplyDelayMs(nReplyDelayMsIn)
    {
        hListen = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves port 0, for which the kernel picks a free port. getsockname
        // reads the choice back, so that DescriptionURL can name it and parallel runs don't
        // collide.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(hListen, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
        socklen_t len = sizeof(sa);
        getsockname(hListen, reinterpret_cast<sockaddr*>(&sa), &len);
        nPort = ntohs(sa.sin_port);
        listen(hListen, 8);
        thread = std::thread([this] { Serve(); });
    }
    ~FakeGateway()
    {
        // Serve sees the flag within one poll timeout of 20 ms, or after finishing the answer in
        // hand, its delay included. The socket is closed only after the join, so that Serve never
        // polls a closed descriptor.
        fStop = true;
        thread.join();
        close(hListen);
    }

    std::string DescriptionURL() const { return "http://127.0.0.1:" + std::to_string(nPort) + "/rootDesc.xml"; }

    std::vector<Call> Calls()
    {
        LOCK(cs);
        return vCalls;
    }
    size_t CountOf(const std::string& strAction)
    {
        size_t n = 0;
        for (const Call& call : Calls())
            n += call.action == strAction;
        return n;
    }

private:
    // Serves one connection at a time on the gateway's own thread. A delayed reply therefore holds
    // back the next connection, which waits in the listen backlog, and vCalls keeps the order in
    // which the requests were read.
    void Serve()
    {
        while (!fStop) {
            pollfd pfd{hListen, POLLIN, 0};
            if (poll(&pfd, 1, 20) <= 0)
                continue;
            const int hConn = accept(hListen, nullptr, nullptr);
            if (hConn < 0)
                continue;
            Answer(hConn);
            close(hConn);
        }
    }

    void Answer(int hConn)
    {
        std::string strRequest;
        char buf[4096];
        size_t nHeaderEnd = std::string::npos;
        size_t nLength = 0;
        while (true) {
            const ssize_t n = recv(hConn, buf, sizeof(buf), 0);
            if (n <= 0)
                return;
            strRequest.append(buf, n);
            // Searches the whole text received so far, so a blank line split between two reads is
            // still found. Once nHeaderEnd is set, this block isn't entered again.
            if (nHeaderEnd == std::string::npos && (nHeaderEnd = strRequest.find("\r\n\r\n")) != std::string::npos) {
                std::string strLower = strRequest.substr(0, nHeaderEnd);
                for (char& c : strLower)
                    c = std::tolower(static_cast<unsigned char>(c));
                const size_t nField = strLower.find("content-length:");
                // 15 is the length of the field name with its colon; stoul skips the space after
                // it and stops at the line end. Without the field nLength stays 0 and the request
                // ends with its header.
                if (nField != std::string::npos)
                    nLength = std::stoul(strLower.substr(nField + 15));
            }
            // The body may arrive in later reads. With nHeaderEnd at 200 and a length of 500, the
            // request is complete at 704 bytes, the 4 being the blank line.
            if (nHeaderEnd != std::string::npos && strRequest.size() >= nHeaderEnd + 4 + nLength)
                break;
        }
        const std::string strBody = strRequest.substr(nHeaderEnd + 4);
        if (strRequest.rfind("GET ", 0) == 0) {
            Reply(hConn, 200, Description());
            return;
        }
        // The SOAPAction header carries the quoted service type, a # and the action, so the name
        // lies between the first # and the next quote.
        const size_t nHash = strRequest.find('#');
        const size_t nQuote = strRequest.find('"', nHash);
        const std::string strAction = strRequest.substr(nHash + 1, nQuote - nHash - 1);
        Call call{strAction, Element(strBody, "NewExternalPort"), Element(strBody, "NewProtocol"),
                  Element(strBody, "NewLeaseDuration")};
        {
            // Recorded before the delay, so a test can act while the client still waits. The lock
            // is dropped before sleeping; otherwise Calls would block for the whole delay.
            LOCK(cs);
            vCalls.push_back(call);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(nReplyDelayMs));
        if (strAction == "GetExternalIPAddress") {
            Reply(hConn, 200, Envelope("<u:GetExternalIPAddressResponse xmlns:u=\"" + std::string(SERVICE_TYPE) +
                                       "\"><NewExternalIPAddress>" + EXTERNAL_ADDRESS +
                                       "</NewExternalIPAddress></u:GetExternalIPAddressResponse>"));
        } else if (strAction == "AddPortMapping" && fOnlyPermanent && call.lease != "0") {
            // A UPnP error travels as a SOAP fault with HTTP status 500. Only a lease other than 0
            // is refused, so the same request repeated with 0 succeeds.
            Reply(hConn, 500, Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                                       "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>725"
                                       "</errorCode><errorDescription>OnlyPermanentLeasesSupported"
                                       "</errorDescription></UPnPError></detail></s:Fault>"));
        } else {
            Reply(hConn, 200, Envelope("<u:" + strAction + "Response xmlns:u=\"" + std::string(SERVICE_TYPE) + "\"/>"));
        }
    }

    static std::string Envelope(const std::string& strInner)
    {
        return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
               strInner + "</s:Body></s:Envelope>";
    }

    static std::string Description()
    {
        // A client finds the service by walking down the nested devices: gateway, WAN device, WAN
        // connection device. The control URL is relative and so resolves to this same listener.
        return std::string("<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
                           "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
                           "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
                           "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1"
                           "</deviceType><serviceList><service><serviceType>") +
               SERVICE_TYPE +
               "</serviceType><serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
               "<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL>"
               "<SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList></device></deviceList></device>"
               "</deviceList></device></root>";
    }

    static void Reply(int hConn, int nStatus, const std::string& strBody)
    {
        const std::string strReply = "HTTP/1.1 " + std::to_string(nStatus) + (nStatus == 200 ? " OK" : " Error") +
                                     "\r\nContent-Type: text/xml\r\nContent-Length: " +
                                     std::to_string(strBody.size()) + "\r\nConnection: close\r\n\r\n" + strBody;
        // Without MSG_NOSIGNAL a client that has already gone, such as an interrupted one, would
        // raise SIGPIPE and end the test process.
        send(hConn, strReply.data(), strReply.size(), MSG_NOSIGNAL);
    }

    const bool fOnlyPermanent;
    const int nReplyDelayMs;
    int hListen = -1;
    int nPort = 0;
    std::atomic<bool> fStop{false};
    CMutex cs;
    std::vector<Call> vCalls GUARDED_BY(cs);
    std::thread thread;
};

class UrlGatewayFinder : public CUpnpGatewayFinder
{
public:
    explicit UrlGatewayFinder(const std::string& strUrlIn) : strUrl(strUrlIn) {}
    int FindGateway(UPNPUrls* pUrls, IGDdatas* pData, char* pszLanAddr, int nLanAddrLen) override
    {
        // miniupnpc returns 1 once the description was fetched and parsed; other results become 0,
        // no gateway.
        return UPNP_GetIGDFromUrl(strUrl.c_str(), pUrls, pData, pszLanAddr, nLanAddrLen) == 1 ? 1 : 0;
    }
    std::string strUrl;
};

// Gives each test a fixed clock, an empty list of local addresses and port 18444, the one the
// mapping calls are expected to name.
class PortMappingTest : public BasicTestingSetup
{
protected:
    std::vector<std::string> ExtraArgs() const override { return {"-port=18444"}; }
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        GetLocalAddresses().Clear();
        // Renewals follow this clock, so a test makes one due by setting it forward instead of
        // waiting.
        SetMockedTime(1700000000);
    }
    void TearDown() override
    {
        MapPort(false);
        SetUpnpGatewayFinder(nullptr);
        GetLocalAddresses().Clear();
        fDiscover = true;
        BasicTestingSetup::TearDown();
    }

    template <typename Pred>
    static bool WaitFor(Pred pred)
    {
        // Up to 1000 sleeps of 10 ms, about ten seconds of real time whatever the mocked clock
        // says. The call after the loop catches a change during the final sleep.
        for (int i = 0; i < 1000; i++) {
            if (pred())
                return true;
            boost::this_thread::sleep_for(boost::chrono::milliseconds(10));
        }
        return pred();
    }
};

// The gateway is slow: the test moves the clock while the first mapping's answer is still
// on its way, and the renewal is due a period after that mapping began.
TEST_F(PortMappingTest, MapsRenewsAndDeletesWithALease)
{
    FakeGateway gateway(false, 300);
    UrlGatewayFinder finder(gateway.DescriptionURL());
    SetUpnpGatewayFinder(&finder);
    fDiscover = true;
    MapPort(true);
    // True as soon as the gateway has read the request; its answer follows 300 ms later.
    ASSERT_TRUE(WaitFor([&] { return gateway.CountOf("AddPortMapping") == 1; }));
    EXPECT_TRUE(IsLocal(CService(CNetAddr(EXTERNAL_ADDRESS), 18444)));
    EXPECT_EQ(GetLocalScore(CService(CNetAddr(EXTERNAL_ADDRESS), 18444)), LOCAL_UPNP);
    // Twenty minutes on, the mapping is asked for again.
    SetMockedTime(1700000000 + UPNP_RENEW_SECONDS);
    ASSERT_TRUE(WaitFor([&] { return gateway.CountOf("AddPortMapping") == 2; }));
    MapPort(false);
    const std::vector<FakeGateway::Call> vCalls = gateway.Calls();
    // One address query, two mappings, one deletion: the renewal doesn't ask for the address
    // again. This is an assertion because the indexes below reach 3.
    ASSERT_EQ(vCalls.size(), 4u);
    EXPECT_EQ(vCalls[0].action, "GetExternalIPAddress");
    for (size_t i : {1, 2}) {
        EXPECT_EQ(vCalls[i].action, "AddPortMapping");
        EXPECT_EQ(vCalls[i].port, "18444");
        EXPECT_EQ(vCalls[i].protocol, "TCP");
        EXPECT_EQ(vCalls[i].lease, UPNP_LEASE_SECONDS);
    }
    EXPECT_EQ(vCalls[3].action, "DeletePortMapping");
    EXPECT_EQ(vCalls[3].port, "18444");
    EXPECT_EQ(vCalls[3].protocol, "TCP");
}

TEST_F(PortMappingTest, OnlyPermanentLeasesFallBackToZeroWithoutDiscovery)
{
    FakeGateway gateway(true);
    UrlGatewayFinder finder(gateway.DescriptionURL());
    SetUpnpGatewayFinder(&finder);
    fDiscover = false;
    MapPort(true);
    ASSERT_TRUE(WaitFor([&] { return gateway.CountOf("AddPortMapping") == 2; }));
    SetMockedTime(1700000000 + UPNP_RENEW_SECONDS);
    // Three in total, not four: the renewal begins with lease 0 instead of trying the refused
    // lease again.
    ASSERT_TRUE(WaitFor([&] { return gateway.CountOf("AddPortMapping") == 3; }));
    MapPort(false);
    std::vector<std::string> vLeases;
    for (const FakeGateway::Call& call : gateway.Calls()) {
        EXPECT_NE(call.action, "GetExternalIPAddress");
        if (call.action == "AddPortMapping")
            vLeases.push_back(call.lease);
    }
    // Refused once with a lease; from then on permanent, renewals included.
    EXPECT_EQ(vLeases, (std::vector<std::string>{UPNP_LEASE_SECONDS, "0", "0"}));
    // A permanent mapping does not expire by itself, so the deletion is what removes it.
    EXPECT_EQ(gateway.CountOf("DeletePortMapping"), 1u);
}

} // namespace
