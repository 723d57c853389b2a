#ifndef ZELQUENT_WALLET_ZZELQTRACKER_H
#define ZELQUENT_WALLET_ZZELQTRACKER_H

// The mint tracker: the wallet's in-memory index of every zerocoin mint it owns, one
// CMintMeta per mint keyed by serial hash (the full records stay in wallet.dat: "dzzelq"
// for deterministic mints, "zerocoin" for others, archived under "dzco" and "zco"), the
// spends sent but not yet confirmed (pending spends, memory only) and the witness cache.
//
// One maturity rule for balances and listings: a mint is confirmed when
// 0 < height < tip - C, C the network's required mint confirmations.
//
// The index and the pending spends have no lock of their own: they are used only under
// cs_main then cs_wallet. The witness cache is guarded by cs_spendcache, taken with a
// try-lock by its users.

#include "amount.h"
#include "chainlocks.h"
#include "sync.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zzelq/zerocoinrecords.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDeterministicMint;
class CZerocoinMint;
class CzZELQWallet;
struct CoinWitnessData;

class CzZELQTracker
{
public:
    explicit CzZELQTracker(const std::string& strWalletFileIn);
    ~CzZELQTracker();
    CzZELQTracker(const CzZELQTracker&) = delete;
    CzZELQTracker& operator=(const CzZELQTracker&) = delete;

    /** The zerocoin wallet whose seed the deterministic records are checked against (not
     *  owned); none: no deterministic record counts as of the current seed. */
    void SetZerocoinWallet(const CzZELQWallet* pzwalletIn) { pzwallet = pzwalletIn; }

    /** Loads the index once (a listing with status update). */
    void Init() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    // --- Lookups --------------------------------------------------------------------------
    bool HasSerialHash(const uint256& hashSerial) const;
    bool HasSerial(const CBigNum& bnSerial) const;
    bool HasPubcoinHash(const uint256& hashPubcoin) const;
    bool HasPubcoinValue(const CBigNum& bnValue) const;
    bool HasMintTxid(const uint256& txid) const;
    /** The record of the serial hash; the empty record when none. */
    CMintMeta Get(const uint256& hashSerial) const;
    CMintMeta GetMetaFromPubcoin(const uint256& hashPubcoin) const;
    bool GetMetaFromStakeHash(const uint256& hashStake, CMintMeta& meta) const;
    std::vector<uint256> GetActiveSerialHashes() const;
    /** Unused, unarchived records; confirmed only: the maturity rule above. */
    std::vector<CMintMeta> GetMints(bool fConfirmedOnly) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    CAmount GetBalance(bool fConfirmedOnly, bool fUnconfirmedOnly) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    CAmount GetUnconfirmedBalance() const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    void ClearMints() { mapMetaBySerialHash.clear(); }
    /** The pending spend of a serial hash; null when none. */
    const uint256* GetPendingSpend(const uint256& hashSerial) const;

    // --- Witness cache (the caller holds cs_spendcache) -------------------------------------
    /** The entry of the stake hash, created empty when missing; valid until the cache is
     *  cleared. */
    CoinWitnessData* GetSpendCache(const uint256& hashStake) EXCLUSIVE_LOCKS_REQUIRED(cs_spendcache);
    /** False when the cache was already empty. */
    bool ClearWitnessCache() EXCLUSIVE_LOCKS_REQUIRED(cs_spendcache);

    // --- State changes ----------------------------------------------------------------------
    /** Indexes the record (replacing one of the same serial hash); fNew: also writes it. */
    void Add(const CDeterministicMint& dMint, bool fNew = false, bool fArchived = false);
    void Add(const CZerocoinMint& mint, bool fNew = false, bool fArchived = false);
    bool Archive(CMintMeta& meta);
    bool UnArchive(const uint256& hashPubcoin, bool fIsDeterministic);
    bool UpdateZerocoinMint(const CZerocoinMint& mint);
    /** Writes the metadata's state into its record, then indexes it; false (index
     *  unchanged) when the record cannot be read or written. */
    bool UpdateState(const CMintMeta& meta);
    void SetPubcoinUsed(const uint256& hashPubcoin, const uint256& txidSpend);
    void SetPubcoinNotUsed(const uint256& hashPubcoin);
    void RemovePendingSpendTx(const uint256& txidSpend);
    /** Brings the metadata up to date against the memory pool, the zerocoin database and
     *  the active chain; true when it changed. */
    bool UpdateStatusInternal(const std::set<uint256>& setMempool, CMintMeta& mint) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    std::set<CMintMeta> ListMints(bool fUnusedOnly, bool fMatureOnly, bool fUpdateStatus, bool fWrongSeed = false,
                                  bool fExcludeV1 = false) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** Brings the indexed, unarchived mints of these serial hashes up to date as a listing
     *  with status update does, and stores what changed: the balances read the index as it
     *  stands, so a block that spends a mint (or takes the spend back) must change it. */
    void UpdateStatus(const std::set<uint256>& setHashSerial) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    mutable CCriticalSection cs_spendcache;

private:
    /** The first record in serial-hash order that matches; null when none. */
    const CMintMeta* FindFirst(const std::function<bool(const CMintMeta&)>& fMatches) const;
    /** Whether the record is confirmed at tip height nHeightTip. */
    static bool IsConfirmed(const CMintMeta& meta, int nHeightTip);

    bool fInitialized;
    const std::string strWalletFile;
    const CzZELQWallet* pzwallet;
    std::map<uint256, CMintMeta> mapMetaBySerialHash;
    std::map<uint256, uint256> mapPendingSpendTx;
    std::map<uint256, std::unique_ptr<CoinWitnessData>> mapWitnessCache GUARDED_BY(cs_spendcache);
};

#endif // ZELQUENT_WALLET_ZZELQTRACKER_H
