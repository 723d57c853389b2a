/*
 * Keeps the bans in mapBanned together with three structures derived from it: setRangeBans,
 * vRangeBans and setAutomaticByEnd. Insert and Erase change the map and both sets as one step, so
 * Ban, Unban, SetBanned and SweepBanned go through them. IsBanned on an address tries the
 * single-address entry first, then scans vRangeBans, a flattened copy that is current only once
 * RebuildRangeBans has followed the last range change. The public methods take cs_banned; the
 * private ones expect it to be held.
 */
#include "banlist.h"

#include "clientversion.h"
#include "streams.h"

#include <cstring>

namespace {

// The 16 address bytes as two words in memory order.
void AddressWords(const unsigned char* pch, uint64_t* pWords)
{
    // Host byte order does not matter: the words only meet AND and equality, which give the same
    // answer on either endianness.
    std::memcpy(pWords, pch, 16);
}

} // namespace

std::string CBanEntry::BanReasonToString() const
{
    switch (banReason) {
    case BanReasonNodeMisbehaving:
        return "node misbehaving";
    case BanReasonManuallyAdded:
        return "manually added";
    default:
        return "unknown";
    }
}

void CBanList::Insert(const CSubNet& subnet, const CBanEntry& entry, bool fRebuild)
{
    // An old entry has to leave through Erase, because its pair in setAutomaticByEnd can be found
    // only with the old end.
    const auto it = mapBanned.find(subnet);
    if (it != mapBanned.end())
        Erase(it, false);
    mapBanned.emplace(subnet, entry);
    if (!subnet.IsSingleAddress()) {
        setRangeBans.insert(subnet);
        if (fRebuild)
            RebuildRangeBans();
    }
    if (entry.banReason == BanReasonNodeMisbehaving) {
        setAutomaticByEnd.emplace(entry.nBanUntil, subnet);
        // The new ban can itself be the soonest to end, and is then the one dropped.
        while (setAutomaticByEnd.size() > MAX_AUTOMATIC_BANS)
            Erase(mapBanned.find(setAutomaticByEnd.begin()->second));
    }
}

void CBanList::Erase(banmap_t::iterator it, bool fRebuild)
{
    // Both sets are cleaned through the iterator before mapBanned.erase invalidates it. For a ban
    // that is not automatic the pair is absent and its erase does nothing.
    const bool fRange = setRangeBans.erase(it->first) > 0;
    setAutomaticByEnd.erase(std::make_pair(it->second.nBanUntil, it->first));
    mapBanned.erase(it);
    if (fRange && fRebuild)
        RebuildRangeBans();
}

void CBanList::RebuildRangeBans()
{
    vRangeBans.clear();
    for (const CSubNet& subnet : setRangeBans) {
        if (!subnet.IsValid())
            continue; // matches nothing
        // The saved form is the network's 16 bytes, then the netmask's.
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        ss << subnet;
        RangeBan range;
        AddressWords(reinterpret_cast<const unsigned char*>(ss.data()), range.pNetwork);
        AddressWords(reinterpret_cast<const unsigned char*>(ss.data()) + 16, range.pMask);
        range.nBanUntil = mapBanned.find(subnet)->second.nBanUntil;
        vRangeBans.push_back(range);
    }
}

bool CBanList::Ban(const CSubNet& subnet, const CBanEntry& entry)
{
    LOCK(cs_banned);
    const auto it = mapBanned.find(subnet);
    // Compares the ends, not the clock: against a ban until 200, a new one until 200 is refused
    // and one until 201 replaces it, reason included.
    if (it != mapBanned.end() && it->second.nBanUntil >= entry.nBanUntil)
        return false;
    Insert(subnet, entry);
    fDirty = true;
    return true;
}

bool CBanList::Unban(const CSubNet& subnet)
{
    LOCK(cs_banned);
    const auto it = mapBanned.find(subnet);
    if (it == mapBanned.end())
        return false;
    Erase(it);
    fDirty = true;
    return true;
}

bool CBanList::IsBanned(const CNetAddr& addr, int64_t nNow) const
{
    if (!addr.IsValid())
        return false; // matches no subnet
    LOCK(cs_banned);
    const auto it = mapBanned.find(CSubNet(addr));
    if (it != mapBanned.end() && nNow < it->second.nBanUntil && it->first.Match(addr))
        return true;
    struct in6_addr ip;
    addr.GetIn6Addr(&ip);
    uint64_t pAddr[2];
    AddressWords(reinterpret_cast<const unsigned char*>(&ip), pAddr);
    for (const RangeBan& range : vRangeBans) {
        if ((pAddr[0] & range.pMask[0]) == range.pNetwork[0] && (pAddr[1] & range.pMask[1]) == range.pNetwork[1] &&
            nNow < range.nBanUntil)
            return true;
    }
    return false;
}

bool CBanList::IsBanned(const CSubNet& subnet, int64_t nNow) const
{
    LOCK(cs_banned);
    const auto it = mapBanned.find(subnet);
    return it != mapBanned.end() && nNow < it->second.nBanUntil;
}

void CBanList::Clear()
{
    LOCK(cs_banned);
    mapBanned.clear();
    setRangeBans.clear();
    vRangeBans.clear();
    setAutomaticByEnd.clear();
    fDirty = true;
}

void CBanList::GetBanned(banmap_t& banMap) const
{
    LOCK(cs_banned);
    banMap = mapBanned;
}

void CBanList::GetBannedForWrite(banmap_t& banMap)
{
    LOCK(cs_banned);
    banMap = mapBanned;
    fDirty = false;
}

void CBanList::SetBanned(const banmap_t& banMap)
{
    LOCK(cs_banned);
    mapBanned.clear();
    setRangeBans.clear();
    vRangeBans.clear();
    setAutomaticByEnd.clear();
    for (const auto& entry : banMap)
        Insert(entry.first, entry.second, false);
    // Once after the loop, since a rebuild for each entry would cost quadratic time in the range
    // bans.
    RebuildRangeBans();
    fDirty = true;
}

void CBanList::SetDirty(bool fDirtyIn)
{
    LOCK(cs_banned);
    fDirty = fDirtyIn;
}

bool CBanList::IsDirty() const
{
    LOCK(cs_banned);
    return fDirty;
}

std::vector<CSubNet> CBanList::SweepBanned(int64_t nNow)
{
    LOCK(cs_banned);
    std::vector<CSubNet> vRemoved;
    for (auto it = mapBanned.begin(); it != mapBanned.end();) {
        // A ban ending at 100 no longer holds at 100, but is swept only from 101 on.
        if (it->second.nBanUntil < nNow) {
            vRemoved.push_back(it->first);
            // The iterator moves on before Erase removes the node it pointed to.
            Erase(it++, false);
            fDirty = true;
        } else {
            ++it;
        }
    }
    if (!vRemoved.empty())
        RebuildRangeBans();
    return vRemoved;
}

size_t CBanList::size() const
{
    LOCK(cs_banned);
    return mapBanned.size();
}
