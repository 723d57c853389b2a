#ifndef ZELQUENT_PORTMAPPING_H
#define ZELQUENT_PORTMAPPING_H

// UPnP port mapping: the "upnp" thread asks the local network's internet gateway to
// forward the listening TCP port to this host, renews the lease and, with discovery on,
// records the gateway's external address as one of ours.

#include <cstdint>

struct UPNPUrls;
struct IGDdatas;

/** -upnp's default. */
static const bool DEFAULT_UPNP = false;
/** The lease asked for, and how often the mapping is renewed, in seconds. */
static const char* const UPNP_LEASE_SECONDS = "3600";
static const char* const UPNP_PERMANENT_LEASE = "0";
static const int64_t UPNP_RENEW_SECONDS = 20 * 60;
/** The gateway's answer when it only grants permanent leases. */
static const int UPNP_ONLY_PERMANENT_LEASES = 725;

/**
 * How the gateway is found. The system's sends the one multicast discovery and takes
 * the first connected gateway; tests install one that reads a fake gateway's description
 * URL on loopback. The installed finder is a process-wide pointer (atomic; the object
 * must outlive its installation).
 */
class CUpnpGatewayFinder
{
public:
    virtual ~CUpnpGatewayFinder() = default;
    /** UPNP_GetValidIGD's result: 1 for a connected gateway, whose URLs, data and this
     *  host's LAN address are then filled; 0 for none (nothing to free). */
    virtual int FindGateway(UPNPUrls* pUrls, IGDdatas* pData, char* pszLanAddr, int nLanAddrLen) = 0;
};

/** The installed finder; null reinstalls the system's. */
CUpnpGatewayFinder& GetUpnpGatewayFinder();
void SetUpnpGatewayFinder(CUpnpGatewayFinder* pFinder);

/** Starts the "upnp" thread (ending a running one first) when fUseUPnP; otherwise ends
 *  a running one, which deletes its mapping. Start-up's and shutdown's thread only. */
void MapPort(bool fUseUPnP);

/** The "upnp" thread's body; ends when no gateway is found, re-raises an interruption
 *  after deleting the mapping. Waits by the mockable clock, so tests can move it on. */
void ThreadUpnpMapping();

#endif // ZELQUENT_PORTMAPPING_H
