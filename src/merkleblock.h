#ifndef ZELQUENT_MERKLEBLOCK_H
#define ZELQUENT_MERKLEBLOCK_H

// A filtered block for a light client: the header, the transactions its filter matched,
// and a partial merkle tree that proves they belong to the block.

#include "primitives/block.h"
#include "serialize.h"
#include "uint256.h"

#include <cstdint>
#include <utility>
#include <vector>

class CBloomFilter;

/**
 * The part of a block's merkle tree that proves a set of its transactions: one bit per
 * visited node in depth-first order (1: the node is, or is above, a match) and the hashes
 * where the walk stopped. Bits go on the wire packed least significant first.
 */
class CPartialMerkleTree
{
public:
    /** The tree over the transaction hashes with their match flags (equal lengths). */
    CPartialMerkleTree(const std::vector<uint256>& vTxid, const std::vector<bool>& vMatch);
    CPartialMerkleTree();

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        std::vector<unsigned char> vBytes((vBits.size() + 7) / 8);
        for (size_t p = 0; p < vBits.size(); p++)
            vBytes[p / 8] |= vBits[p] << (p % 8);
        ::Serialize(s, nTransactions);
        ::Serialize(s, vHash);
        ::Serialize(s, vBytes);
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        std::vector<unsigned char> vBytes;
        ::Unserialize(s, nTransactions);
        ::Unserialize(s, vHash);
        ::Unserialize(s, vBytes);
        vBits.resize(vBytes.size() * 8);
        for (size_t p = 0; p < vBits.size(); p++)
            vBits[p] = (vBytes[p / 8] & (1 << (p % 8))) != 0;
        fBad = false;
    }

    /** The merkle root, with the matched hashes; the zero hash for a malformed tree. */
    uint256 ExtractMatches(std::vector<uint256>& vMatch);

    unsigned int GetNumTransactions() const { return nTransactions; }
    const std::vector<bool>& Bits() const { return vBits; }
    const std::vector<uint256>& Hashes() const { return vHash; }

private:
    unsigned int TreeWidth(int height) const { return (nTransactions + (1 << height) - 1) >> height; }
    uint256 HashNode(int height, unsigned int pos, const std::vector<uint256>& vTxid);
    void BuildNode(int height, unsigned int pos, const std::vector<uint256>& vTxid, const std::vector<bool>& vMatch);
    uint256 ExtractNode(int height, unsigned int pos, unsigned int& nBitsUsed, unsigned int& nHashUsed,
                               std::vector<uint256>& vMatch);

    unsigned int nTransactions;
    std::vector<bool> vBits;
    std::vector<uint256> vHash;
    bool fBad;
};

class CMerkleBlock
{
public:
    CBlockHeader header;
    CPartialMerkleTree txn;
    /** Position in the block and hash of each matched transaction; not sent. */
    std::vector<std::pair<unsigned int, uint256>> vMatchedTxn;

    /** Matches every transaction against the filter, which the matches update. */
    CMerkleBlock(const CBlock& block, CBloomFilter& filter);
    CMerkleBlock() = default;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(header, txn);
    }
};

#endif // ZELQUENT_MERKLEBLOCK_H
