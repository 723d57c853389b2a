/*
 * Writes regtest chains to files in the block-file format, feeds them to LoadExternalBlockFile and
 * checks the tip, the log and the blocks left waiting for a parent. With a position given, as in a
 * reindex, blocks are registered where they already lie and a child may precede its parent;
 * without one such a child is dropped. The reindex tests start without a genesis block, set the
 * global fReindex around the load and clear it before LoadBlockIndex. The last test covers
 * restarts and imports no file.
 */
#include "test/util/regtestchainsetup.h"

#include "blockfiles.h"
#include "chainparams.h"
#include "chainstate.h"
#include "test/util/outputcapture.h"

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <cstdio>

namespace {

// The chain the import tests read: 30 blocks with spends, built once per test binary.
const std::vector<CBlock>& ImportChain()
{
    // Genesis is not in the vector, so index i holds the block of height i + 1: ImportChain()[11]
    // is block 12.
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(30);
    return vBlocks;
}

std::vector<unsigned char> MessageStart()
{
    const unsigned char* pch = Params().MessageStart();
    return std::vector<unsigned char>(pch, pch + 4);
}

std::vector<unsigned char> Concat(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Garbage of every kind the scan must survive, in front of some records: noise, a message
// start with a size too small or too large, the first magic byte alone, a run of zeros, and a
// record cut short (its claimed size runs into the next record).
std::vector<unsigned char> Garbage(size_t n)
{
    // For n = 0, 7, 14 and so on the default applies and the result is empty.
    switch (n % 7) {
    case 1:
        return {0x13, 0x37, 0x00, 0xff, 0x42};
    case 2:
        // The size field is little-endian: 79, one byte short of an 80-byte block header.
        return Concat(MessageStart(), {79, 0, 0, 0, 0xaa, 0xbb});
    case 3:
        return Concat(MessageStart(), {0x81, 0x84, 0x1e, 0x00}); // 2,000,001
    case 4:
        return {Params().MessageStart()[0], 0x01, Params().MessageStart()[0]};
    case 5:
        return std::vector<unsigned char>(300, 0);
    case 6:
        // 0x2c, 0x01 is 300, but only 40 bytes follow, so the claimed range covers 260 bytes of
        // what comes next. To keep that next record the scan has to resume inside the claimed
        // range.
        return Concat(Concat(MessageStart(), {0x2c, 0x01, 0x00, 0x00}), std::vector<unsigned char>(40, 0x05));
    default:
        return {};
    }
}

class BlockImportTest : public ActivationTest
{
protected:
    bool SetUpGenesis() const override { return fGenesisFirst; }
    bool fGenesisFirst = true;

    // The callers here do not close the handle; they pass it on to LoadExternalBlockFile. A failed
    // open is reported without stopping the test, and null is returned.
    FILE* Open(const boost::filesystem::path& path)
    {
        FILE* file = std::fopen(path.string().c_str(), "rb");
        EXPECT_NE(file, nullptr) << path;
        return file;
    }

    /** The genesis block first (the import of our own files must find it), then vBlocks. */
    static std::vector<CBlock> WithGenesis(const std::vector<CBlock>& vBlocks)
    {
        // With genesis at the front the index equals the height: v[12] is block 12.
        std::vector<CBlock> v{Params().GenesisBlock()};
        v.insert(v.end(), vBlocks.begin(), vBlocks.end());
        return v;
    }
};

// A chain past the proof-of-stake switch: its staked part is built over the process-wide
// block index, so before the node's chain state is set up.
class StakedChainImportTest : public BlockImportTest
{
protected:
    std::vector<CBlock> vChain;

    void SetUp() override
    {
        // BuildRegtestChain runs before the base SetUp here, so the network has to be selected
        // first.
        SelectParams(CBaseChainParams::REGTEST);
        vChain = BuildRegtestChain(270);
        BlockImportTest::SetUp();
    }
};

class ReindexTest : public BlockImportTest
{
protected:
    // The genesis block has to come out of the imported file, as on a node whose index is being
    // rebuilt.
    bool SetUpGenesis() const override { return false; }
};

} // namespace

TEST_F(ReindexTest, OwnBlockFileWithGarbageAndAChildBeforeItsParentLoadsTheWholeChain)
{
    std::vector<CBlock> vBlocks = WithGenesis(ImportChain());
    std::swap(vBlocks[11], vBlocks[12]); // block 12 before its parent 11
    const boost::filesystem::path path = NetDir() / "blocks" / "blk00000.dat";
    ASSERT_TRUE(WriteImportFile(path.string(), vBlocks, Garbage));

    fReindex = true;
    CDiskBlockPos pos(0, 0);
    std::string strLog;
    strLog = CaptureLog([&] { EXPECT_TRUE(LoadExternalBlockFile(Open(path), &pos)); });
    fReindex = false;
    EXPECT_NE(strLog.find("Processing out of order child " + ImportChain()[11].GetHash().ToString() + " of " +
                          ImportChain()[10].GetHash().ToString()),
              std::string::npos);
    EXPECT_NE(strLog.find("Loaded 31 blocks from external file in "), std::string::npos);
    EXPECT_TRUE(LoadBlockIndex());

    EXPECT_EQ(Height(), 30);
    EXPECT_EQ(Tip()->GetBlockHash(), ImportChain().back().GetHash());
    {
        LOCK(cs_BlocksAwaitingParent);
        EXPECT_TRUE(BlocksAwaitingParent().empty());
    }
    // Registered where they lie: nothing was written to the block file.
    EXPECT_EQ(ReadBlock(Tip()).GetHash(), Tip()->GetBlockHash());
    uint64_t nFileSize = boost::filesystem::file_size(path);
    FlushStateToDiskAlways();
    EXPECT_EQ(boost::filesystem::file_size(path), nFileSize);
}

TEST_F(BlockImportTest, ImportWithoutAPositionDropsAChildBeforeItsParent)
{
    std::vector<CBlock> vBlocks = WithGenesis(ImportChain());
    std::swap(vBlocks[11], vBlocks[12]);
    const boost::filesystem::path path = pathDataDir / "bootstrap.dat";
    ASSERT_TRUE(WriteImportFile(path.string(), vBlocks, Garbage));

    const std::string strLog = CaptureLog([&] { EXPECT_TRUE(LoadExternalBlockFile(Open(path))); });
    EXPECT_NE(strLog.find("LoadExternalBlockFile: Out of order block " + ImportChain()[11].GetHash().ToString() +
                          ", parent " + ImportChain()[10].GetHash().ToString() + " not known\n"),
              std::string::npos);
    // Block 12 was dropped, so nothing after block 11 has a parent.
    EXPECT_EQ(Height(), 11);
    LOCK(cs_BlocksAwaitingParent);
    EXPECT_TRUE(BlocksAwaitingParent().empty());
}

TEST_F(BlockImportTest, FileOfStoredBlocksEmptyFileAndZerosLoadNothing)
{
    const boost::filesystem::path path = pathDataDir / "chain.dat";
    ASSERT_TRUE(WriteImportFile(path.string(), ImportChain()));
    EXPECT_TRUE(LoadExternalBlockFile(Open(path)));
    EXPECT_EQ(Height(), 30);

    // A second pass finds only blocks that are already stored, so the result is false and neither
    // a "Loaded" nor an "ACCEPTED" line may appear.
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(LoadExternalBlockFile(Open(path))); });
    EXPECT_EQ(strLog.find("Loaded"), std::string::npos);
    EXPECT_EQ(strLog.find("ACCEPTED"), std::string::npos);

    const boost::filesystem::path pathEmpty = pathDataDir / "empty.dat";
    const boost::filesystem::path pathZeros = pathDataDir / "zeros.dat";
    {
        FILE* file = std::fopen(pathEmpty.string().c_str(), "wb");
        std::fclose(file);
        file = std::fopen(pathZeros.string().c_str(), "wb");
        // Five million bytes are more than twice the size that Garbage uses as too large for a
        // block, so the scan must get through a long stretch without a message start.
        const std::vector<unsigned char> vZeros(5000000, 0);
        std::fwrite(vZeros.data(), 1, vZeros.size(), file);
        std::fclose(file);
    }
    strLog = CaptureLog([&] { EXPECT_FALSE(LoadExternalBlockFile(Open(pathEmpty))); });
    EXPECT_TRUE(strLog.empty());
    EXPECT_FALSE(LoadExternalBlockFile(Open(pathZeros)));
    EXPECT_EQ(Height(), 30);
}

TEST_F(BlockImportTest, ImportWhileTheSameBlocksArriveOnAnotherThread)
{
    // As when the network delivers blocks the import thread is reading: each block is
    // stored once, whoever comes first, and both end on the same tip.
    const boost::filesystem::path path = pathDataDir / "chain.dat";
    ASSERT_TRUE(WriteImportFile(path.string(), ImportChain()));
    FILE* file = Open(path);
    int nRefused = 0;
    boost::thread delivery([&] {
        for (const CBlock& block : ImportChain()) {
            CValidationState state;
            // A block that the import has stored first must still be accepted here. The counter
            // needs no lock: only this thread writes it, and it is read after the join.
            if (!ProcessNewBlock(state, nullptr, &block, nullptr))
                nRefused++;
        }
    });
    // The result is not checked: if the other thread delivers the blocks first, the import may
    // find nothing left to load and return false.
    LoadExternalBlockFile(file);
    delivery.join();
    EXPECT_EQ(nRefused, 0);
    EXPECT_EQ(Height(), 30);
    EXPECT_EQ(Tip()->GetBlockHash(), ImportChain().back().GetHash());
}

TEST_F(StakedChainImportTest, ChainPastTheProofOfStakeSwitchImports)
{
    ASSERT_EQ(vChain.size(), 270u);
    // Index 249 is height 250, the last proof-of-work block; heights 251 to 270 are staked.
    EXPECT_FALSE(vChain[249].IsProofOfStake());
    for (size_t i = 250; i < vChain.size(); i++)
        EXPECT_TRUE(vChain[i].IsProofOfStake()) << i + 1;
    const boost::filesystem::path path = pathDataDir / "staked.dat";
    ASSERT_TRUE(WriteImportFile(path.string(), vChain));
    EXPECT_TRUE(LoadExternalBlockFile(Open(path)));
    EXPECT_EQ(Height(), 270);
    EXPECT_EQ(Tip()->GetBlockHash(), vChain.back().GetHash());
    EXPECT_TRUE(Tip()->IsProofOfStake());
}

TEST_F(ReindexTest, ReindexOverSeveralBlockFiles)
{
    const std::vector<CBlock> vChain = WithGenesis(BuildRegtestChain(40));
    // File 0: genesis to 15, then 25, whose parent only file 1 holds; file 1: 16 to 24, 26 to 40.
    std::vector<CBlock> vFile0(vChain.begin(), vChain.begin() + 16);
    vFile0.push_back(vChain[25]);
    std::vector<CBlock> vFile1(vChain.begin() + 16, vChain.begin() + 25);
    vFile1.insert(vFile1.end(), vChain.begin() + 26, vChain.end());
    ASSERT_TRUE(WriteImportFile((NetDir() / "blocks" / "blk00000.dat").string(), vFile0));
    ASSERT_TRUE(WriteImportFile((NetDir() / "blocks" / "blk00001.dat").string(), vFile1, Garbage));

    fReindex = true;
    for (int nFile = 0; nFile < 2; nFile++) {
        CDiskBlockPos pos(nFile, 0);
        FILE* file = OpenBlockFile(pos, true);
        ASSERT_NE(file, nullptr);
        LoadExternalBlockFile(file, &pos);
        if (nFile == 0) {
            LOCK(cs_BlocksAwaitingParent);
            // The waiting block is filed under the hash of its missing parent: block 25 under
            // block 24, which only file 1 brings.
            EXPECT_EQ(BlocksAwaitingParent().count(vChain[24].GetHash()), 1u);
        }
    }
    fReindex = false;
    EXPECT_TRUE(LoadBlockIndex());

    EXPECT_EQ(Tip()->GetBlockHash(), vChain.back().GetHash());
    // Block 25 could be linked only while file 1 was read, yet its entry must still name file 0,
    // where its bytes lie.
    EXPECT_EQ(Lookup(vChain[25].GetHash())->nFile, 0);
    EXPECT_EQ(Lookup(vChain[30].GetHash())->nFile, 1);
    LOCK(cs_BlocksAwaitingParent);
    EXPECT_TRUE(BlocksAwaitingParent().empty());
}

TEST_F(BlockImportTest, RestartContinuesOnTheSameTip)
{
    for (const CBlock& block : ImportChain())
        ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();
    // Kept as a value, not as an index pointer, so the comparison does not depend on entries from
    // before the restart.
    const uint256 hashTip = Tip()->GetBlockHash();

    Restart();
    EXPECT_EQ(Height(), 30);
    EXPECT_EQ(Tip()->GetBlockHash(), hashTip);
    {
        LOCK(cs_main);
        // The coins view must name the same block as the tip, or the node would go on from a state
        // that does not match its chain.
        EXPECT_EQ(pcoinsTip->GetBestBlock(), hashTip);
    }

    const uint256 hashNext = Extend(1)->GetBlockHash();
    Restart();
    EXPECT_EQ(Height(), 31);
    EXPECT_EQ(Tip()->GetBlockHash(), hashNext);
}
