/*
 * Builds a partial merkle tree from a block's transaction hashes and match flags, and recomputes
 * the root from such a tree. Building walks depth-first from the root, appending a bit per visited
 * node and a hash wherever it stops; extraction repeats the same walk, consuming both lists in
 * that order, so the two walks must stay in step. The root it returns proves nothing until the
 * caller compares it with the one in the block header.
 */
#include "merkleblock.h"

#include "bloom.h"
#include "hash.h"

namespace {
// More leaves than a block of the largest size could hold.
const unsigned int MAX_TREE_TRANSACTIONS = 33333;

uint256 HashPair(const uint256& left, const uint256& right)
{
    return Hash(left.begin(), left.end(), right.begin(), right.end());
}
} // namespace

CPartialMerkleTree::CPartialMerkleTree() : nTransactions(0), fBad(true) {}

CPartialMerkleTree::CPartialMerkleTree(const std::vector<uint256>& vTxid, const std::vector<bool>& vMatch)
    : nTransactions(vTxid.size()), fBad(false)
{
    int nHeight = 0;
    while (TreeWidth(nHeight) > 1)
        nHeight++;
    BuildNode(nHeight, 0, vTxid, vMatch);
}

// Recomputes the subtree from the leaves. A node without a right sibling is hashed with itself,
// and ExtractNode must pair in the same way or the roots differ.
uint256 CPartialMerkleTree::HashNode(int height, unsigned int pos, const std::vector<uint256>& vTxid)
{
    if (height == 0) return vTxid[pos];
    const uint256 left = HashNode(height - 1, pos * 2, vTxid);
    const uint256 right = pos * 2 + 1 < TreeWidth(height - 1) ? HashNode(height - 1, pos * 2 + 1, vTxid) : left;
    return HashPair(left, right);
}

// With three transactions and only the last matched, the root gives bit 1, its left child bit 0
// and a hash, its right child bit 1, and the leaf bit 1 and its hash: bits 1,0,1,1 and two hashes.
void CPartialMerkleTree::BuildNode(int height, unsigned int pos, const std::vector<uint256>& vTxid,
                                          const std::vector<bool>& vMatch)
{
    bool fParentOfMatch = false;
    for (unsigned int p = pos << height; p < (pos + 1) << height && p < nTransactions; p++)
        fParentOfMatch |= vMatch[p];
    vBits.push_back(fParentOfMatch);
    if (height == 0 || !fParentOfMatch) {
        vHash.push_back(HashNode(height, pos, vTxid));
    } else {
        BuildNode(height - 1, pos * 2, vTxid, vMatch);
        if (pos * 2 + 1 < TreeWidth(height - 1))
            BuildNode(height - 1, pos * 2 + 1, vTxid, vMatch);
    }
}

uint256 CPartialMerkleTree::ExtractNode(int height, unsigned int pos, unsigned int& nBitsUsed,
                                               unsigned int& nHashUsed, std::vector<uint256>& vMatch)
{
    if (nBitsUsed >= vBits.size()) {
        fBad = true;
        return uint256();
    }
    const bool fParentOfMatch = vBits[nBitsUsed++];
    if (height == 0 || !fParentOfMatch) {
        if (nHashUsed >= vHash.size()) {
            fBad = true;
            return uint256();
        }
        const uint256& hash = vHash[nHashUsed++];
        // A leaf with bit 0 is only a sibling needed for the proof, not a match.
        if (height == 0 && fParentOfMatch)
            vMatch.push_back(hash);
        return hash;
    }
    const uint256 left = ExtractNode(height - 1, pos * 2, nBitsUsed, nHashUsed, vMatch);
    const uint256 right = pos * 2 + 1 < TreeWidth(height - 1)
                              ? ExtractNode(height - 1, pos * 2 + 1, nBitsUsed, nHashUsed, vMatch)
                              : left;
    return HashPair(left, right);
}

// vMatch can already hold hashes when a later check fails, so use it only after checking the
// result.
uint256 CPartialMerkleTree::ExtractMatches(std::vector<uint256>& vMatch)
{
    vMatch.clear();
    if (nTransactions == 0 || nTransactions > MAX_TREE_TRANSACTIONS) return uint256();
    // Stored hashes cover disjoint, non-empty groups of leaves, so they cannot outnumber the
    // transactions.
    if (vHash.size() > nTransactions) return uint256();
    if (vBits.size() < vHash.size()) return uint256();
    int nHeight = 0;
    while (TreeWidth(nHeight) > 1)
        nHeight++;
    unsigned int nBitsUsed = 0, nHashUsed = 0;
    const uint256 hashRoot = ExtractNode(nHeight, 0, nBitsUsed, nHashUsed, vMatch);
    if (fBad) return uint256();
    // Unserialize rounds the bits up to whole bytes, so only byte counts can be compared: 4 used
    // bits and 8 read ones both make one byte.
    if ((nBitsUsed + 7) / 8 != (vBits.size() + 7) / 8) return uint256();
    if (nHashUsed != vHash.size()) return uint256();
    return hashRoot;
}

CMerkleBlock::CMerkleBlock(const CBlock& block, CBloomFilter& filter) : header(static_cast<const CBlockHeader&>(block))
{
    std::vector<bool> vMatch;
    std::vector<uint256> vHashes;
    vMatch.reserve(block.vtx.size());
    vHashes.reserve(block.vtx.size());
    for (unsigned int i = 0; i < block.vtx.size(); i++) {
        const uint256 hash = block.vtx[i].GetHash();
        // Block order matters, as a match can update the filter and so affect later transactions.
        const bool fMatch = filter.IsRelevantAndUpdate(block.vtx[i]);
        vMatch.push_back(fMatch);
        if (fMatch) vMatchedTxn.push_back(std::make_pair(i, hash));
        vHashes.push_back(hash);
    }
    txn = CPartialMerkleTree(vHashes, vMatch);
}
