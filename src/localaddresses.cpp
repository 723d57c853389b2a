/*
 * Keeps one table of the node's own addresses, each with a score and a port, and a flag per
 * network that is not used. AddLocal puts an address in once it passes the routable, discovery and
 * limited-network checks, SeenLocal raises its score, and GetLocal picks the entry that suits a
 * given peer. The free functions forward to one process-wide table, and GetLocalAddress turns
 * GetLocal's choice into the record sent to a peer. The checks in AddLocal come before the table
 * lock is taken, because IsLimited takes that same lock itself.
 */
#include "localaddresses.h"

#include "chainparams.h"
#include "logging.h"
#include "networkclock.h"
#include "util.h"

std::atomic<bool> fListen{true};
std::atomic<bool> fDiscover{true};
std::atomic<uint64_t> nLocalServices{NODE_NETWORK};

unsigned short GetListenPort()
{
    // The mask keeps the low 16 bits, so -port=70000 gives 70000 - 65536 = 4464 and is not
    // refused.
    return static_cast<unsigned short>(GetArgInt64("-port", Params().DefaultPort()) & 0xFFFF);
}

bool CLocalAddresses::AddLocal(const CService& addr, int nScore)
{
    if (!addr.IsRoutable())
        return false;
    // With discovery off only scores of LOCAL_MANUAL (4) and above get in, so an address set by
    // hand still counts.
    if (!fDiscover && nScore < LOCAL_MANUAL)
        return false;
    if (IsLimited(addr.GetNetwork()))
        return false;

    LogFormatted("AddLocal(%s,%i)\n", addr.ToString(), nScore);

    LOCK(cs_mapLocalAddresses);
    const auto it = mapLocalAddresses.find(addr);
    if (it == mapLocalAddresses.end()) {
        mapLocalAddresses[addr] = LocalAddressInfo{nScore, addr.GetPort()};
    } else if (nScore >= it->second.nScore) {
        // The extra point makes repeated reports add up: an entry at 1 reported again with 1 goes
        // to 2, and a further report with 1 then leaves score and port alone. True is returned in
        // that case too, so true does not mean that the table changed.
        it->second.nScore = nScore + 1;
        it->second.nPort = addr.GetPort();
    }
    return true;
}

bool CLocalAddresses::RemoveLocal(const CService& addr)
{
    LOCK(cs_mapLocalAddresses);
    LogFormatted("RemoveLocal(%s)\n", addr.ToString());
    mapLocalAddresses.erase(addr);
    return true;
}

bool CLocalAddresses::SeenLocal(const CService& addr)
{
    LOCK(cs_mapLocalAddresses);
    const auto it = mapLocalAddresses.find(addr);
    if (it == mapLocalAddresses.end())
        return false;
    // The vote also shields the entry's port, since AddLocal changes it only for a score at least
    // as high as the stored one.
    it->second.nScore++;
    return true;
}

int CLocalAddresses::GetLocalScore(const CService& addr) const
{
    LOCK(cs_mapLocalAddresses);
    const auto it = mapLocalAddresses.find(addr);
    // An entry can itself be stored with score 0, so LOCAL_NONE alone does not prove absence;
    // IsLocal does.
    return it == mapLocalAddresses.end() ? LOCAL_NONE : it->second.nScore;
}

bool CLocalAddresses::GetLocal(CService& addr, const CNetAddr* paddrPeer) const
{
    if (!fListen)
        return false;
    // Starting both below zero lets an entry with score 0 win, and leaves -1 as the sign of an
    // empty table for the return value.
    int nBestScore = -1;
    int nBestReachability = -1;
    LOCK(cs_mapLocalAddresses);
    for (const auto& entry : mapLocalAddresses) {
        const int nScore = entry.second.nScore;
        const int nReachability = entry.first.GetReachScore(paddrPeer);
        // Reach outranks score: reach 3 with score 1 beats reach 2 with score 9. Both comparisons
        // are strict, so on a full tie the entry met first in map order stays.
        if (nReachability > nBestReachability || (nReachability == nBestReachability && nScore > nBestScore)) {
            addr = CService(entry.first, static_cast<unsigned short>(entry.second.nPort));
            nBestReachability = nReachability;
            nBestScore = nScore;
        }
    }
    return nBestScore >= 0;
}

bool CLocalAddresses::IsLocal(const CService& addr) const
{
    LOCK(cs_mapLocalAddresses);
    return mapLocalAddresses.count(addr) > 0;
}

void CLocalAddresses::SetLimited(Network net, bool fLimited)
{
    // The range check must come before the array is indexed.
    if (net == NET_UNROUTABLE || net < 0 || net >= NET_MAX)
        return;
    LOCK(cs_mapLocalAddresses);
    vfLimitedNetworks[net] = fLimited;
}

bool CLocalAddresses::IsLimited(Network net) const
{
    // A value outside the table counts as not limited, so IsReachable answers true for it.
    if (net < 0 || net >= NET_MAX)
        return false;
    LOCK(cs_mapLocalAddresses);
    return vfLimitedNetworks[net];
}

void CLocalAddresses::Clear()
{
    LOCK(cs_mapLocalAddresses);
    mapLocalAddresses.clear();
    for (bool& fLimited : vfLimitedNetworks)
        fLimited = false;
}

std::map<CNetAddr, LocalAddressInfo> CLocalAddresses::GetAll() const
{
    LOCK(cs_mapLocalAddresses);
    return mapLocalAddresses;
}

CLocalAddresses& GetLocalAddresses()
{
    // Built on the first call, and the language makes that first construction safe against several
    // threads calling at once.
    static CLocalAddresses localAddresses;
    return localAddresses;
}

bool AddLocal(const CService& addr, int nScore) { return GetLocalAddresses().AddLocal(addr, nScore); }
bool AddLocal(const CNetAddr& addr, int nScore) { return AddLocal(CService(addr, GetListenPort()), nScore); }
bool RemoveLocal(const CService& addr) { return GetLocalAddresses().RemoveLocal(addr); }
bool SeenLocal(const CService& addr) { return GetLocalAddresses().SeenLocal(addr); }
int GetLocalScore(const CService& addr) { return GetLocalAddresses().GetLocalScore(addr); }
bool GetLocal(CService& addr, const CNetAddr* paddrPeer) { return GetLocalAddresses().GetLocal(addr, paddrPeer); }
bool IsLocal(const CService& addr) { return GetLocalAddresses().IsLocal(addr); }
void SetLimited(Network net, bool fLimited) { GetLocalAddresses().SetLimited(net, fLimited); }
bool IsLimited(Network net) { return GetLocalAddresses().IsLimited(net); }
bool IsLimited(const CNetAddr& addr) { return IsLimited(addr.GetNetwork()); }
bool IsReachable(Network net) { return !IsLimited(net); }
bool IsReachable(const CNetAddr& addr) { return IsReachable(addr.GetNetwork()); }

CAddress GetLocalAddress(const CNetAddr* paddrPeer)
{
    CService addrNone;
    LookupNumeric("0.0.0.0", addrNone, GetListenPort());
    CAddress ret(addrNone, 0);
    CService addr;
    if (GetLocal(addr, paddrPeer))
        ret = CAddress(addr, NODE_NETWORK);
    ret.nServices = nLocalServices;
    ret.nTime = static_cast<uint32_t>(GetAdjustedTime());
    return ret;
}
