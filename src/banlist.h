#ifndef ZELQUENT_BANLIST_H
#define ZELQUENT_BANLIST_H

#include "netbase.h"
#include "serialize.h"
#include "sync.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

/** Why a subnet is banned; stored as one byte. */
enum BanReason {
    BanReasonUnspecified = 0,
    BanReasonNodeMisbehaving = 1,
    BanReasonManuallyAdded = 2,
};

/**
 * One ban. Record (25 bytes, after its 33-byte CSubNet key in banlist.dat): int32
 * nVersion (1), int64 nCreateTime, int64 nBanUntil, uint8 banReason.
 */
class CBanEntry
{
public:
    static const int CURRENT_VERSION = 1;

    int32_t nVersion = CURRENT_VERSION;
    /** When the ban was made, seconds since 1970. */
    int64_t nCreateTime = 0;
    /** The ban holds while the clock is below this. */
    int64_t nBanUntil = 0;
    uint8_t banReason = BanReasonUnspecified;

    CBanEntry() = default;
    CBanEntry(int64_t nCreateTimeIn, int64_t nBanUntilIn, BanReason reason)
        : nCreateTime(nCreateTimeIn), nBanUntil(nBanUntilIn), banReason(static_cast<uint8_t>(reason))
    {
    }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nVersion, nCreateTime, nBanUntil, banReason);
    }

    /** "unknown", "node misbehaving" or "manually added"; any other value is "unknown". */
    std::string BanReasonToString() const;
};

/** The bans by subnet, in CSubNet order (network, then netmask). */
typedef std::map<CSubNet, CBanEntry> banmap_t;

/** Automatic (misbehaviour) bans kept at most; the soonest-ending gives way to a new one. */
static const size_t MAX_AUTOMATIC_BANS = 10000;

/**
 * A ban map with its dirty flag under one lock (a leaf: nothing is called under it).
 * Single-address bans are found by one lookup, so IsBanned scans only the range bans;
 * automatic bans are indexed by their end, which bounds their number.
 */
class CBanList
{
public:
    /**
     * Stores the entry unless the subnet already has a ban ending at or after it (a ban is
     * never shortened); true when stored, which makes the map dirty.
     */
    bool Ban(const CSubNet& subnet, const CBanEntry& entry);
    /** Erases the subnet's entry; false when there was none. */
    bool Unban(const CSubNet& subnet);
    /** Whether a ban in force at nNow matches the address (expired entries do not count). */
    bool IsBanned(const CNetAddr& addr, int64_t nNow) const;
    /** Whether exactly this subnet has a ban in force at nNow. */
    bool IsBanned(const CSubNet& subnet, int64_t nNow) const;
    /** Empties the map; it is then dirty. */
    void Clear();
    void GetBanned(banmap_t& banMap) const;
    /** A copy for writing the file, clearing the dirty flag in the same step: a change
     *  made while the copy is written dirties the map again. */
    void GetBannedForWrite(banmap_t& banMap);
    /** Replaces the map; it is then dirty. */
    void SetBanned(const banmap_t& banMap);
    void SetDirty(bool fDirty);
    bool IsDirty() const;
    /** Erases every entry that ended before nNow; returns their subnets in map order. */
    std::vector<CSubNet> SweepBanned(int64_t nNow);
    size_t size() const;

private:
    // A leaf (doc/lockorder.md).
    mutable CCriticalSection cs_banned;
    banmap_t mapBanned GUARDED_BY(cs_banned);
    /** The keys of mapBanned that are not single addresses: what IsBanned must scan. */
    std::set<CSubNet> setRangeBans GUARDED_BY(cs_banned);
    /** The valid ones among them as masks over the 16 address bytes, with their ends,
     *  rebuilt whenever a range ban changes (rare), so the scan compares words. */
    struct RangeBan {
        uint64_t pNetwork[2];
        uint64_t pMask[2];
        int64_t nBanUntil;
    };
    std::vector<RangeBan> vRangeBans GUARDED_BY(cs_banned);
    /** (end, subnet) of every automatic ban. */
    std::set<std::pair<int64_t, CSubNet>> setAutomaticByEnd GUARDED_BY(cs_banned);
    bool fDirty GUARDED_BY(cs_banned) = false;

    /** fRebuild false leaves vRangeBans for the caller to rebuild once, after many changes. */
    void Insert(const CSubNet& subnet, const CBanEntry& entry, bool fRebuild = true) EXCLUSIVE_LOCKS_REQUIRED(cs_banned);
    void Erase(banmap_t::iterator it, bool fRebuild = true) EXCLUSIVE_LOCKS_REQUIRED(cs_banned);
    void RebuildRangeBans() EXCLUSIVE_LOCKS_REQUIRED(cs_banned);
};

#endif // ZELQUENT_BANLIST_H
