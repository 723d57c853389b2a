#ifndef ZELQUENT_STAKEINPUT_H
#define ZELQUENT_STAKEINPUT_H

#include "amount.h"
#include "chainlocks.h"
#include "primitives/transaction.h"
#include "streams.h"
#include "uint256.h"
#include "zerocoin/denominations.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <string>

class CBlockIndex;
class CStakingWallet;
struct CParsedCoinSpend;

/** How reading the zerocoin spend of a coin-stake's first input went. */
enum class StakeSpendParse {
    OK,
    /** The spend data is broken: too short for its prefix, or cut short. */
    MALFORMED,
    /** No zerocoin chain state could read it. */
    UNAVAILABLE,
};

/**
 * Reads the zerocoin spend of a coin-stake input with the parameters of height nHeight.
 * The script is length-checked before its 4-byte prefix is skipped, and a parse error is
 * reported as MALFORMED rather than passed on; strError says what failed.
 */
StakeSpendParse ParseStakeSpend(const CTxIn& txin, int nHeight, CParsedCoinSpend& spend, std::string& strError);

/**
 * A coin whose value and age stand behind a proof-of-stake block: a plain transaction
 * output (CKovStake) or a zerocoin that the coin-stake spends (CZKovStake). The
 * proof-of-stake check and the kernel search treat both alike. Stake inputs live on the
 * heap with one owner and are used by one thread at a time; the operations that read the
 * block index or the active chain need cs_main, held by the caller.
 *
 * pindexFrom: the entry of the block the stake comes from, or null; filled by
 * GetIndexFrom; not owned (entries belong to mapBlockIndex).
 * pindexChainTip: the last block of the chain the stake is read on, the parent of the
 * block that stakes it; null for the active tip (the wallet stakes on it). The origin,
 * the modifier and the depth of a stake come from that chain alone, so that every node
 * judges a block alike whatever its own tip. Not owned.
 */
class CStakeInput
{
protected:
    CBlockIndex* pindexFrom = nullptr;
    CBlockIndex* pindexChainTip = nullptr;

public:
    virtual ~CStakeInput() {}
    /** Reads the stake on the chain that ends at pindexPrev from now on (null: the active
     *  tip); set before the first GetIndexFrom. */
    void SetChainTip(CBlockIndex* pindexPrev) { pindexChainTip = pindexPrev; }
    /** The last block of the chain the stake is read on. */
    CBlockIndex* ChainTip() const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    virtual CBlockIndex* GetIndexFrom() EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
    /** The coin-stake's input for this stake; hashTxOut is the coin-stake built so far. */
    virtual bool CreateTxIn(CStakingWallet& wallet, CTxIn& txIn, uint256 hashTxOut = uint256())
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
    virtual bool GetTxFrom(CTransaction& tx) = 0;
    virtual CAmount GetValue() = 0;
    /** Appends the coin-stake outputs of this stake; nTotal is the stake plus the reward. */
    virtual bool CreateTxOuts(CStakingWallet& wallet, std::vector<CTxOut>& vout, CAmount nTotal) = 0;
    virtual bool GetModifier(uint64_t& nStakeModifier) EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
    virtual bool IsZerocoin() = 0;
    /** The bytes that make this stake unique inside the kernel hash. */
    virtual CDataStream GetUniqueness() = 0;
    virtual uint256 GetSerialHash() const = 0;
};

/**
 * A plain output: the hash of its funding transaction, the index of the staked output in
 * it and a copy of that output, either taken from the whole funding transaction (the
 * wallet's stakes, SetFundingOutput) or given alone with its block of origin (a received
 * block's stake as the chain state holds it, SetStakedOutput).
 */
class CKovStake : public CStakeInput
{
private:
    /** The funding transaction, shared and never written: many inputs of one transaction
     *  hold it once. Null for a stake given as its output alone. */
    std::shared_ptr<const CTransaction> ptxFrom;
    uint256 hashTxFrom;
    uint32_t nOutputIndex = 0;
    /** The staked output; the null output when the index names none. */
    CTxOut txoutFrom;
    /** pindexFrom was given with the output and is not looked up again. */
    bool fIndexFromGiven = false;

public:
    /** Stakes output 0 of an empty transaction until set. */
    CKovStake();

    /** Copies the funding transaction and the output index; true. */
    bool SetFundingOutput(const CTransaction& txPrev, uint32_t n);
    /** Holds the funding transaction without a copy (null: an empty one) and the output
     *  index; true. */
    bool SetFundingOutput(std::shared_ptr<const CTransaction> ptxPrev, uint32_t n);
    /** The output prevout names, as the chain state holds it, and the block of the stake's
     *  chain its transaction is in (null for none), which GetIndexFrom then keeps. */
    void SetStakedOutput(const COutPoint& prevout, const CTxOut& txout, CBlockIndex* pindexFromIn);

    /** The block holding the funding transaction when that block is on the stake's chain;
     *  looked up on every call unless given, otherwise the last value is kept ("%s :
     *  failed to find tx %s\n"). */
    CBlockIndex* GetIndexFrom() override EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** Spends (hash of the funding transaction, nOutputIndex) with an empty script; true. */
    bool CreateTxIn(CStakingWallet& wallet, CTxIn& txIn, uint256 hashTxOut = uint256()) override
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** The funding transaction; false (tx untouched) for a stake given as its output alone. */
    bool GetTxFrom(CTransaction& tx) override;
    /** The staked output's value; 0 when the index names no output. */
    CAmount GetValue() override;
    /**
     * One output paying to the staked key in pay-to-public-key form (so the block
     * signature can find the key), two when half the total is above the wallet's split
     * threshold; values are left 0 for the coin-stake builder. False for a script that
     * is neither pay-to-public-key nor pay-to-key-hash, or a key the wallet lacks.
     */
    bool CreateTxOuts(CStakingWallet& wallet, std::vector<CTxOut>& vout, CAmount nTotal) override;
    /** The kernel stake modifier of the block holding the funding transaction, on the
     *  stake's chain. */
    bool GetModifier(uint64_t& nStakeModifier) override EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    bool IsZerocoin() override { return false; }
    /** 36 bytes: nOutputIndex (4, little endian), then the funding transaction's hash. */
    CDataStream GetUniqueness() override;
    /** The zero hash. */
    uint256 GetSerialHash() const override { return uint256(); }
};

/**
 * A zerocoin: the spend's accumulator checksum and denomination, and hashSerial, the
 * double SHA-256 of the 32 bytes of its serial number (least significant first).
 */
class CZKovStake : public CStakeInput
{
private:
    uint32_t nAccumulatorChecksum;
    ZerocoinDenomination denom;
    uint256 hashSerial;

public:
    /** Throws std::range_error for a serial longer than 256 bits. */
    explicit CZKovStake(const CParsedCoinSpend& spend);

    uint32_t GetAccumulatorChecksum() const { return nAccumulatorChecksum; }

    /** The block of the stake's chain at the first height whose checkpoint carries the
     *  checksum; the first non-null answer is kept. */
    CBlockIndex* GetIndexFrom() override EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** A public spend of the wallet's mint with this serial hash. */
    bool CreateTxIn(CStakingWallet& wallet, CTxIn& txIn, uint256 hashTxOut = uint256()) override
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** False; tx untouched. */
    bool GetTxFrom(CTransaction& tx) override;
    /** denom x 100,000,000. */
    CAmount GetValue() override;
    /** A new mint of the staked denomination and three mints of denomination 1. */
    bool CreateTxOuts(CStakingWallet& wallet, std::vector<CTxOut>& vout, CAmount nTotal) override;
    /** On the regression-test network the origin block's modifier, elsewhere the low 64
     *  bits of the checkpoint of the first block of the stake's chain more than an hour
     *  after it. */
    bool GetModifier(uint64_t& nStakeModifier) override EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    bool IsZerocoin() override { return true; }
    /** 32 bytes: hashSerial. */
    CDataStream GetUniqueness() override;
    uint256 GetSerialHash() const override { return hashSerial; }

    /** Marks the staked mint used by the coin-stake txid in the wallet's mint tracker. */
    bool MarkSpent(CStakingWallet& wallet, const uint256& txid);
};

#endif // ZELQUENT_STAKEINPUT_H
