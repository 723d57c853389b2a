#include "banlist.h"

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

void CBanList::Insert(const CSubNet& subnet, const CBanEntry& entry)
{
    const auto it = mapBanned.find(subnet);
    if (it != mapBanned.end())
        Erase(it);
    mapBanned.emplace(subnet, entry);
    if (!subnet.IsSingleAddress())
        setRangeBans.insert(subnet);
    if (entry.banReason == BanReasonNodeMisbehaving) {
        setAutomaticByEnd.emplace(entry.nBanUntil, subnet);
        while (setAutomaticByEnd.size() > MAX_AUTOMATIC_BANS)
            Erase(mapBanned.find(setAutomaticByEnd.begin()->second));
    }
}

void CBanList::Erase(banmap_t::iterator it)
{
    setRangeBans.erase(it->first);
    setAutomaticByEnd.erase(std::make_pair(it->second.nBanUntil, it->first));
    mapBanned.erase(it);
}

bool CBanList::Ban(const CSubNet& subnet, const CBanEntry& entry)
{
    LOCK(cs_banned);
    const auto it = mapBanned.find(subnet);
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
    for (const CSubNet& subnet : setRangeBans) {
        if (subnet.Match(addr) && nNow < mapBanned.find(subnet)->second.nBanUntil)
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
    setAutomaticByEnd.clear();
    for (const auto& entry : banMap)
        Insert(entry.first, entry.second);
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
        if (it->second.nBanUntil < nNow) {
            vRemoved.push_back(it->first);
            Erase(it++);
            fDirty = true;
        } else {
            ++it;
        }
    }
    return vRemoved;
}

size_t CBanList::size() const
{
    LOCK(cs_banned);
    return mapBanned.size();
}
