/*
 * Checks how blocks, headers and block locators are serialized, hashed, printed and turned into
 * merkle trees, by comparing the results with values worked out by hand. Small helpers supply
 * fixed inputs: a sample header, transactions that differ only in lock time, and one shaped like a
 * coinstake. The tests stream these objects or call the block's own methods, then compare sizes,
 * hex text and hashes, and in several cases read the bytes back. Every test builds its own
 * objects, so the tests need no order among themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/chainedhash512.h"
#include "hash.h"
#include "hashwriter.h"
#include "primitives/block.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"

using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {

// The bytes come from the header's own stream operator, so they hold just the fields it writes for
// that version.
std::vector<unsigned char> Bytes(const CBlockHeader& header)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << header;
    return std::vector<unsigned char>(ss.begin(), ss.end());
}

// The fields carry different non-zero values, so a swapped or dropped field changes the bytes. The
// number given to uint256 lands in the first byte: 11 is written as 0b and 31 zero bytes.
CBlockHeader SampleHeader(int32_t nVersion)
{
    CBlockHeader header;
    header.nVersion = nVersion;
    header.hashPrevBlock = uint256(11);
    header.hashMerkleRoot = uint256(22);
    header.nTime = 1500000000;
    header.nBits = 0x1e0ffff0;
    header.nNonce = 42;
    header.nAccumulatorCheckpoint = uint256(33);
    return header;
}

// Distinct transactions told apart by their lock time.
CTransaction NumberedTx(uint32_t n)
{
    CMutableTransaction mtx;
    mtx.nLockTime = n;
    return CTransaction(mtx);
}

// A real previous output, an empty first output and a paying second one: this shape, in second
// place in a block, makes IsProofOfStake true.
CTransaction CoinStakeTx()
{
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(COutPoint(uint256(5), 1)));
    mtx.vout.push_back(CTxOut(0, CScript()));
    mtx.vout.push_back(CTxOut(100, CScript()));
    return CTransaction(mtx);
}

// Parent of two tree nodes: one hash over the left bytes followed by the right bytes, so swapping
// the arguments gives another result.
uint256 Node(const uint256& a, const uint256& b)
{
    return Hash(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

// Below version 4 the header is 4 + 32 + 32 + 4 + 4 + 4 = 80 bytes and is hashed with
// ChainedHash512. From version 4 on, the 32-byte checkpoint makes it 112 bytes and Hash is used.
// The -1 shows that the version is compared as a signed number.
TEST(BlockHeader, VersionDecidesFormAndHash)
{
    for (int32_t nVersion : {-1, 1, 3}) {
        const CBlockHeader header = SampleHeader(nVersion);
        const std::vector<unsigned char> v = Bytes(header);
        ASSERT_EQ(v.size(), 80u) << nVersion;
        EXPECT_EQ(header.GetHash(), ChainedHash512(v.data(), v.data() + v.size())) << nVersion;
    }
    for (int32_t nVersion : {4, 5}) {
        const CBlockHeader header = SampleHeader(nVersion);
        const std::vector<unsigned char> v = Bytes(header);
        ASSERT_EQ(v.size(), 112u) << nVersion;
        EXPECT_EQ(header.GetHash(), Hash(v.begin(), v.end())) << nVersion;
    }

    // The checkpoint is part of a version-4 header only.
    CBlockHeader h3 = SampleHeader(3), h4 = SampleHeader(4);
    const uint256 hash3 = h3.GetHash(), hash4 = h4.GetHash();
    const std::vector<unsigned char> v3 = Bytes(h3);
    h3.nAccumulatorCheckpoint = uint256(99);
    h4.nAccumulatorCheckpoint = uint256(99);
    EXPECT_EQ(h3.GetHash(), hash3);
    EXPECT_EQ(Bytes(h3), v3);
    EXPECT_NE(h4.GetHash(), hash4);

    // The layout: version, previous hash, merkle root, time, bits, nonce, checkpoint.
    EXPECT_EQ(BytesToHex(Bytes(SampleHeader(4))),
              "04000000" "0b" + std::string(62, '0') + "16" + std::string(62, '0') +
                  "002f6859" "f0ff0f1e" "2a000000" "21" + std::string(62, '0'));
}

// Four version bytes and 108 zero bytes make the 112; 108 bytes are 216 hex digits.
TEST(BlockHeader, DefaultIsVersionFiveAllZero)
{
    const std::vector<unsigned char> v = Bytes(CBlockHeader());
    ASSERT_EQ(v.size(), 112u);
    EXPECT_EQ(BytesToHex(v), "05000000" + std::string(216, '0'));
}

TEST(BlockHeader, ReadingLetsTheVersionDecide)
{
    for (int32_t nVersion : {3, 4}) {
        const CBlockHeader header = SampleHeader(nVersion);
        CDataStream ss(SER_TYPE_DISK, 0);
        // The extra byte is a probe. It comes back as 0xee only if the reader stopped exactly at
        // the header's end, after 80 bytes for version 3 or 112 for version 4.
        ss << header << uint8_t(0xee);
        // Starts out as version 5, so the right length can only come from the version found in the
        // stream.
        CBlockHeader back;
        uint8_t nTrailer;
        ss >> back >> nTrailer;
        EXPECT_EQ(nTrailer, 0xee) << nVersion;
        EXPECT_EQ(back.GetHash(), header.GetHash()) << nVersion;
    }
}

TEST(Block, SignatureOnlyInProofOfStakeBlocks)
{
    // One coinstake-shaped transaction alone is proof of work: no signature goes out.
    CBlock blockPow;
    blockPow.vtx.push_back(CoinStakeTx());
    blockPow.vchBlockSig = {1, 2, 3};
    EXPECT_TRUE(blockPow.IsProofOfWork());
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << blockPow;
    // Header, one count byte for a single transaction, then the transaction. The three signature
    // bytes must not be counted.
    EXPECT_EQ(ss.size(), 112u + 1 + GetSerializeSize(blockPow.vtx[0], SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    EXPECT_EQ(blockPow.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION), ss.size());
    CBlock back;
    // The old signature shows that reading a proof-of-work block clears the field, though the
    // stream holds nothing for it.
    back.vchBlockSig = {9};
    ss >> back;
    EXPECT_TRUE(back.vchBlockSig.empty());

    // A proof-of-stake block with an empty signature writes a zero length byte.
    CBlock blockPos;
    blockPos.vtx.push_back(NumberedTx(1));
    blockPos.vtx.push_back(CoinStakeTx());
    EXPECT_TRUE(blockPos.IsProofOfStake());
    EXPECT_FALSE(blockPos.IsZerocoinStake());
    CDataStream ssPos(SER_TYPE_DISK, 0);
    ssPos << blockPos;
    EXPECT_EQ(ssPos[ssPos.size() - 1], 0);
    EXPECT_EQ(blockPos.GetSerializeSize(SER_TYPE_DISK, 0), ssPos.size());
    CBlock backPos;
    ssPos >> backPos;
    EXPECT_TRUE(ssPos.empty());
    EXPECT_TRUE(backPos.IsProofOfStake());
    EXPECT_TRUE(backPos.vchBlockSig.empty());

    // And with a signature, it round-trips.
    blockPos.vchBlockSig = {0xde, 0xad};
    CDataStream ssSig(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssSig << blockPos;
    // backPos still holds the two transactions of the earlier read, so the size of 2 below also
    // shows that reading replaces them instead of appending.
    ssSig >> backPos;
    EXPECT_EQ(backPos.vchBlockSig, blockPos.vchBlockSig);
    ASSERT_EQ(backPos.vtx.size(), 2u);
    EXPECT_EQ(backPos.vtx[1].GetHash(), blockPos.vtx[1].GetHash());
    EXPECT_EQ(backPos.GetHash(), blockPos.GetHash());
}

// The payee leaves the stream bytes unchanged and follows a copy of the block, but SetNull and
// construction from a header drop it.
TEST(Block, PayeeIsMemoryOnly)
{
    CBlock block;
    block.vtx.push_back(NumberedTx(1));
    CDataStream ssPlain(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssPlain << block;

    block.payee = CScript() << OP_TRUE;
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << block;
    EXPECT_EQ(ss.str(), ssPlain.str());

    const CBlock copy(block);
    EXPECT_EQ(copy.payee, block.payee);

    CBlock back;
    back.payee = block.payee;
    back.SetNull();
    EXPECT_TRUE(back.payee.empty());
    // The cast picks the constructor that takes a header; without it the copy constructor would
    // run and bring the payee along.
    EXPECT_TRUE(CBlock(static_cast<const CBlockHeader&>(block)).payee.empty());
}

TEST(Block, MerkleRootOfOneToFourTransactions)
{
    const uint256 h0 = NumberedTx(0).GetHash(), h1 = NumberedTx(1).GetHash(), h2 = NumberedTx(2).GetHash(),
                  h3 = NumberedTx(3).GetHash();
    const struct {
        int nTx;
        uint256 root;
    } cases[] = {
        {1, h0},
        {2, Node(h0, h1)},
        {3, Node(Node(h0, h1), Node(h2, h2))},  // the odd last hash pairs with itself
        {4, Node(Node(h0, h1), Node(h2, h3))},
    };
    for (const auto& c : cases) {
        CBlock block;
        for (int i = 0; i < c.nTx; ++i)
            block.vtx.push_back(NumberedTx(i));
        // Starts as true so that the call has to clear it.
        bool fMutated = true;
        EXPECT_EQ(block.BuildMerkleTree(&fMutated), c.root) << c.nTx;
        EXPECT_FALSE(fMutated) << c.nTx;
        // The tree is stored flat, level after level: three transactions give 3 + 2 + 1 = 6 nodes,
        // four give 4 + 2 + 1 = 7. The repeat of an odd last hash takes no place.
        EXPECT_EQ(block.vMerkleTree.size(), c.nTx == 1 ? 1u : c.nTx == 2 ? 3u : c.nTx == 3 ? 6u : 7u);
    }

    CBlock empty;
    bool fMutated = true;
    EXPECT_EQ(empty.BuildMerkleTree(&fMutated), uint256());
    EXPECT_FALSE(fMutated);
}

// An odd last hash is paired with itself, so the lists 0,1,2 and 0,1,2,2 share one root. The root
// cannot tell them apart; only the flag can.
TEST(Block, MerkleMutationFlagOnDuplicatedLastPair)
{
    CBlock block;
    block.vtx = {NumberedTx(0), NumberedTx(1), NumberedTx(2), NumberedTx(2)};
    bool fMutated = false;
    const uint256 root = block.BuildMerkleTree(&fMutated);
    EXPECT_TRUE(fMutated);

    // The duplicated list has the same root as the three-transaction list.
    CBlock block3;
    block3.vtx = {NumberedTx(0), NumberedTx(1), NumberedTx(2)};
    EXPECT_EQ(block3.BuildMerkleTree(), root);

    CBlock block2;
    block2.vtx = {NumberedTx(7), NumberedTx(7)};
    block2.BuildMerkleTree(&fMutated);
    EXPECT_TRUE(fMutated);

    // Equal hashes that are not the level's last pair do not set the flag.
    CBlock block4;
    block4.vtx = {NumberedTx(5), NumberedTx(5), NumberedTx(1), NumberedTx(2)};
    // The flag is still true from the call before, so false here means that this call reset it.
    block4.BuildMerkleTree(&fMutated);
    EXPECT_FALSE(fMutated);
}

TEST(Block, MerkleBranchesLeadToTheRoot)
{
    // One to nine covers full trees and odd levels at several depths: nine leaves give levels of
    // 9, 5, 3, 2 and 1.
    for (int nTx = 1; nTx <= 9; ++nTx) {
        CBlock block;
        for (int i = 0; i < nTx; ++i)
            block.vtx.push_back(NumberedTx(i));
        const uint256 root = block.BuildMerkleTree();
        for (int i = 0; i < nTx; ++i) {
            const std::vector<uint256> branch = block.GetMerkleBranch(i);
            // A branch lists only the sibling hashes. The position tells on which side each one
            // belongs, so it must be the transaction's own index.
            EXPECT_EQ(CBlock::CheckMerkleBranch(block.vtx[i].GetHash(), branch, i), root) << nTx << "/" << i;
        }
        // A position of -1 gives the zero hash instead of a root.
        EXPECT_EQ(CBlock::CheckMerkleBranch(root, block.GetMerkleBranch(0), -1), uint256());
    }
    // The branch builds the tree when it was never built.
    CBlock block;
    block.vtx = {NumberedTx(0), NumberedTx(1)};
    EXPECT_EQ(block.GetMerkleBranch(0), std::vector<uint256>{NumberedTx(1).GetHash()});
    EXPECT_TRUE(CBlock().GetMerkleBranch(0).empty());
}

TEST(Block, TextForm)
{
    CBlock block(SampleHeader(5));
    block.vtx.push_back(NumberedTx(0));
    const std::string str = block.ToString();
    EXPECT_THAT(str, StartsWith("CBlock(hash=" + block.GetHash().GetHex() + ", ver=5, hashPrevBlock=" +
                                uint256(11).GetHex() + ", hashMerkleRoot=" + uint256(22).GetHex() +
                                ", nTime=1500000000, nBits=1e0ffff0, nNonce=42, vtx=1)\n  CTransaction(hash="));
    // No tree has been built yet, so nothing follows the label. After BuildMerkleTree the single
    // transaction's hash is the whole tree.
    EXPECT_THAT(str, EndsWith(")\n\n  vMerkleTree: \n"));

    block.BuildMerkleTree();
    EXPECT_THAT(block.ToString(), EndsWith("  vMerkleTree:  " + NumberedTx(0).GetHash().GetHex() + "\n"));
}

TEST(BlockLocator, VersionOnlyOutsideHashStreams)
{
    const CBlockLocator locator(std::vector<uint256>{uint256(1), uint256(2)});
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << locator;
    // Four version bytes, one count byte and two hashes of 32 bytes. A hash stream leaves out the
    // first four.
    EXPECT_EQ(ss.size(), 4u + 1 + 64);
    EXPECT_EQ(BytesToHex(ss.begin(), ss.begin() + 5), "0415010002");  // 70916, then the count

    CHashWriter hw(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    hw << locator;
    CDataStream ssHash(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ssHash << locator;
    EXPECT_EQ(ssHash.size(), 1u + 64);
    // Both ways of hashing must see the same bytes, so the writer has to leave out the version as
    // well.
    EXPECT_EQ(hw.GetHash(), Hash(ssHash.begin(), ssHash.end()));

    CBlockLocator back;
    ss >> back;
    EXPECT_EQ(back.vHave, locator.vHave);
    EXPECT_TRUE(ss.empty());
}
