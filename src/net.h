#ifndef ZELQUENT_NET_H
#define ZELQUENT_NET_H

// The peer object of the P2P layer. So far it holds the process-wide ban list and the
// whitelisted ranges as its static members; LATER(p2p): the peer itself (socket,
// framing, queues) joins this class.

#include "banlist.h"
#include "netbase.h"

#include <cstdint>
#include <vector>

/** -bantime's default: how long a misbehaving peer stays banned, in seconds. */
static const int64_t DEFAULT_MISBEHAVING_BANTIME = 60 * 60 * 24;

class CNode
{
public:
    /**
     * Bans the subnet until now + nBanTimeOffset, or until nBanTimeOffset itself when
     * fSinceUnixEpoch; an offset of 0 or less means -bantime from now. The end saturates
     * at the largest time. A longer ban in force is kept (and nothing is notified);
     * otherwise the list-changed signal fires, and an operator's ban is written at once.
     */
    static void Ban(const CSubNet& subnet, const BanReason& reason, int64_t nBanTimeOffset = 0,
                    bool fSinceUnixEpoch = false);
    static void Ban(const CNetAddr& addr, const BanReason& reason, int64_t nBanTimeOffset = 0,
                    bool fSinceUnixEpoch = false);
    /** False when the subnet was not banned; else notifies and writes the file. */
    static bool Unban(const CSubNet& subnet);
    static bool Unban(const CNetAddr& addr);
    /** A ban in force matches the address. */
    static bool IsBanned(const CNetAddr& addr);
    /** Exactly this subnet has a ban in force. */
    static bool IsBanned(const CSubNet& subnet);
    /** Empties the list, writes the file, then notifies. */
    static void ClearBanned();
    static void GetBanned(banmap_t& banMap);
    static void SetBanned(const banmap_t& banMap);
    static void SetBannedSetDirty(bool fDirty = true);
    static bool BannedSetIsDirty();
    /** Removes the bans that ended before now, logging each; notifies once if any went. */
    static void SweepBanned();

    /** Adds a -whitelist range; peers from it are accepted even when banned. */
    static void AddWhitelistedRange(const CSubNet& subnet);
    static bool IsWhitelistedRange(const CNetAddr& addr);
    /** Empties the whitelisted ranges (tests between cases; the node never shrinks them). */
    static void ClearWhitelistedRanges();
};

/** Sweeps expired bans, then writes banlist.dat when the list differs from it. */
void DumpBanlist();

#endif // ZELQUENT_NET_H
