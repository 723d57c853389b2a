#ifndef ZELQUENT_CHAIN_H
#define ZELQUENT_CHAIN_H

#include "amount.h"
#include "diskblockpos.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "serialize.h"
#include "uint256.h"
#include "zerocoin/denominations.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/**
 * Block index entries: one CBlockIndex per accepted block header, owned by mapBlockIndex
 * (chainstate.h); every other holder keeps plain pointers, and phashBlock points at the
 * entry's own key in that map, so an entry never outlives its map slot.
 *
 * nStatus: the low three bits are a validity level that only rises, the other bits say
 * what is stored and whether the block or an ancestor failed.
 *
 * Invariants kept by everything that changes entries:
 * - BLOCK_HAVE_DATA is clear exactly when nTx is 0;
 * - the validity level is at least BLOCK_VALID_TRANSACTIONS exactly when nTx > 0;
 * - nChainWork never decreases from parent to child;
 * - from height 2 on, pskip points at a lower ancestor;
 * - every change to a stored field is followed by inserting the entry into
 *   setDirtyBlockIndex, so that the next flush rewrites its record.
 */
enum BlockStatus : uint32_t {
    BLOCK_VALID_UNKNOWN = 0,
    /** Header accepted into the tree with a known parent. */
    BLOCK_VALID_TREE = 2,
    /** The block's transactions were received and checked without context. */
    BLOCK_VALID_TRANSACTIONS = 3,
    /** Only tested by the consistency check. */
    BLOCK_VALID_CHAIN = 4,
    /** Connected, scripts included. */
    BLOCK_VALID_SCRIPTS = 5,
    BLOCK_VALID_MASK = 7,

    /** The full block is stored at nFile / nDataPos. */
    BLOCK_HAVE_DATA = 8,
    /** Undo data is stored at nFile / nUndoPos. */
    BLOCK_HAVE_UNDO = 16,
    BLOCK_HAVE_MASK = BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO,

    /** The block itself broke a rule. */
    BLOCK_FAILED_VALID = 32,
    /** An ancestor broke a rule. */
    BLOCK_FAILED_CHILD = 64,
    BLOCK_FAILED_MASK = BLOCK_FAILED_VALID | BLOCK_FAILED_CHILD,
};

/** nFlags: the proof-of-stake bits of an entry; other bits are unused. */
enum BlockFlags : uint32_t {
    /** The block's second transaction is a coinstake. */
    BLOCK_PROOF_OF_STAKE = 1,
    /** The block's stake entropy bit is 1. */
    BLOCK_STAKE_ENTROPY = 2,
    /** A new stake modifier was generated at this block. */
    BLOCK_STAKE_MODIFIER = 4,
};

/** The height a skip pointer at height h aims at (0 below 2). */
int GetSkipHeight(int nHeight);

class CBlockIndex
{
public:
    /** Points at this entry's key in mapBlockIndex; null until inserted. */
    const uint256* phashBlock;
    /** Parent entry; null only for the genesis block. */
    CBlockIndex* pprev;
    /** The child added last (set by header acceptance); memory only, read by nothing here. */
    CBlockIndex* pnext;
    /** An earlier ancestor, at GetSkipHeight(nHeight), for fast walks back. */
    CBlockIndex* pskip;
    /** Running total of GetBlockTrust up to this block; memory only, 0 when loaded. */
    uint256 nChainTrust;
    int32_t nHeight;
    /** Number of the blk file holding the block and of the rev file holding its undo data. */
    int32_t nFile;
    uint32_t nDataPos;
    uint32_t nUndoPos;
    /** Total work of the chain up to and including this block; memory only. */
    uint256 nChainWork;
    /** Transactions in this block; 0 until its data was received. */
    uint32_t nTx;
    /** Transactions in the chain up to here; 0 while this or an ancestor's data is missing. */
    uint32_t nChainTx;
    uint32_t nStatus;
    uint32_t nFlags;
    uint64_t nStakeModifier;
    /** Memory only. */
    uint32_t nStakeModifierChecksum;
    /** The output staked by the coinstake; null for proof-of-work blocks. */
    COutPoint prevoutStake;
    /** The block's time for proof-of-stake blocks, else 0. */
    uint32_t nStakeTime;
    /** Kernel hash of the stake; memory only. */
    uint256 hashProofOfStake;
    /** Coins created by this block, in base units. */
    int64_t nMint;
    /** Coin supply after this block, in base units. */
    int64_t nMoneySupply;

    // The header
    int32_t nVersion;
    uint256 hashMerkleRoot;
    uint32_t nTime;
    uint32_t nBits;
    uint32_t nNonce;
    /** Headers of version 4 and above only. */
    uint256 nAccumulatorCheckpoint;

    /** Order in which the block's data arrived (unsigned); 0 when loaded; memory only. */
    uint32_t nSequenceId;

    /** Zerocoins of each denomination in circulation after this block. */
    std::map<ZerocoinDenomination, int64_t> mapZerocoinSupply;
    /** One element per zerocoin minted in this block. */
    std::vector<ZerocoinDenomination> vMintDenominationsInBlock;

    CBlockIndex();
    /** Header fields only (the checkpoint from version 4); no hash, links, data or status. */
    explicit CBlockIndex(const CBlockHeader& header);
    /** As from the header, plus the stake fields of a proof-of-stake block. */
    explicit CBlockIndex(const CBlock& block);

    /**
     * Zeroes every field but nChainTrust and hashProofOfStake, nulls the links and the
     * stake outpoint, empties the mint list, and gives every denomination missing from
     * mapZerocoinSupply a count of 0 (a count already there is kept).
     */
    void SetNull();

    const uint256& GetBlockHash() const { return *phashBlock; }
    /** The header this entry records: its fields and the hash of pprev (zero without one). */
    CBlockHeader GetBlockHeader() const;
    int64_t GetBlockTime() const { return static_cast<int64_t>(nTime); }

    /** (nFile, nDataPos) with BLOCK_HAVE_DATA, else the null position. */
    CDiskBlockPos GetBlockPos() const;
    /** (nFile, nUndoPos) with BLOCK_HAVE_UNDO, else the null position. */
    CDiskBlockPos GetUndoPos() const;

    /** No failed bit, and the validity level at least nUpTo. */
    bool IsValid(uint32_t nUpTo = BLOCK_VALID_TRANSACTIONS) const;
    /** Raises the level to nUpTo; false when failed or already at least that high. */
    bool RaiseValidity(uint32_t nUpTo);

    bool IsProofOfStake() const { return (nFlags & BLOCK_PROOF_OF_STAKE) != 0; }
    bool IsProofOfWork() const { return !IsProofOfStake(); }
    void SetProofOfStake() { nFlags |= BLOCK_PROOF_OF_STAKE; }

    /** Bit 0 of the block hash's first byte; logged with -printstakemodifier. */
    unsigned int GetStakeEntropyBit() const;
    /** Sets BLOCK_STAKE_ENTROPY for 1, leaves it for 0; false (nothing changed) above 1. */
    bool SetStakeEntropyBit(unsigned int nEntropyBit);
    bool GeneratedStakeModifier() const { return (nFlags & BLOCK_STAKE_MODIFIER) != 0; }
    void SetStakeModifier(uint64_t nModifier, bool fGeneratedStakeModifier);

    /** The median nTime of this entry and up to 10 ancestors (the upper middle value). */
    int64_t GetPastMedianTime() const;

    /** The zerocoin supply in base units; std::out_of_range when a denomination is missing. */
    CAmount GetZerocoinSupply() const;

    /** "CBlockIndex(pprev=%p, nHeight=%d, merkle=%s, hashBlock=%s)" */
    std::string ToString() const;

    /** Sets pskip from pprev (null without a parent). */
    void BuildSkip();

    /** The ancestor at nTargetHeight (this entry for its own height); null when negative
     *  or above this entry's height. Takes skip pointers where they do not overshoot. */
    CBlockIndex* GetAncestor(int nTargetHeight);
    const CBlockIndex* GetAncestor(int nTargetHeight) const;

    /**
     * Whether at least nRequired of the entries from pstart back (at most the network's
     * ToCheckBlockUpgradeMajority window) have a version of at least minVersion. True at
     * once for nRequired 0; false when the window or the chain ends first.
     */
    static bool IsSuperMajority(int minVersion, const CBlockIndex* pstart, unsigned int nRequired);
};

/**
 * The stored form of an entry: the value of its 'b' record in the block tree database
 * (key 'b' + the block hash, which GetBlockHash rebuilds from the stored header). Written
 * with the disk type and the client version. Fields in order:
 *
 *   stream version  VARINT          only when the stream type lacks SER_TYPE_HASH; a
 *                                   reader discards it
 *   nHeight         VARINT (signed)
 *   nStatus         VARINT
 *   nTx             VARINT
 *   nFile           VARINT (signed) only with BLOCK_HAVE_DATA or BLOCK_HAVE_UNDO
 *   nDataPos        VARINT          only with BLOCK_HAVE_DATA
 *   nUndoPos        VARINT          only with BLOCK_HAVE_UNDO
 *   nMint           8 bytes, signed
 *   nMoneySupply    8 bytes, signed
 *   nFlags          4 bytes
 *   nStakeModifier  8 bytes
 *   prevoutStake    32 + 4 bytes    only with BLOCK_PROOF_OF_STAKE
 *   nStakeTime      4 bytes         only with BLOCK_PROOF_OF_STAKE
 *   nVersion        4 bytes, signed
 *   hashPrev        32 bytes
 *   hashNext        32 bytes, always zero
 *   hashMerkleRoot  32 bytes
 *   nTime, nBits, nNonce   4 bytes each
 *   nAccumulatorCheckpoint 32 bytes only when nVersion > 3
 *   mapZerocoinSupply      only when nVersion > 3: compact-size count, then per entry in
 *                          ascending order the face value (int32) and the count (int64)
 *   vMintDenominationsInBlock  only when nVersion > 3: compact-size count, then each
 *                          face value as int32
 *
 * Hashes are the raw 32 bytes, least significant first. Not stored: the pointers,
 * nChainTrust, nChainWork, nChainTx, nSequenceId, nStakeModifierChecksum and
 * hashProofOfStake. Without BLOCK_PROOF_OF_STAKE, writing clears prevoutStake, nStakeTime
 * and hashProofOfStake in the object written, and reading leaves them null. A record of
 * version 3 or less keeps the default supply (every denomination 0, no mints). A reader
 * empties the supply map first, keeps the first count of a repeated denomination and
 * reads an unknown face value as the error denomination.
 */
class CDiskBlockIndex : public CBlockIndex
{
public:
    uint256 hashPrev;
    /** Always zero: nothing fills it in. */
    uint256 hashNext;

    CDiskBlockIndex() {}
    /** A deep copy of the entry, with hashPrev its parent's hash (zero without a parent). */
    explicit CDiskBlockIndex(const CBlockIndex* pindex);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        if (!(s.GetType() & SER_TYPE_HASH)) {
            int nSerVersion = s.GetVersion();
            READWRITE(VARINT(nSerVersion));
        }

        READWRITE(VARINT(nHeight));
        READWRITE(VARINT(nStatus));
        READWRITE(VARINT(nTx));
        if (nStatus & (BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO))
            READWRITE(VARINT(nFile));
        if (nStatus & BLOCK_HAVE_DATA)
            READWRITE(VARINT(nDataPos));
        if (nStatus & BLOCK_HAVE_UNDO)
            READWRITE(VARINT(nUndoPos));

        READWRITE(nMint, nMoneySupply, nFlags, nStakeModifier);
        if (IsProofOfStake()) {
            READWRITE(prevoutStake, nStakeTime);
        } else {
            prevoutStake.SetNull();
            nStakeTime = 0;
            hashProofOfStake = uint256();
        }

        READWRITE(nVersion, hashPrev, hashNext, hashMerkleRoot, nTime, nBits, nNonce);
        if (nVersion > 3) {
            READWRITE(nAccumulatorCheckpoint);
            SerializeZerocoinFields(s, ser_action);
        }
    }

    /** The hash of the header rebuilt from the stored fields (the record's key). */
    uint256 GetBlockHash() const;

private:
    template <typename Stream>
    void SerializeZerocoinFields(Stream& s, CSerActionSerialize)
    {
        WriteCompactSize(s, mapZerocoinSupply.size());
        for (const auto& entry : mapZerocoinSupply) {
            ::Serialize(s, ZerocoinDenominationToInt(entry.first));
            ::Serialize(s, entry.second);
        }
        WriteCompactSize(s, vMintDenominationsInBlock.size());
        for (ZerocoinDenomination denomination : vMintDenominationsInBlock)
            ::Serialize(s, ZerocoinDenominationToInt(denomination));
    }

    template <typename Stream>
    void SerializeZerocoinFields(Stream& s, CSerActionUnserialize)
    {
        mapZerocoinSupply.clear();
        const uint64_t nSupplyEntries = ReadCompactSize(s);
        for (uint64_t i = 0; i < nSupplyEntries; ++i) {
            int32_t nFaceValue;
            int64_t nCount;
            ::Unserialize(s, nFaceValue);
            ::Unserialize(s, nCount);
            mapZerocoinSupply.insert(std::make_pair(ZerocoinDenominationFromInt(nFaceValue), nCount));
        }
        vMintDenominationsInBlock.clear();
        const uint64_t nMints = ReadCompactSize(s);
        for (uint64_t i = 0; i < nMints; ++i) {
            int32_t nFaceValue;
            ::Unserialize(s, nFaceValue);
            vMintDenominationsInBlock.push_back(ZerocoinDenominationFromInt(nFaceValue));
        }
    }
};

/**
 * The order of tip candidates: a before b when a has less chain work; on equal work when
 * a's data arrived later (larger nSequenceId, unsigned); on equal ids when a sits at the
 * higher address. An entry never orders before itself. The best candidate is therefore
 * the last element of a set ordered by it.
 */
struct CBlockIndexWorkComparator {
    bool operator()(const CBlockIndex* pa, const CBlockIndex* pb) const;
};

/**
 * One chain of entries as a vector indexed by height: vChain[h]->nHeight == h and, for
 * h >= 1, vChain[h]->pprev == vChain[h - 1]. An empty vector is no chain. The entries are
 * not owned. No lock of its own: chainActive is used under cs_main only.
 */
class CChain
{
public:
    CBlockIndex* Genesis() const { return vChain.empty() ? nullptr : vChain[0]; }
    CBlockIndex* Tip() const { return vChain.empty() ? nullptr : vChain.back(); }
    /** Number of entries minus one; -1 when empty. */
    int Height() const { return static_cast<int>(vChain.size()) - 1; }

    /** The entry at nHeight, or null outside 0 .. Height(). */
    CBlockIndex* operator[](int nHeight) const
    {
        if (nHeight < 0 || nHeight >= static_cast<int>(vChain.size()))
            return nullptr;
        return vChain[nHeight];
    }

    bool Contains(const CBlockIndex* pindex) const { return (*this)[pindex->nHeight] == pindex; }

    /** The entry one above pindex when the chain contains pindex, else null. */
    CBlockIndex* Next(const CBlockIndex* pindex) const
    {
        if (Contains(pindex))
            return (*this)[pindex->nHeight + 1];
        return nullptr;
    }

    /** Makes pindex the tip, rewriting only the slots that change; null empties the chain. */
    void SetTip(CBlockIndex* pindex);

    /** The locator of pindex, or of the tip when null: twelve consecutive heights, then
     *  doubling steps, the genesis hash last. Empty for an empty chain. */
    CBlockLocator GetLocator(const CBlockIndex* pindex = nullptr) const;

    /** The last entry of pindex's ancestry that this chain contains, or null. */
    const CBlockIndex* FindFork(const CBlockIndex* pindex) const;

    /**
     * The entry of the first locator hash that mapBlockIndex knows and this chain contains,
     * else the genesis entry (null for an empty chain). The caller holds cs_main.
     */
    CBlockIndex* FindForkInGlobalIndex(const CBlockLocator& locator) const;

private:
    std::vector<CBlockIndex*> vChain;
};

/**
 * The trust of one block from its compact target T (sign and overflow ignored): 0 for a
 * zero target; floor(2^256 / (T + 1)) for proof of stake; floor((2^236 - 1) / (T + 1)),
 * at least 1, for proof of work. No rule reads the running total.
 */
uint256 GetBlockTrust(const CBlockIndex& block);

#endif // ZELQUENT_CHAIN_H
