#include "portmapping.h"

#include "clientversion.h"
#include "localaddresses.h"
#include "logging.h"
#include "namedthread.h"
#include "netbase.h"
#include "textformat.h"
#include "utiltime.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace {

class CSystemGatewayFinder : public CUpnpGatewayFinder
{
public:
    int FindGateway(UPNPUrls* pUrls, IGDdatas* pData, char* pszLanAddr, int nLanAddrLen) override
    {
        int nError = 0;
        UPNPDev* devlist = upnpDiscover(2000, nullptr, nullptr, 0, 0, 2, &nError);
        const int r = UPNP_GetValidIGD(devlist, pUrls, pData, pszLanAddr, nLanAddrLen);
        freeUPNPDevlist(devlist);
        // Results 2 and 3 filled the URLs without a usable gateway: freed here, as 0 needs nothing.
        if (r != 1 && r != 0)
            FreeUPNPUrls(pUrls);
        return r == 1 ? 1 : 0;
    }
};

CSystemGatewayFinder systemFinder;
// The installed finder. Guard: atomic. Owner: tests install theirs and put the system's back.
std::atomic<CUpnpGatewayFinder*> pGatewayFinder{nullptr};

// The running "upnp" thread, null when stopped. Guard: only MapPort touches it, on
// start-up's or shutdown's thread. Owner: MapPort.
std::unique_ptr<boost::thread> pUpnpThread;

// Sleeps (interruptibly) until the mockable clock reaches nEnd.
void WaitUntil(int64_t nEnd)
{
    while (GetTimeOrMock() < nEnd)
        SleepMillis(50);
}

} // namespace

CUpnpGatewayFinder& GetUpnpGatewayFinder()
{
    CUpnpGatewayFinder* p = pGatewayFinder.load();
    return p != nullptr ? *p : systemFinder;
}

void SetUpnpGatewayFinder(CUpnpGatewayFinder* pFinder)
{
    pGatewayFinder = pFinder;
}

void ThreadUpnpMapping()
{
    const std::string strPort = FormatToString("%u", (unsigned int)GetListenPort());
    UPNPUrls urls;
    IGDdatas data;
    std::memset(&urls, 0, sizeof(urls));
    std::memset(&data, 0, sizeof(data));
    char lanaddr[64] = "";

    if (GetUpnpGatewayFinder().FindGateway(&urls, &data, lanaddr, sizeof(lanaddr)) != 1) {
        LogFormatted("No valid UPnP IGDs found\n");
        return;
    }

    if (fDiscover) {
        char externalIPAddress[40] = "";
        const int r = UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, externalIPAddress);
        if (r != UPNPCOMMAND_SUCCESS) {
            LogFormatted("UPnP: GetExternalIPAddress() returned %d\n", r);
        } else if (externalIPAddress[0] != '\0') {
            LogFormatted("UPnP: ExternalIPAddress = %s\n", externalIPAddress);
            AddLocal(CNetAddr(externalIPAddress), LOCAL_UPNP);
        } else {
            LogFormatted("UPnP: GetExternalIPAddress failed.\n");
        }
    }

    const std::string strDesc = "ZELQuent " + GetClientBuildString();
    // A lease that lapses unless renewed, so that a mapping does not outlive a node that
    // died; a gateway that grants only permanent ones gets "0" from then on.
    std::string strLease = UPNP_LEASE_SECONDS;
    const auto AddMapping = [&] {
        return UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, strPort.c_str(), strPort.c_str(), lanaddr,
                                   strDesc.c_str(), "TCP", nullptr, strLease.c_str());
    };
    try {
        while (true) {
            // The next renewal is due a period after this one began, however long the
            // gateway takes to answer.
            const int64_t nRenewAt = GetTimeOrMock() + UPNP_RENEW_SECONDS;
            int r = AddMapping();
            if (r == UPNP_ONLY_PERMANENT_LEASES && strLease != UPNP_PERMANENT_LEASE) {
                LogFormatted("UPnP: the gateway grants only permanent leases; mapping without a lease\n");
                strLease = UPNP_PERMANENT_LEASE;
                r = AddMapping();
            }
            if (r != UPNPCOMMAND_SUCCESS)
                LogFormatted("AddPortMapping(%s, %s, %s) failed with code %d (%s)\n", strPort, strPort, lanaddr, r,
                             strupnperror(r));
            else
                LogFormatted("UPnP Port Mapping successful.\n");
            WaitUntil(nRenewAt);
        }
    } catch (const boost::thread_interrupted&) {
        const int r = UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, strPort.c_str(), "TCP", nullptr);
        LogFormatted("UPNP_DeletePortMapping() returned : %d\n", r);
        FreeUPNPUrls(&urls);
        throw;
    }
}

void MapPort(bool fUseUPnP)
{
    if (pUpnpThread) {
        pUpnpThread->interrupt();
        pUpnpThread->join();
        pUpnpThread.reset();
    }
    if (fUseUPnP)
        pUpnpThread = std::make_unique<boost::thread>([] { RunNamedThread("upnp", &ThreadUpnpMapping); });
}
