#ifndef ZELQUENT_MASTERNODE_MASTERNODE_H
#define ZELQUENT_MASTERNODE_MASTERNODE_H

// One entry of the masternode list: a masternode identified by its collateral input, with
// its address, collateral key (signs broadcasts), operating key (signs pings), the
// broadcast's signature and time, its last ping and a state derived from them.
//
// Cache encoding (inside mncache.dat): vin, addr, pubKeyCollateralAddress,
// pubKeyMasternode, vchSig, sigTime (int64), nProtocolVersion (int32), nState (int32),
// lastPing, nCachedAge, nCachedAgeHeight (int32 each), fSkipCollateralTest,
// fFreeTxAllowed (1 byte each, non-zero reads true), nLastMxq (int64), nScanErrors,
// nLastScanErrorHeight (int32 each). nLastCheckTime and the legacy times are memory only.

#include "chainlocks.h"
#include "masternode/masternodeping.h"
#include "netbase.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/script.h"
#include "serialize.h"
#include "sync.h"
#include "uint256.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class CMasternode
{
public:
    enum State {
        MASTERNODE_PRE_ENABLED = 0,
        MASTERNODE_ENABLED = 1,
        MASTERNODE_EXPIRED = 2,
        MASTERNODE_OUTPOINT_SPENT = 3,
        MASTERNODE_REMOVE = 4,
        MASTERNODE_WATCHDOG_EXPIRED = 5,
        MASTERNODE_POSE_BAN = 6,
        MASTERNODE_VIN_SPENT = 7,
        MASTERNODE_POS_ERROR = 8,
    };

    /** Seconds a last ping may be old before the entry expires, and is removed. */
    static const int64_t EXPIRATION_SECONDS = 7200;
    static const int64_t REMOVAL_SECONDS = 7800;
    /** A ping less than this newer than the broadcast leaves the entry PRE_ENABLED. */
    static const int64_t MIN_PING_AFTER_BROADCAST_SECONDS = 600;
    /** An unforced state check runs in full at most once per this many seconds. */
    static const int64_t CHECK_SECONDS = 5;

    CTxIn vin;
    CService addr;
    CPubKey pubKeyCollateralAddress;
    CPubKey pubKeyMasternode;
    std::vector<unsigned char> vchSig;
    int32_t nState = MASTERNODE_ENABLED;
    int64_t sigTime = 0;
    int32_t nCachedAge = 0;
    int32_t nCachedAgeHeight = 0;
    bool fSkipCollateralTest = false;
    bool fFreeTxAllowed = true;
    int32_t nProtocolVersion = 70916;
    int64_t nLastMxq = 0;
    int32_t nScanErrors = 0;
    int32_t nLastScanErrorHeight = 0;
    CMasternodePing lastPing;
    int64_t nLastMxeeTime = 0;
    int64_t nLastMxeepTime = 0;

    /** The default entry, signed (sigTime) now. */
    CMasternode();
    /** A copy: every field but nLastCheckTime, which is 0 (its next check runs in full). */
    CMasternode(const CMasternode& other);
    /** Every field but nLastCheckTime and the legacy times, which keep the target's. */
    CMasternode& operator=(const CMasternode& other);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        LOCK(csEntry);
        READWRITE(vin, addr, pubKeyCollateralAddress, pubKeyMasternode, vchSig, sigTime, nProtocolVersion, nState,
                  lastPing, nCachedAge, nCachedAgeHeight, fSkipCollateralTest, fFreeTxAllowed, nLastMxq, nScanErrors,
                  nLastScanErrorHeight);
    }

    /** The state check: from the pings' ages and, unless skipped, the collateral test (for
     *  which cs_main is only tried: busy, the state stays). Unforced, at most once per 5 s. */
    void Check(bool fForce = false);
    /** The check up to the collateral test: true when that test decides the state (run
     *  it with TestCollateral, outside any lock cs_main or mempool.cs must not nest in,
     *  and hand its answer to ApplyCollateralTest). */
    bool CheckPings(bool fForce);
    /** The same at a local time the caller read (a walk of the list reads it once). */
    bool CheckPings(bool fForce, int64_t nLocalNow);
    /** The collateral test's answer: ENABLED or VIN_SPENT (which stays final). */
    void ApplyCollateralTest(bool fAccepted);
    bool IsEnabled() const { return nState == MASTERNODE_ENABLED; }
    /** Out of the list's count only for want of a recent ping (EXPIRED or REMOVE): a new
     *  ping, once a cut that kept its pings away has healed, enables it again. */
    bool IsAwaitingPing() const { return nState == MASTERNODE_EXPIRED || nState == MASTERNODE_REMOVE; }
    /** Whether the last ping is less than nSeconds older than nNow (adjusted now when -1). */
    bool HasRecentPing(int64_t nSeconds, int64_t nNow = -1) const;
    bool HasRecentBroadcast(int64_t nSeconds) const;
    std::string StatusText() const;
    /** Confirmations of the collateral (cached with the height it was taken at); 0 without
     *  a tip, -1 for a collateral not found. */
    int CollateralAge() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** |hash(block ‖ aux) − hash(block)| for the score block of the height, aux being the
     *  collateral's outpoint hash plus its index; zero when the height has no block. */
    uint256 CalculateScore(int64_t nBlockHeight) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    /** The per-entry offset added to the block time of its last payment, below 150 s. */
    int64_t PaidTimeOffset() const;
    /** The block time (plus the offset) of the latest of the last nEnabled * 1.25 blocks
     *  whose votes give this entry's collateral key at least 2 votes; 0 when none. */
    int64_t LastPaidTime(int nEnabled) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** The same from a walk's result (LastPaidBlockTimes of nEnabled * 1.25 blocks). */
    int64_t LastPaidTime(const std::map<CScript, int64_t>& mapLastPaid) const;
    /** Seconds since LastPaidTime; from 30 days on a fixed per-entry value above that. */
    int64_t TimeSincePaid(int nEnabled) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** The same from a walk's result (LastPaidBlockTimes), for many entries at once. */
    int64_t TimeSincePaid(const std::map<CScript, int64_t>& mapLastPaid) const;

    /** Takes the address, keys, signature, time and version of a broadcast with a later
     *  sigTime (false otherwise), so that the next check runs in full; the broadcast's ping
     *  is the list's to check. */
    bool ApplyNewerBroadcast(const CMasternode& mnb);

    int64_t GetLastCheckTime() const { return nLastCheckTime; }
    void ClearLastCheckTime() { nLastCheckTime = 0; }

private:
    /** Held while the entry is written; see doc/lockorder.md. */
    mutable CCriticalSection csEntry;
    int64_t nLastCheckTime = 0;
};

/** Per payee script, the time of the latest of the last nBlocks active-chain blocks whose
 *  votes give it at least 2 votes: one walk of the chain for the whole list. */
std::map<CScript, int64_t> LastPaidBlockTimes(int nBlocks) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The network class of the address's host, read back from its text without any name
 *  lookup (private and local addresses are unroutable). */
Network AddressNetwork(const CService& addr);

/** What every entry's score for one height shares (the score block's hash and its own
 *  digest), found once for a whole ranking; CMasternode::CalculateScore is ScoreOf of the
 *  entry's outpoint. */
class CMasternodeScoreBase
{
public:
    explicit CMasternodeScoreBase(int64_t nBlockHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** Zero when the height has no score block. */
    uint256 ScoreOf(const COutPoint& outpoint) const;

private:
    bool fHasBlock = false;
    uint256 hashBlock;
    uint256 hashOnly;
};

/** Whether the memory pool would accept a spend of the collateral to the mixing
 *  collateral script; no answer while cs_main is busy (only tried). Takes mempool.cs. */
std::optional<bool> TestCollateral(const CTxIn& vin);

#endif // ZELQUENT_MASTERNODE_MASTERNODE_H
