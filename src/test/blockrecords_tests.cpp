/*
 * Checks how blocks are written to and read from the block files, and how transactions and outputs
 * are found in them. Store() writes a lone block by position, while the chain fixture also
 * connects three blocks and records their transactions, so lookups can go through the index, the
 * coins records or a named block. Failure cases bend one entry or record at a time and compare the
 * logged error, which shows the reason for a refusal.
 */
#include "blockrecords.h"

#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include "blockfiles.h"
#include "blocktreedb.h"
#include "chainparams.h"
#include "coins.h"
#include "test/onetxmempool.h"
#include "test/storagechain.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"
#include "streams.h"
#include "validationstate.h"
#include "version.h"
#include "chainstate.h"

namespace fs = boost::filesystem;

namespace {

class BlockRecordsTest : public ChainStorageTest
{
protected:
    CDiskBlockPos Store(const CBlock& block)
    {
        CValidationState state;
        CDiskBlockPos pos;
        const unsigned int nSize = static_cast<unsigned int>(block.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
        // Room is reserved for the block and the 8 bytes in front of it, the network's 4 magic
        // bytes and a 4-byte size. Reserving the block's size alone would let the next record
        // overlap this one.
        EXPECT_TRUE(FindBlockPos(state, pos, nSize + 8, 1, block.nTime));
        EXPECT_TRUE(WriteBlockToDisk(block, pos));
        return pos;
    }
};

// The main network's rules, where a proof-of-work header must meet its target.
class BlockRecordsMainRulesTest : public BlockRecordsTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::UNITTEST; }
};

TEST_F(BlockRecordsTest, RecordLayoutAndReadBack)
{
    const CBlock block1 = MakeTestBlock(uint256(), 1, nullptr, 40, 0);
    const CBlock block2 = MakeTestBlock(block1.GetHash(), 2, &block1.vtx[0], 40, 300);
    const CDiskBlockPos pos1 = Store(block1);
    const CDiskBlockPos pos2 = Store(block2);
    // The stored positions point past each record's 8-byte header.
    EXPECT_EQ(pos1, CDiskBlockPos(0, 8));
    const uint64_t nSize1 = block1.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber);
    // The first header, the first block and the second header lie before it: a first block of 200
    // bytes would put the second at 8 + 200 + 8 = 216.
    EXPECT_EQ(pos2, CDiskBlockPos(0, static_cast<unsigned int>(8 + nSize1 + 8)));

    fs::ifstream in(GetBlockPosFilename(pos1, "blk"), std::ios::binary);
    std::string strHeader(8, '\0');
    in.read(&strHeader[0], 8);
    const MessageStartChars& magic = Params().MessageStart();
    EXPECT_EQ(strHeader.substr(0, 4), std::string(reinterpret_cast<const char*>(magic), 4));
    // The size is stored lowest byte first: 2c 01 00 00 is 0x12c = 300. The top byte is widened to
    // unsigned before the shift, as a value of 0x80 or more shifted by 24 would not fit a signed
    // int.
    const uint32_t nStoredSize = static_cast<unsigned char>(strHeader[4]) | static_cast<unsigned char>(strHeader[5]) << 8 |
                                 static_cast<unsigned char>(strHeader[6]) << 16 |
                                 static_cast<uint32_t>(static_cast<unsigned char>(strHeader[7])) << 24;
    EXPECT_EQ(nStoredSize, nSize1);

    CBlock read;
    // Reading the second record also proves that writing it respected the first one's length.
    ASSERT_TRUE(ReadBlockFromDisk(read, pos2));
    EXPECT_EQ(read.GetHash(), block2.GetHash());
    ASSERT_EQ(read.vtx.size(), 2u);
    EXPECT_EQ(read.vtx[1].GetHash(), block2.vtx[1].GetHash());
}

TEST_F(BlockRecordsTest, ReadThroughTheIndex)
{
    LOCK(cs_main);
    const CBlock block = MakeTestBlock(uint256(), 0, nullptr);
    CBlockIndex* pindex = StoreTestBlock(block, nullptr);
    ASSERT_NE(pindex, nullptr);
    CBlock read;
    ASSERT_TRUE(ReadBlockFromDisk(read, pindex));
    EXPECT_EQ(read.GetHash(), block.GetHash());

    // An entry without data has no position to read from.
    CBlockIndex* pindexNoData = InsertBlockIndex(uint256(12345));
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(ReadBlockFromDisk(read, pindexNoData)); });
    EXPECT_EQ(strLog, "ERROR: ReadBlockFromDisk : OpenBlockFile failed\n");

    // An entry whose position holds another block.
    pindexNoData->nFile = pindex->nFile;
    pindexNoData->nDataPos = pindex->nDataPos;
    // Without this flag the entry would count as having no data and fail as above, before the
    // hashes are compared.
    pindexNoData->nStatus |= BLOCK_HAVE_DATA;
    strLog = CaptureLog([&] { EXPECT_FALSE(ReadBlockFromDisk(read, pindexNoData)); });
    EXPECT_EQ(strLog, "ReadBlockFromDisk : block=" + block.GetHash().GetHex() + " index=" + uint256(12345).GetHex() +
                          "\nERROR: ReadBlockFromDisk(CBlock&, CBlockIndex*) : GetHash() doesn't match index\n");
}

TEST_F(BlockRecordsMainRulesTest, ProofOfWorkIsCheckedOnRead)
{
    const CBlock& genesis = Params().GenesisBlock();
    const CDiskBlockPos pos = Store(genesis);
    CBlock read;
    ASSERT_TRUE(ReadBlockFromDisk(read, pos));
    EXPECT_EQ(read.GetHash(), Params().HashGenesisBlock());

    // The same block with another nonce misses its target.
    CBlock changed = genesis;
    // Flipping the lowest bit is enough to give the header a different hash. Writing makes no such
    // check, so Store() still succeeds and the error appears on reading.
    changed.nNonce ^= 1;
    const CDiskBlockPos posChanged = Store(changed);
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(ReadBlockFromDisk(read, posChanged)); });
    EXPECT_NE(strLog.find("ERROR: ReadBlockFromDisk : Errors in block header\n"), std::string::npos) << strLog;

    // A proof-of-stake block is returned without that check.
    CBlock stake = changed;
    CMutableTransaction coinstake;
    coinstake.vin.push_back(CTxIn(uint256(77), 0));
    coinstake.vout.resize(2);
    coinstake.vout[0].SetEmpty();
    coinstake.vout[1] = CTxOut(100, CScript() << OP_TRUE);
    stake.vtx.push_back(CTransaction(coinstake));
    stake.vchBlockSig = {1, 2, 3};
    ASSERT_TRUE(stake.IsProofOfStake());
    const CDiskBlockPos posStake = Store(stake);
    ASSERT_TRUE(ReadBlockFromDisk(read, posStake));
    EXPECT_EQ(read.vchBlockSig, stake.vchBlockSig);
}

// The transaction-index records of a block as block connection writes them.
std::vector<std::pair<uint256, CDiskTxPos>> TxIndexOf(const CBlock& block, const CDiskBlockPos& pos)
{
    std::vector<std::pair<uint256, CDiskTxPos>> v;
    // Offsets count from the end of the block header, so the first transaction lies behind the
    // transaction count, which takes one byte for fewer than 253 transactions.
    CDiskTxPos postx(pos, GetSizeOfCompactSize(block.vtx.size()));
    for (const CTransaction& tx : block.vtx) {
        v.emplace_back(tx.GetHash(), postx);
        // Moves on by the size just passed: after a count of one byte, transactions of 100 and 60
        // bytes get the offsets 1 and 101.
        postx.nTxOffset += static_cast<uint32_t>(GetSerializeSize(tx, SER_TYPE_DISK, nClientVersionNumber));
    }
    return v;
}

// Adds a small connected chain, so that coins records and transaction index agree with the block
// files before a test disturbs one of them.
class BlockRecordsChainTest : public BlockRecordsTest
{
protected:
    std::vector<CBlock> vBlocks;

    // Genesis and two blocks, connected; block 2 spends output 1 of block 1's coinbase.
    void SetUp() override
    {
        BlockRecordsTest::SetUp();
        LOCK(cs_main);
        CBlockIndex* pprev = nullptr;
        for (int h = 0; h < 3; ++h) {
            // Points into the vector that is about to grow. That holds because MakeTestBlock() has
            // finished with it before push_back() can move the elements.
            const CTransaction* prevCoinbase = h >= 2 ? &vBlocks.back().vtx[0] : nullptr;
            vBlocks.push_back(MakeTestBlock(pprev != nullptr ? pprev->GetBlockHash() : uint256(), h, prevCoinbase, 40, 50 * h));
            CBlockIndex* pindex = StoreTestBlock(vBlocks.back(), pprev);
            ASSERT_NE(pindex, nullptr);
            ASSERT_TRUE(ConnectTestBlock(vBlocks.back(), pindex));
            ASSERT_TRUE(pblocktree->WriteTxIndex(TxIndexOf(vBlocks.back(), pindex->GetBlockPos())));
            pprev = pindex;
        }
    }
};

TEST_F(BlockRecordsChainTest, TransactionIndexLookup)
{
    fTxIndex = true;
    for (const CBlock& block : vBlocks) {
        for (const CTransaction& tx : block.vtx) {
            CTransaction found;
            uint256 hashBlock;
            ASSERT_TRUE(GetTransaction(tx.GetHash(), found, hashBlock, false));
            EXPECT_EQ(found.GetHash(), tx.GetHash());
            EXPECT_EQ(hashBlock, block.GetHash());
        }
    }
    // What the index does not know is not looked for elsewhere.
    {
        LOCK(cs_main);
        // Removes the index record under its database key, the letter t with the transaction id.
        // The block file and the coins record stay, and LookupWithoutTheIndex finds this very
        // transaction through them, so the failure below shows that an active index has the last
        // word.
        pblocktree->Erase(std::make_pair('t', vBlocks[2].vtx[1].GetHash()));
    }
    CTransaction found;
    uint256 hashBlock;
    EXPECT_FALSE(GetTransaction(vBlocks[2].vtx[1].GetHash(), found, hashBlock, true));

    // An index record pointing at another transaction is caught.
    {
        LOCK(cs_main);
        CDiskTxPos wrong;
        ASSERT_TRUE(pblocktree->ReadTxIndex(vBlocks[0].vtx[0].GetHash(), wrong));
        // Files block 1's coinbase under the position of the genesis coinbase: the read succeeds
        // but yields another id.
        pblocktree->WriteTxIndex({{vBlocks[1].vtx[0].GetHash(), wrong}});
    }
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(GetTransaction(vBlocks[1].vtx[0].GetHash(), found, hashBlock, false)); });
    EXPECT_EQ(strLog, "ERROR: GetTransaction : txid mismatch\n");

    // The memory pool is asked first and leaves the block hash alone.
    OneTxMempool pool;
    CMutableTransaction mtx;
    mtx.vout.push_back(CTxOut(1, CScript() << OP_TRUE));
    pool.tx = CTransaction(mtx);
    // Declared after pool, so the seam is taken down before the object it refers to.
    ScopedSeam installPool(SetMempoolTxSource, pool);
    // A marker value: finding it unchanged afterwards proves that the hash was not written.
    hashBlock = uint256(99);
    ASSERT_TRUE(GetTransaction(pool.tx.GetHash(), found, hashBlock, false));
    EXPECT_EQ(found.GetHash(), pool.tx.GetHash());
    EXPECT_EQ(hashBlock, uint256(99));
}

TEST_F(BlockRecordsChainTest, RawRecordIsTheNetworkSerialization)
{
    LOCK(cs_main);
    for (const CBlock& block : vBlocks) {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        // Serialised afresh with the network's type and version, to be compared byte by byte with
        // the stored record.
        ss << block;
        std::vector<unsigned char> vchBlock;
        ASSERT_TRUE(ReadRawBlockFromDisk(vchBlock, LookupBlockIndex(block.GetHash())));
        EXPECT_EQ(std::string(vchBlock.begin(), vchBlock.end()), ss.str());
    }
    // An entry whose position names another block's record, and one without data.
    CBlockIndex wrong = *LookupBlockIndex(vBlocks[2].GetHash());
    wrong.nDataPos = LookupBlockIndex(vBlocks[1].GetHash())->nDataPos;
    std::vector<unsigned char> vchBlock;
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(ReadRawBlockFromDisk(vchBlock, &wrong)); });
    EXPECT_NE(strLog.find("is not block " + vBlocks[2].GetHash().GetHex()), std::string::npos) << strLog;
    wrong.nStatus &= ~BLOCK_HAVE_DATA;
    CaptureLog([&] { EXPECT_FALSE(ReadRawBlockFromDisk(vchBlock, &wrong)); });
}

TEST_F(BlockRecordsChainTest, LookupWithoutTheIndex)
{
    fTxIndex = false;
    CTransaction found;
    uint256 hashBlock;
    // Through the coins record's height.
    ASSERT_TRUE(GetTransaction(vBlocks[2].vtx[1].GetHash(), found, hashBlock, true));
    EXPECT_EQ(hashBlock, vBlocks[2].GetHash());
    // The same transaction as above: with the index off, the flag decides whether the coins record
    // is consulted at all.
    EXPECT_FALSE(GetTransaction(vBlocks[2].vtx[1].GetHash(), found, hashBlock, false));

    // Block 1's coinbase still has output 0 unspent: found. Make its record vanish and it
    // is found only when the caller names the block.
    ASSERT_TRUE(GetTransaction(vBlocks[1].vtx[0].GetHash(), found, hashBlock, true));
    {
        LOCK(cs_main);
        pcoinsTip->ModifyCoins(vBlocks[1].vtx[0].GetHash())->Clear();
    }
    EXPECT_FALSE(GetTransaction(vBlocks[1].vtx[0].GetHash(), found, hashBlock, true));
    // The lock is needed to read the active chain, not to keep the entry pointer afterwards.
    const CBlockIndex* pindex1 = [] {
        LOCK(cs_main);
        return chainActive[1];
    }();
    // Naming the block replaces the height that the cleared coins record can no longer supply.
    ASSERT_TRUE(GetTransaction(vBlocks[1].vtx[0].GetHash(), found, hashBlock, true, pindex1));
    EXPECT_EQ(hashBlock, vBlocks[1].GetHash());
}

TEST_F(BlockRecordsChainTest, GetOutput)
{
    const CTransaction& tx = vBlocks[1].vtx[0];
    CValidationState state;
    CTxOut out;
    // Block 2 has already spent this output, so the answer has to come from the transaction itself
    // rather than from the unspent coins.
    ASSERT_TRUE(GetOutput(tx.GetHash(), 1, state, out));
    EXPECT_EQ(out, tx.vout[1]);

    // Index 1 was the last valid one, so 2 is the first past the end.
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(GetOutput(tx.GetHash(), 2, state, out)); });
    EXPECT_EQ(strLog, "ERROR: Output not found, invalid index 2 for " + tx.GetHash().GetHex() + "\n");
    EXPECT_TRUE(state.IsInvalid());
    int nDoS = 0;
    EXPECT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);

    // A fresh state, because the first is already invalid and would hide whether this call set
    // anything.
    CValidationState stateUnknown;
    strLog = CaptureLog([&] { EXPECT_FALSE(GetOutput(uint256(4242), 0, stateUnknown, out)); });
    EXPECT_EQ(strLog, "ERROR: Output not found\n");
    EXPECT_TRUE(stateUnknown.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);
}

} // namespace
