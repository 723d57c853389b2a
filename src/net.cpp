#include "net.h"

#include "banlistfile.h"
#include "logging.h"
#include "nodelist.h"
#include "saturatingmath.h"
#include "sync.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"

namespace {

// The process-wide ban list, under its own lock (a leaf). Owner: start-up loads it from
// banlist.dat (SetBanned), message handling and RPC ban and unban, DumpBanlist saves it.
CBanList banList;

// The -whitelist ranges, in the order added. Owner: start-up fills them; they never
// shrink while the node runs (tests empty them between cases). A leaf (doc/lockorder.md).
CCriticalSection cs_vWhitelistedRanges;
std::vector<CSubNet> vWhitelistedRanges GUARDED_BY(cs_vWhitelistedRanges);

} // namespace

void CNode::Ban(const CSubNet& subnet, const BanReason& reason, int64_t nBanTimeOffset, bool fSinceUnixEpoch)
{
    const int64_t nNow = GetTimeOrMock();
    if (nBanTimeOffset <= 0) {
        nBanTimeOffset = GetArgInt64("-bantime", DEFAULT_MISBEHAVING_BANTIME);
        fSinceUnixEpoch = false;
    }
    // An offset near 2^63 (from -bantime or RPC) must end far in the future, not wrap.
    const int64_t nBanUntil = fSinceUnixEpoch ? nBanTimeOffset : SaturatingAddInt64(nNow, nBanTimeOffset);
    if (!banList.Ban(subnet, CBanEntry(nNow, nBanUntil, reason)))
        return;
    uiSignals.BanListChanged();
    {
        // Taken only after the ban list's lock is released.
        LOCK(cs_vNodes);
        for (CNode* pnode : vNodes) {
            if (subnet.Match(pnode->addr))
                pnode->fDisconnect = true;
        }
    }
    if (reason == BanReasonManuallyAdded)
        DumpBanlist();
}

void CNode::Ban(const CNetAddr& addr, const BanReason& reason, int64_t nBanTimeOffset, bool fSinceUnixEpoch)
{
    Ban(CSubNet(addr), reason, nBanTimeOffset, fSinceUnixEpoch);
}

bool CNode::Unban(const CSubNet& subnet)
{
    if (!banList.Unban(subnet))
        return false;
    uiSignals.BanListChanged();
    DumpBanlist();
    return true;
}

bool CNode::Unban(const CNetAddr& addr) { return Unban(CSubNet(addr)); }

bool CNode::IsBanned(const CNetAddr& addr) { return banList.IsBanned(addr, GetTimeOrMock()); }

bool CNode::IsBanned(const CSubNet& subnet) { return banList.IsBanned(subnet, GetTimeOrMock()); }

void CNode::ClearBanned()
{
    banList.Clear();
    DumpBanlist();
    uiSignals.BanListChanged();
}

void CNode::GetBanned(banmap_t& banMap) { banList.GetBanned(banMap); }

void CNode::SetBanned(const banmap_t& banMap) { banList.SetBanned(banMap); }

void CNode::SetBannedSetDirty(bool fDirty) { banList.SetDirty(fDirty); }

bool CNode::BannedSetIsDirty() { return banList.IsDirty(); }

void CNode::SweepBanned()
{
    const std::vector<CSubNet> vRemoved = banList.SweepBanned(GetTimeOrMock());
    for (const CSubNet& subnet : vRemoved)
        LogIfCategory("net", "%s: Removed banned node ip/subnet from banlist.dat: %s\n", "SweepBanned", subnet.ToString());
    if (!vRemoved.empty())
        uiSignals.BanListChanged();
}

void CNode::AddWhitelistedRange(const CSubNet& subnet)
{
    LOCK(cs_vWhitelistedRanges);
    vWhitelistedRanges.push_back(subnet);
}

bool CNode::IsWhitelistedRange(const CNetAddr& addr)
{
    LOCK(cs_vWhitelistedRanges);
    for (const CSubNet& subnet : vWhitelistedRanges) {
        if (subnet.Match(addr))
            return true;
    }
    return false;
}

void CNode::ClearWhitelistedRanges()
{
    LOCK(cs_vWhitelistedRanges);
    vWhitelistedRanges.clear();
}

void DumpBanlist()
{
    CNode::SweepBanned();
    if (!CNode::BannedSetIsDirty())
        return;
    const int64_t nStart = GetTimeMilliseconds();
    banmap_t banMap;
    banList.GetBannedForWrite(banMap);
    if (!CBanListFile().Write(banMap))
        banList.SetDirty(true); // the next call tries again
    LogIfCategory("net", "Flushed %d banned node ips/subnets to banlist.dat  %dms\n", banMap.size(),
                  GetTimeMilliseconds() - nStart);
}
