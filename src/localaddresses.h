#ifndef ZELQUENT_LOCALADDRESSES_H
#define ZELQUENT_LOCALADDRESSES_H

// The node's own addresses as others may reach it, each with a score of how much the node
// trusts it, and the networks it does not use at all (limited networks).

#include "netbase.h"
#include "protocol.h"
#include "sync.h"

#include <atomic>
#include <cstdint>
#include <map>

/**
 * Settings of the node's own reachability. Owner: start-up sets them from -listen,
 * -discover and the service options before the network threads run; tests between
 * cases. Atomic, as every thread reads them.
 */
/** The node accepts inbound connections and offers itself to peers; when off no local
 *  address is ever offered. */
extern std::atomic<bool> fListen;
/** The node may learn its own addresses and take a peer's view of them. */
extern std::atomic<bool> fDiscover;
/** The service flags the node announces for itself. */
extern std::atomic<uint64_t> nLocalServices;

/** Where a local address came from; larger is stronger. */
enum {
    LOCAL_NONE = 0,      // not a local address
    LOCAL_INTERFACE = 1, // an interface's address, found at start-up
    LOCAL_BIND = 2,      // an address we bound a listening socket to
    LOCAL_UPNP = 3,      // the UPnP gateway's external address
    LOCAL_MANUAL = 4,    // -externalip, or our onion service
};

struct LocalAddressInfo {
    int nScore;
    int nPort;
};

/** -port, or the active network's default port, cut to 16 bits. */
unsigned short GetListenPort();

/**
 * The local-address table and the limited networks, under one lock that no function
 * holds while calling another. Tests build their own; the node uses the process-wide one
 * through the free functions below.
 */
class CLocalAddresses
{
public:
    /** Records a routable address of a network that is not limited (scores below
     *  LOCAL_MANUAL only with discovery on); an equal or stronger origin gains one point
     *  over its score and sets the port, a weaker one changes nothing. */
    bool AddLocal(const CService& addr, int nScore);
    /** Logs and erases the address's entry (port ignored); always true. */
    bool RemoveLocal(const CService& addr);
    /** A peer saw us at the address: one point more, when it is ours. */
    bool SeenLocal(const CService& addr);
    /** The address's score, LOCAL_NONE when it is not ours. */
    int GetLocalScore(const CService& addr) const;
    /** The best entry for the peer (null allowed): highest reach score, then highest
     *  score, then lowest address. False, out untouched, with listening off or none. */
    bool GetLocal(CService& addr, const CNetAddr* paddrPeer) const;
    /** Whether the address (port ignored) is ours. */
    bool IsLocal(const CService& addr) const;
    /** Marks a network as unused; NET_UNROUTABLE is never marked. */
    void SetLimited(Network net, bool fLimited = true);
    bool IsLimited(Network net) const;
    /** Both tables back to empty. */
    void Clear();
    /** A copy of the table, for the status commands. */
    std::map<CNetAddr, LocalAddressInfo> GetAll() const;

private:
    // A leaf (doc/lockorder.md).
    mutable CCriticalSection cs_mapLocalAddresses;
    std::map<CNetAddr, LocalAddressInfo> mapLocalAddresses GUARDED_BY(cs_mapLocalAddresses);
    bool vfLimitedNetworks[NET_MAX] GUARDED_BY(cs_mapLocalAddresses) = {};
};

/**
 * The node's table. Owner: start-up records the interface, bound and manual addresses
 * and the limited networks; UPnP, the Tor controller and message handling add and vote
 * while the node runs.
 */
CLocalAddresses& GetLocalAddresses();

bool AddLocal(const CService& addr, int nScore = LOCAL_NONE);
/** The address with the listening port. */
bool AddLocal(const CNetAddr& addr, int nScore = LOCAL_NONE);
bool RemoveLocal(const CService& addr);
bool SeenLocal(const CService& addr);
int GetLocalScore(const CService& addr);
bool GetLocal(CService& addr, const CNetAddr* paddrPeer = nullptr);
bool IsLocal(const CService& addr);
void SetLimited(Network net, bool fLimited = true);
bool IsLimited(Network net);
bool IsLimited(const CNetAddr& addr);
bool IsReachable(Network net);
bool IsReachable(const CNetAddr& addr);

/**
 * The record we announce to the peer: our best address for it with its port (services
 * 1), or "0.0.0.0" with the listening port when none suits; then our services and the
 * adjusted time.
 */
CAddress GetLocalAddress(const CNetAddr* paddrPeer);

#endif // ZELQUENT_LOCALADDRESSES_H
