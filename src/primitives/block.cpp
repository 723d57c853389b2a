/*
 * Hashes headers and builds, samples and checks merkle trees. BuildMerkleTree leaves every level
 * in vMerkleTree; GetMerkleBranch reads that cache and builds it only when empty, so a change to
 * vtx after a build needs a new build first. CheckMerkleBranch needs no block: it climbs from a
 * leaf to the root with the branch alone.
 */
#include "primitives/block.h"

#include <algorithm>
#include <cstring>

#include "crypto/chainedhash512.h"
#include "hash.h"
#include "textformat.h"

namespace {
// Serializes a header into a buffer on the stack: hashing a header allocates nothing.
class CHeaderBuffer
{
    // Room for 80 bytes of fixed fields plus the 32-byte checkpoint. write() checks no bounds, so
    // a larger header needs a larger buffer.
    char buf[112];
    size_t nPos = 0;

public:
    void write(const char* pch, size_t n)
    {
        std::memcpy(buf + nPos, pch, n);
        nPos += n;
    }
    int GetType() const { return SER_TYPE_HASH; }
    int GetVersion() const { return NETWORK_PROTOCOL_VERSION; }
    const unsigned char* begin() const { return reinterpret_cast<const unsigned char*>(buf); }
    const unsigned char* end() const { return begin() + nPos; }
};
} // namespace

uint256 CBlockHeader::GetHash() const
{
    CHeaderBuffer header;
    ::Serialize(header, *this);
    // The same limit decides in SerializationOp whether the checkpoint is written, so the two must
    // change together.
    if (nVersion <= 3) return ChainedHash512(header.begin(), header.end());
    return Hash(header.begin(), header.end());
}

uint64_t CBlock::GetSerializeSize(int nType, int nVersion) const
{
    return ::GetSerializeSize(*this, nType, nVersion);
}

uint256 CBlock::BuildMerkleTree(bool* pfMutated) const
{
    // Becomes true for the list a, b, c, c, whose root equals that of a, b, c.
    bool fMutated = false;
    vMerkleTree.clear();
    vMerkleTree.reserve(vtx.size() * 2 + 16);
    for (const CTransaction& tx : vtx)
        vMerkleTree.push_back(tx.GetHash());
    // Where the current level starts. Three transactions give leaves 0 to 2, nodes 3 and 4 (4
    // hashes leaf 2 with itself) and the root at 5.
    size_t j = 0;
    for (size_t nSize = vtx.size(); nSize > 1; nSize = (nSize + 1) / 2) {
        // Only the last pair of a level can be two equal hashes that no odd count explains.
        if (nSize % 2 == 0 && vMerkleTree[j + nSize - 2] == vMerkleTree[j + nSize - 1]) fMutated = true;
        // The level's pairs lie side by side, 64 bytes each: one batch hashes them all.
        const size_t nPairs = nSize / 2;
        // Grown before any pointer into it is taken, since growing may move the nodes.
        vMerkleTree.resize(j + nSize + (nSize + 1) / 2);
        SHA256D64(vMerkleTree[j + nSize].begin(), vMerkleTree[j].begin(), nPairs);
        if (nSize % 2) {
            // An odd level pairs its last hash with itself.
            unsigned char last[64];
            std::memcpy(last, vMerkleTree[j + nSize - 1].begin(), 32);
            std::memcpy(last + 32, vMerkleTree[j + nSize - 1].begin(), 32);
            SHA256D64(vMerkleTree[j + nSize + nPairs].begin(), last, 1);
        }
        j += nSize;
    }
    if (pfMutated) *pfMutated = fMutated;
    return vMerkleTree.empty() ? uint256() : vMerkleTree.back();
}

std::vector<uint256> CBlock::GetMerkleBranch(int nIndex) const
{
    if (vMerkleTree.empty()) BuildMerkleTree();
    std::vector<uint256> vMerkleBranch;
    size_t j = 0;
    for (size_t nSize = vtx.size(); nSize > 1; nSize = (nSize + 1) / 2) {
        // Index 2 of 3 wants sibling 3, past the end, and gets leaf 2 itself; one level up, index
        // 1 gets node 3.
        const size_t i = std::min(static_cast<size_t>(nIndex ^ 1), nSize - 1);
        vMerkleBranch.push_back(vMerkleTree[j + i]);
        nIndex >>= 1;
        j += nSize;
    }
    return vMerkleBranch;
}

uint256 CBlock::CheckMerkleBranch(uint256 hash, const std::vector<uint256>& vMerkleBranch, int nIndex)
{
    if (nIndex == -1) return uint256();
    for (const uint256& otherside : vMerkleBranch) {
        // Bit k of the index tells the side at level k: index 2 (binary 10) is hashed on the left
        // first, then on the right.
        if (nIndex & 1)
            hash = Hash(otherside.begin(), otherside.end(), hash.begin(), hash.end());
        else
            hash = Hash(hash.begin(), hash.end(), otherside.begin(), otherside.end());
        nIndex >>= 1;
    }
    return hash;
}

std::string CBlock::ToString() const
{
    std::string str = FormatToString(
        "CBlock(hash=%s, ver=%d, hashPrevBlock=%s, hashMerkleRoot=%s, nTime=%u, nBits=%08x, nNonce=%u, vtx=%u)\n",
        GetHash().ToString(), nVersion, hashPrevBlock.ToString(), hashMerkleRoot.ToString(), nTime, nBits, nNonce,
        vtx.size());
    for (const CTransaction& tx : vtx)
        str += "  " + tx.ToString() + "\n";
    str += "  vMerkleTree: ";
    for (const uint256& node : vMerkleTree)
        str += " " + node.ToString();
    str += "\n";
    return str;
}
