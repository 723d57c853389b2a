#ifndef ZELQUENT_PRIMITIVES_BLOCK_H
#define ZELQUENT_PRIMITIVES_BLOCK_H

#include <cstdint>
#include <string>
#include <vector>

#include "primitives/transaction.h"
#include "serialize.h"
#include "uint256.h"

// A block header. From version 4 on it carries the zerocoin accumulator checkpoint
// (112 bytes) and is identified by double SHA-256; below that it is 80 bytes and
// identified by the chained 512-bit hash.
class CBlockHeader
{
public:
    static const int32_t CURRENT_VERSION = 5;

    int32_t nVersion;
    uint256 hashPrevBlock;
    uint256 hashMerkleRoot;
    uint32_t nTime;
    uint32_t nBits;
    uint32_t nNonce;
    uint256 nAccumulatorCheckpoint;

    CBlockHeader() { SetNull(); }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        // The version, read first, decides whether the checkpoint follows.
        READWRITE(nVersion, hashPrevBlock, hashMerkleRoot, nTime, nBits, nNonce);
        if (nVersion > 3) READWRITE(nAccumulatorCheckpoint);
    }

    void SetNull()
    {
        nVersion = CURRENT_VERSION;
        hashPrevBlock = uint256();
        hashMerkleRoot = uint256();
        nTime = 0;
        nBits = 0;
        nNonce = 0;
        nAccumulatorCheckpoint = uint256();
    }

    // Computed afresh on every call.
    uint256 GetHash() const;
};

// A header with its transactions and, for proof-of-stake blocks, the block signature.
class CBlock : public CBlockHeader
{
public:
    std::vector<CTransaction> vtx;
    std::vector<unsigned char> vchBlockSig;

    // Memory only: the payee script the assembler put into this block; never serialized.
    CScript payee;

    // Memory only: the merkle tree nodes, leaves first, each level behind the previous one.
    mutable std::vector<uint256> vMerkleTree;

    // Memory only: each transaction's legacy signature-operation count as CheckBlock found
    // them, so that connecting the block does not count them again; empty until then.
    mutable std::vector<unsigned int> vLegacySigOps;

    CBlock() { SetNull(); }
    CBlock(const CBlockHeader& header)
    {
        SetNull();
        *static_cast<CBlockHeader*>(this) = header;
    }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(*static_cast<CBlockHeader*>(this));
        READWRITE(vtx);
        if (IsProofOfStake())
            READWRITE(vchBlockSig);
        else if (ser_action.ForRead())
            vchBlockSig.clear();
        // A tree cached for other transactions must not survive a read.
        if (ser_action.ForRead()) {
            vMerkleTree.clear();
            vLegacySigOps.clear();
        }
    }

    void SetNull()
    {
        CBlockHeader::SetNull();
        vtx.clear();
        vchBlockSig.clear();
        payee.clear();
        vMerkleTree.clear();
        vLegacySigOps.clear();
    }

    // Two or more transactions, the second a coin stake.
    bool IsProofOfStake() const { return vtx.size() > 1 && vtx[1].IsCoinStake(); }
    bool IsProofOfWork() const { return !IsProofOfStake(); }
    bool IsZerocoinStake() const { return IsProofOfStake() && vtx[1].HasZerocoinSpendInputs(); }

    // The length of the block's serialization; it does not depend on type or version.
    uint64_t GetSerializeSize(int nType, int nVersion) const;

    // Rebuilds the tree and returns the root (zero without transactions). *pfMutated
    // tells whether a level ended in two equal hashes, which lets two different
    // transaction lists share a root.
    uint256 BuildMerkleTree(bool* pfMutated = nullptr) const;
    // The sibling hashes from the leaf up for transaction nIndex.
    std::vector<uint256> GetMerkleBranch(int nIndex) const;
    // The root reached from a leaf and its branch; zero for index -1.
    static uint256 CheckMerkleBranch(uint256 hash, const std::vector<uint256>& vMerkleBranch, int nIndex);

    std::string ToString() const;
};

// A position in the chain as a list of block hashes, densest near the tip.
struct CBlockLocator {
    std::vector<uint256> vHave;

    CBlockLocator() {}
    explicit CBlockLocator(const std::vector<uint256>& vHaveIn) : vHave(vHaveIn) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        // Hashing streams leave out the version; a version read back is not kept.
        if (!(s.GetType() & SER_TYPE_HASH)) {
            int nVersion = s.GetVersion();
            READWRITE(nVersion);
        }
        READWRITE(vHave);
    }

    void SetNull() { vHave.clear(); }
    bool IsNull() const { return vHave.empty(); }
};

#endif // ZELQUENT_PRIMITIVES_BLOCK_H
