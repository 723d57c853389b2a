#ifndef ZELQUENT_WALLET_ZZELQWALLET_H
#define ZELQUENT_WALLET_ZZELQWALLET_H

// The deterministic zerocoin wallet: every zerocoin mint of the wallet is derived from one
// 256-bit master seed and a count (1, 2, 3, ...), so a wallet restored from the seed finds
// its mints on the chain again. Records in wallet.dat: the seed ("dzs" under its seed
// hash, "seedhash" naming the current one), the last used count ("dzc"), one "mintpool"
// record per derived pool entry.
//
// Seed hash: the double SHA-256 of the seed's 32 bytes. Mint seed of count n: the double
// SHA-512 of the seed's 32 bytes followed by n (4 bytes little-endian); its first half
// gives the serial's key, its second half the randomness.
//
// The master seed and every derived secret live in locked, wiped memory. A zero seed
// means "no seed": adopting it is refused and nothing is derived from it.
//
// No lock of its own: used only under cs_main then cs_wallet (search workers derive on
// their own copies of the seed and hand their entries over after the join).

#include "allocators.h"
#include "chainlocks.h"
#include "uint256.h"
#include "wallet/mintpool.h"
#include "wallet/zerocoinseedinterface.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

#include <cstdint>
#include <list>
#include <string>

class CDeterministicMint;
class CKey;
class CWallet;
class CZerocoinMint;

namespace zerocoin
{
class PrivateCoin;
class ZerocoinParams;
} // namespace zerocoin

/** The double SHA-256 of a seed's 32 bytes: its name in records and log lines. */
uint256 ZerocoinSeedHash(const uint256& seed);

/** The coin value test of the derivation: within the parameters' bounds and a probable
 *  prime (15 rounds). */
bool IsAcceptableCoinValue(const zerocoin::ZerocoinParams* params, const CBigNum& bnValue);

/** The 64-byte mint seed of count nCount from a 32-byte master seed. */
LockedByteVector DeriveMintSeedFrom(const LockedByteVector& vchMasterSeed, uint32_t nCount);

/** The coin value, serial, randomness and key of a 64-byte mint seed. */
void DeriveMintSecretsFrom(const zerocoin::ZerocoinParams* params, const LockedByteVector& vchMintSeed,
                           CBigNum& bnValue, CBigNum& bnSerial, CBigNum& bnRandomness, CKey& key);

/** The stake hash of a serial: the double SHA-256 of its 32-byte form. */
uint256 SerialStakeHash(const CBigNum& bnSerial);

class CzZELQWallet : public CZerocoinSeedInterface
{
public:
    /** Loads the wallet's current seed, migrates the plain seed record, or (first run)
     *  draws a new seed from the secure source. Never fails: a failure leaves no seed. */
    explicit CzZELQWallet(CWallet& walletIn);
    ~CzZELQWallet() override;

    /**
     * Stores and adopts a seed. The count becomes the larger of the stored count (0 with
     * fResetCount) and the highest count recorded for this seed, so that a seed used
     * before never hands out a count again; it is written when it changed. Then the pool
     * is loaded from its records and filled ahead. False for the zero seed, on a locked
     * encrypted wallet, and when the seed or the count cannot be stored.
     */
    bool SetMasterSeed(CCryptoKeyStore& store, const uint256& seed, bool fResetCount) override;
    bool SetMasterSeed(const uint256& seed, bool fResetCount);
    void ClearSeed() override;
    bool HasSeed() const;
    /** A copy of the master seed (zero when none); callers wipe it. */
    uint256 GetMasterSeed() const;
    uint256 GetMasterSeedHash() const { return hashSeedMaster; }

    /** Next count (last used + 1) and the pool's last generated count. */
    void GetCounts(uint32_t& nCount, uint32_t& nCountLastGenerated) const;
    uint32_t GetCountLastUsed() const { return nCountLastUsed; }
    /** Adds 1 to the last used count and writes it; false (count unchanged) when the
     *  write fails, which must fail the mint. */
    bool IncrementCount();
    /** Raises the last used count to nCount and writes it; false when the write fails. */
    bool RaiseCount(uint32_t nCount);

    bool MatchesSeed(const CDeterministicMint& dMint) const;

    LockedByteVector DeriveMintSeed(uint32_t nCount) const;
    void DeriveMintSecrets(const LockedByteVector& vchMintSeed, CBigNum& bnValue, CBigNum& bnSerial,
                           CBigNum& bnRandomness, CKey& key) const;
    /** The coin and record of count nCount; false without a seed. */
    bool DeriveDeterministicMint(uint32_t nCount, ZerocoinDenomination denom, zerocoin::PrivateCoin& coin,
                                 CDeterministicMint& dMint) const;
    /** The coin of the last used count plus 1 (the count is not advanced). */
    bool GenerateNextMint(ZerocoinDenomination denom, zerocoin::PrivateCoin& coin, CDeterministicMint& dMint) const;

    /** Derives the counts [nCountStart, nCountStart + nCountsToAdd) that are not pooled
     *  yet and stores their "mintpool" records; 0, 0: the 20 counts after the last used.
     *  Nothing without a seed. */
    void GenerateMintPool(uint32_t nCountStart = 0, uint32_t nCountsToAdd = 0) override;
    bool LoadPoolFromWallet();
    void AddPoolEntry(const MintPoolEntry& entry, bool fVerbose);
    void RemovePoolEntries(const std::list<uint256>& listHashes);
    const CMintPool& GetMintPool() const { return mintPool; }

    /** Rebuilds the full mint of a stored record; false (logged) when the record belongs
     *  to another seed or its hashes do not match the derivation. */
    bool RegenerateMint(const CDeterministicMint& dMint, CZerocoinMint& mint) const;

    /** Records a pooled mint seen on the chain (a connected block, a rescan, the sync). */
    bool SetMintSeen(const CBigNum& bnValue, const int& nHeight, const uint256& txid,
                     const ZerocoinDenomination& denom);
    /** Finds the pooled mints on the chain, pass after pass while a pass records one. */
    void SyncWithChain(bool fGenerateMintPool = true);

    const std::string& GetWalletFile() const { return strWalletFile; }
    /** Whether the wallet holds the transaction and it is not on the active chain: one
     *  the memory pool is to take back, which after a restart the pool holds only once the
     *  wallet has re-accepted it. The caller holds cs_main. */
    bool HoldsPendingTransaction(const uint256& txid) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);

private:
    /** The highest count of a deterministic mint record (active or archived) of the seed. */
    uint32_t HighestRecordedCount(const uint256& hashSeed) const;

    CWallet& wallet;
    const std::string strWalletFile;
    LockedByteVector vchMasterSeed;
    uint256 hashSeedMaster;
    uint32_t nCountLastUsed;
    CMintPool mintPool;
};

#endif // ZELQUENT_WALLET_ZZELQWALLET_H
