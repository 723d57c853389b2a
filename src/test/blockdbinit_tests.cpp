/*
 * Runs LoadBlockIndex on a chain that has no genesis block and checks what it leaves in the first
 * block file, the block tree database and the globals. The first test reads the genesis record
 * back from disk, compares it with the chain state in memory and then calls the loader again. The
 * other two set -txindex or fReindex before the call, because the loader acts on their values.
 */
#include "test/util/regtestchainsetup.h"

#include "blocktreedb.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "streams.h"
#include "test/util/outputcapture.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstring>

namespace {

class BlockDbInitTest : public ActivationTest
{
protected:
    // The tests need a tip that is still null; with a genesis block in place LoadBlockIndex would
    // have nothing to do.
    bool SetUpGenesis() const override { return false; }

    static bool StoredTxIndexFlag()
    {
        bool fValue = false;
        EXPECT_TRUE(pblocktree->ReadFlag("txindex", fValue));
        return fValue;
    }
};

} // namespace

TEST_F(BlockDbInitTest, NewDataDirectoryGetsTheGenesisBlockInTheFirstBlockFile)
{
    std::string strLog = CaptureLog([] { EXPECT_TRUE(LoadBlockIndex()); });
    EXPECT_NE(strLog.find("Initializing databases...\n"), std::string::npos);
    EXPECT_TRUE(fTxIndex);
    EXPECT_TRUE(StoredTxIndexFlag());

    const CBlock& genesis = Params().GenesisBlock();
    FILE* file = std::fopen((NetDir() / "blocks" / "blk00000.dat").string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    CAutoFile filein(file, SER_TYPE_DISK, nClientVersionNumber);
    unsigned char magic[4];
    unsigned int nSize = 0;
    CBlock block;
    filein.read(reinterpret_cast<char*>(magic), sizeof(magic));
    // A record is 4 magic bytes, a 4-byte size and then the block, so the block starts at offset
    // 8, the position expected of the tip below.
    filein >> nSize >> block;
    EXPECT_EQ(std::memcmp(magic, Params().MessageStart(), sizeof(magic)), 0);
    EXPECT_EQ(nSize, genesis.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
    EXPECT_EQ(block.GetHash(), genesis.GetHash());

    {
        LOCK(cs_main);
        ASSERT_NE(chainActive.Tip(), nullptr);
        EXPECT_EQ(chainActive.Tip()->GetBlockHash(), Params().HashGenesisBlock());
        EXPECT_EQ(chainActive.Tip()->GetBlockPos(), CDiskBlockPos(0, 8));
        EXPECT_EQ(pcoinsTip->GetBestBlock(), Params().HashGenesisBlock());
        EXPECT_TRUE(setDirtyBlockIndex.empty()); // flushed
    }

    // Once there is a genesis block nothing more happens.
    SetArgValue("-txindex", "0");
    // The changed -txindex must not reach the database: the stored flag stays true from the first
    // call.
    strLog = CaptureLog([] { EXPECT_TRUE(LoadBlockIndex()); });
    EXPECT_TRUE(strLog.empty());
    EXPECT_TRUE(StoredTxIndexFlag());
}

TEST_F(BlockDbInitTest, TransactionIndexOffIsStored)
{
    SetArgValue("-txindex", "0");
    EXPECT_TRUE(LoadBlockIndex());
    EXPECT_FALSE(fTxIndex);
    EXPECT_FALSE(StoredTxIndexFlag());
    // fTxIndex is a global, so true is put back for tests that run later in the same process.
    fTxIndex = true;
}

TEST_F(BlockDbInitTest, ReindexingRecordsTheFlagButWritesNoBlock)
{
    fReindex = true;
    const std::string strLog = CaptureLog([] { EXPECT_TRUE(LoadBlockIndex()); });
    EXPECT_NE(strLog.find("Initializing databases...\n"), std::string::npos);
    EXPECT_TRUE(StoredTxIndexFlag());
    EXPECT_EQ(Tip(), nullptr);
    EXPECT_FALSE(boost::filesystem::exists(NetDir() / "blocks" / "blk00000.dat"));
}
