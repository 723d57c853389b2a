#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blockfileinfo.h"
#include "blockfiles.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainactivation.h"
#include "coins.h"
#include "flushstate.h"
#include "headeraccept.h"
#include "loadblockindex.h"
#include "reorg.h"
#include "test/util/outputcapture.h"
#include "test/util/regtestchainsetup.h"
#include "validationstate.h"
#include "chainstate.h"

namespace {

/** What loading derives for one entry, by block hash. */
struct Derived {
    uint256 nChainWork;
    uint32_t nChainTx;
    uint256 hashSkip;
    bool fCandidate;

    bool operator==(const Derived& b) const
    {
        return nChainWork == b.nChainWork && nChainTx == b.nChainTx && hashSkip == b.hashSkip &&
               fCandidate == b.fCandidate;
    }
};

struct IndexSnapshot {
    std::map<uint256, Derived> mapDerived;
    std::set<std::pair<uint256, uint256>> setUnlinked;
    uint256 hashBestHeader;
    uint256 hashBestInvalid;
    uint256 hashTip;
    int nHeight;
    std::vector<std::string> vFileInfo;
};

uint256 HashOf(const CBlockIndex* pindex) { return pindex != nullptr ? pindex->GetBlockHash() : uint256(); }

IndexSnapshot Snapshot() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    IndexSnapshot snap;
    for (const auto& item : mapBlockIndex) {
        const CBlockIndex* pindex = item.second;
        snap.mapDerived[item.first] = {pindex->nChainWork, pindex->nChainTx, HashOf(pindex->pskip),
                                       setBlockIndexCandidates.count(item.second) != 0};
    }
    for (const auto& item : mapBlocksUnlinked)
        snap.setUnlinked.insert(std::make_pair(HashOf(item.first), HashOf(item.second)));
    snap.hashBestHeader = HashOf(pindexBestHeader);
    snap.hashBestInvalid = HashOf(pindexBestInvalid);
    snap.hashTip = HashOf(chainActive.Tip());
    snap.nHeight = chainActive.Height();
    LOCK(cs_LastBlockFile);
    for (const CBlockFileInfo& info : vBlockFileInfo)
        snap.vFileInfo.push_back(info.ToString());
    return snap;
}

} // namespace

class LoadBlockIndexTest : public RegtestChainTest
{
protected:
    bool Load(std::string* pstrLog = nullptr, std::string* pstrError = nullptr)
    {
        bool fResult = false;
        std::string strError;
        const std::string strLog = CaptureLog([&] {
            LOCK(cs_main);
            fResult = LoadBlockIndexDB(strError);
        });
        if (pstrError != nullptr)
            *pstrError = strError;
        if (pstrLog != nullptr)
            *pstrLog = strLog;
        return fResult;
    }
};

TEST_F(LoadBlockIndexTest, ReopenRebuildsTheDerivedFields)
{
    // A main chain of six blocks; a fork from height 2 with a block whose parent has only
    // its header (so its data waits, unlinked), which is also marked failed.
    chain->ExtendEmpty(6);
    CBlockIndex* pindex2 = nullptr;
    {
        LOCK(cs_main);
        pindex2 = chainActive[2];
    }
    CValidationState state;
    const CBlock fork3 = chain->CreateBlock({}, pindex2);
    CBlockIndex* pindexFork3 = chain->Store(fork3, state);
    ASSERT_NE(pindexFork3, nullptr);
    const CBlock fork4 = chain->CreateBlock({}, pindexFork3);
    CBlockIndex* pindexFork4 = nullptr;
    {
        LOCK(cs_main);
        ASSERT_TRUE(AcceptBlockHeader(fork4, state, &pindexFork4));
    }
    const CBlock fork5 = chain->CreateBlock({}, pindexFork4);
    CBlockIndex* pindexFork5 = chain->Store(fork5, state);
    ASSERT_NE(pindexFork5, nullptr);
    {
        LOCK(cs_main);
        pindexFork5->nStatus |= BLOCK_FAILED_VALID;
        setDirtyBlockIndex.insert(pindexFork5);
        pindexBestInvalid = pindexFork5;
        // Loading keeps only the candidates that do not order below the tip.
        PruneBlockIndexCandidates();
    }

    IndexSnapshot before;
    {
        LOCK(cs_main);
        before = Snapshot();
    }
    EXPECT_EQ(before.setUnlinked, (std::set<std::pair<uint256, uint256>>{{fork4.GetHash(), fork5.GetHash()}}));
    EXPECT_EQ(before.mapDerived.at(fork5.GetHash()).nChainTx, 0u);
    EXPECT_FALSE(before.mapDerived.at(fork5.GetHash()).fCandidate);

    CloseAndReopen();
    std::string strLog;
    ASSERT_TRUE(Load(&strLog));
    LOCK(cs_main);
    const IndexSnapshot after = Snapshot();
    EXPECT_TRUE(after.mapDerived == before.mapDerived);
    EXPECT_EQ(after.setUnlinked, before.setUnlinked);
    EXPECT_EQ(after.hashBestHeader, before.hashBestHeader);
    EXPECT_EQ(after.hashBestInvalid, before.hashBestInvalid);
    EXPECT_EQ(after.hashTip, before.hashTip);
    EXPECT_EQ(after.nHeight, 6);
    EXPECT_EQ(after.vFileInfo, before.vFileInfo);
    EXPECT_NE(strLog.find("LoadBlockIndexDB: last block file = 0\n"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("LoadBlockIndexDB(): hashBestChain=" + before.hashTip.ToString() + " height=6 date="),
              std::string::npos)
        << strLog;
    // A database that never had the flag counts as shut down properly; loading clears
    // it, so a start after this run without the orderly shutdown finds it cleared.
    EXPECT_NE(strLog.find("LoadBlockIndexDB: Last shutdown was prepared: 1\n"), std::string::npos) << strLog;
    CloseAndReopen();
    ASSERT_TRUE(Load(&strLog));
    EXPECT_NE(strLog.find("LoadBlockIndexDB: Last shutdown was prepared: 0\n"), std::string::npos) << strLog;
}

TEST_F(LoadBlockIndexTest, StoredFlagsAndMarkers)
{
    CloseAndReopen();
    ASSERT_TRUE(pblocktree->WriteFlag("shutdown", true));
    ASSERT_TRUE(pblocktree->WriteFlag("txindex", false));
    ASSERT_TRUE(pblocktree->WriteReindexing(true));
    std::string strLog;
    ASSERT_TRUE(Load(&strLog));
    EXPECT_TRUE(fReindex);
    EXPECT_FALSE(fTxIndex);
    EXPECT_NE(strLog.find("LoadBlockIndexDB: Last shutdown was prepared: 1\n"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("LoadBlockIndexDB(): transaction index disabled\n"), std::string::npos) << strLog;
    bool fShutdown = true;
    ASSERT_TRUE(pblocktree->ReadFlag("shutdown", fShutdown));
    EXPECT_FALSE(fShutdown);
    // While reindexing the stored index is not read at all.
    {
        LOCK(cs_main);
        UnloadBlockIndex();
        std::string strError;
        EXPECT_TRUE(LoadBlockIndexUnlessReindex(strError));
        EXPECT_TRUE(mapBlockIndex.empty());
    }
}

TEST_F(LoadBlockIndexTest, BlockFileRecordsBeyondTheLastFileAreKept)
{
    CloseAndReopen();
    for (int nFile = 0; nFile <= 3; nFile++) {
        CBlockFileInfo info;
        info.nBlocks = static_cast<uint32_t>(nFile + 1);
        ASSERT_TRUE(pblocktree->WriteBlockFileInfo(nFile, info));
    }
    ASSERT_TRUE(pblocktree->WriteLastBlockFile(1));
    ASSERT_TRUE(Load());
    LOCK(cs_LastBlockFile);
    ASSERT_EQ(vBlockFileInfo.size(), 4u);
    EXPECT_EQ(vBlockFileInfo[3].nBlocks, 4u);
    EXPECT_EQ(nLastBlockFile, 1);
}

TEST_F(LoadBlockIndexTest, MissingBlockFileFailsTheLoad)
{
    chain->ExtendEmpty(1);
    CloseAndReopen();
    boost::filesystem::remove(GetBlockPosFilename(CDiskBlockPos(0, 0), "blk"));
    std::string strLog;
    EXPECT_FALSE(Load(&strLog));
    EXPECT_NE(strLog.find("Unable to open file"), std::string::npos) << strLog;
}

TEST_F(LoadBlockIndexTest, CoinsAtABlockTheIndexDoesNotHoldAreRefused)
{
    // Connecting the genesis block over such coins would break the chain state's order.
    chain->ExtendEmpty(1);
    {
        LOCK(cs_main);
        pcoinsTip->SetBestBlock(uint256(0xbad));
    }
    CloseAndReopen();
    std::string strError;
    std::string strLog;
    EXPECT_FALSE(Load(&strLog, &strError));
    EXPECT_NE(strError.find("-reindex"), std::string::npos) << strError;
    EXPECT_NE(strLog.find(strError), std::string::npos) << strLog;
    LOCK(cs_main);
    EXPECT_EQ(chainActive.Tip(), nullptr);
}

TEST_F(LoadBlockIndexTest, AnEmptyIndexOverTheBlockFilesOfAChainIsRefused)
{
    // The index and the chain state gone (removed, or emptied), the block files kept: a new
    // index would write its genesis block over the first of them.
    chain->ExtendEmpty(2);
    CloseAndReopen();
    CloseTestChainDatabases(pcoinsdb);
    boost::filesystem::remove_all(NetDir() / "blocks" / "index");
    boost::filesystem::remove_all(NetDir() / "chainstate");
    OpenTestChainDatabases(pcoinsdb, 1 << 20, true);
    std::string strError;
    EXPECT_FALSE(Load(nullptr, &strError));
    EXPECT_NE(strError.find("-reindex"), std::string::npos) << strError;

    // Unless a reindex stopped before its first flush: it goes on.
    ASSERT_TRUE(pblocktree->WriteReindexing(true));
    EXPECT_TRUE(Load(nullptr, &strError)) << strError;
    EXPECT_TRUE(fReindex);
}

class LoadEmptyBlockIndexTest : public ChainStorageTest
{
};

TEST_F(LoadEmptyBlockIndexTest, BlockFilesWithOnlyTheGenesisBlockLoad)
{
    // What a first start leaves when it stops before its first flush: nothing to keep.
    {
        CValidationState state;
        LOCK(cs_main);
        ASSERT_TRUE(LoadBlockIndex());
    }
    CloseTestChainDatabases(pcoinsdb);
    boost::filesystem::remove_all(NetDir() / "blocks" / "index");
    boost::filesystem::remove_all(NetDir() / "chainstate");
    OpenTestChainDatabases(pcoinsdb, 1 << 20, false);
    std::string strError;
    LOCK(cs_main);
    EXPECT_TRUE(LoadBlockIndexDB(strError)) << strError;
    EXPECT_TRUE(mapBlockIndex.empty());
}

TEST_F(LoadEmptyBlockIndexTest, EmptyDatabaseLoadsEmpty)
{
    {
        std::string strError;
        LOCK(cs_main);
        EXPECT_TRUE(LoadBlockIndexDB(strError));
        EXPECT_TRUE(mapBlockIndex.empty());
        EXPECT_EQ(chainActive.Tip(), nullptr);
        EXPECT_EQ(pindexBestHeader, nullptr);
    }
    bool fShutdown = true;
    ASSERT_TRUE(pblocktree->ReadFlag("shutdown", fShutdown));
    EXPECT_FALSE(fShutdown);
}

// Each database below is damaged in one way a crash, a partly written file or a failing
// disk can leave it; the load must report it (start-up then offers the rebuild), never
// crash on it or load something half right.
TEST_F(LoadBlockIndexTest, DamagedDatabasesFailTheLoad)
{
    struct Damage {
        const char* pszName;
        // Changes the records of blocks 0..3 (written back), or the database itself.
        std::function<void(std::vector<CDiskBlockIndex>&)> fnDamage;
        const char* pszLogged;
    };
    const std::vector<Damage> vDamage = {
        // Building block 3's skip pointer would follow the missing ancestry into null.
        {"parent without a record",
         [](std::vector<CDiskBlockIndex>& v) {
             ASSERT_TRUE(pblocktree->Erase(std::make_pair('b', v[1].GetBlockHash())));
         },
         "has a parent that is not in the index"},
        {"height above the parent's + 1", [](std::vector<CDiskBlockIndex>& v) { v[2].nHeight = 7; },
         "is not one above its parent"},
        {"height that would overflow",
         [](std::vector<CDiskBlockIndex>& v) { v[1].nHeight = std::numeric_limits<int32_t>::max(); },
         "is not one above its parent"},
        {"data without transactions", [](std::vector<CDiskBlockIndex>& v) { v[2].nTx = 0; }, "transaction count"},
        {"failed child without a failed ancestor",
         [](std::vector<CDiskBlockIndex>& v) { v[2].nStatus |= BLOCK_FAILED_CHILD; }, "child of a failed block"},
        {"last block file -1", [](std::vector<CDiskBlockIndex>&) { pblocktree->WriteLastBlockFile(-1); },
         "last block file is recorded as -1 "},
        {"last block file 2^31-1",
         [](std::vector<CDiskBlockIndex>&) { pblocktree->WriteLastBlockFile(std::numeric_limits<int32_t>::max()); },
         "last block file is recorded as 2147483647 "},
        {"last block file 10^8", [](std::vector<CDiskBlockIndex>&) { pblocktree->WriteLastBlockFile(100000000); },
         "last block file is recorded as 100000000 "},
        {"2^60 zerocoins of denomination 1",
         [](std::vector<CDiskBlockIndex>& v) { v[3].mapZerocoinSupply[ZQ_ONE] = int64_t(1) << 60; },
         "zerocoin supply out of range"},
        {"negative zerocoin count",
         [](std::vector<CDiskBlockIndex>& v) { v[3].mapZerocoinSupply[ZQ_FIVE_THOUSAND] = -1; },
         "zerocoin supply out of range"},
        // No tip candidate would be at or above it.
        {"coins' best block without its data",
         [](std::vector<CDiskBlockIndex>& v) {
             v[3].nStatus = BLOCK_VALID_TREE;
             v[3].nTx = 0;
         },
         "is the coins' best block but not a complete entry"},
    };

    chain->ExtendEmpty(3);
    CloseAndReopen();
    ASSERT_TRUE(Load());
    std::vector<CDiskBlockIndex> vRecords;
    {
        LOCK(cs_main);
        for (int nHeight = 0; nHeight <= 3; nHeight++)
            vRecords.emplace_back(chainActive[nHeight]);
    }
    const auto WriteRecords = [](const std::vector<CDiskBlockIndex>& v) {
        for (const CDiskBlockIndex& record : v)
            ASSERT_TRUE(pblocktree->WriteBlockIndex(record));
        ASSERT_TRUE(pblocktree->WriteLastBlockFile(0));
    };
    for (const Damage& damage : vDamage) {
        SCOPED_TRACE(damage.pszName);
        std::vector<CDiskBlockIndex> vDamaged = vRecords;
        damage.fnDamage(vDamaged);
        for (const CDiskBlockIndex& record : vDamaged) {
            if (pblocktree->Exists(std::make_pair('b', record.GetBlockHash()))) {
                ASSERT_TRUE(pblocktree->WriteBlockIndex(record));
            }
        }
        CloseTestChainDatabases(pcoinsdb);
        OpenTestChainDatabases(pcoinsdb, 1 << 20, true);
        std::string strLog;
        EXPECT_FALSE(Load(&strLog));
        EXPECT_NE(strLog.find(damage.pszLogged), std::string::npos) << strLog;

        // Whole again for the next case.
        CloseTestChainDatabases(pcoinsdb);
        OpenTestChainDatabases(pcoinsdb, 1 << 20, true);
        WriteRecords(vRecords);
        ASSERT_TRUE(Load());
    }
}

// A stop in the middle of an invalidation: the failure marks are on disk, the coins still
// at the old tip (or partway down). The load keeps that tip and start-up completes the
// disconnection, leaving a chain CheckBlockIndex accepts.
TEST_F(LoadBlockIndexTest, InterruptedInvalidationIsCompletedAfterTheLoad)
{
    chain->ExtendEmpty(5);
    for (const bool fTipMarked : {true, false}) {
        SCOPED_TRACE(fTipMarked ? "tip marked failed" : "tip unmarked");
        {
            LOCK(cs_main);
            CBlockIndex* pindexInvalid = chainActive[2];
            pindexInvalid->nStatus |= BLOCK_FAILED_VALID;
            setDirtyBlockIndex.insert(pindexInvalid);
            if (fTipMarked) {
                chainActive.Tip()->nStatus |= BLOCK_FAILED_CHILD;
                setDirtyBlockIndex.insert(chainActive.Tip());
            }
        }
        CloseAndReopen();
        ASSERT_TRUE(Load());
        fCheckBlockIndex = true;
        LOCK(cs_main);
        EXPECT_EQ(chainActive.Height(), 5);
        EXPECT_EQ(setBlockIndexCandidates.count(chainActive.Tip()), 1u);
        CValidationState state;
        std::string strLog = CaptureLog([&] {
            LOCK(cs_main);
            EXPECT_TRUE(ResumeInvalidation(state));
        });
        EXPECT_NE(strLog.find("at height 2 in the active chain is marked failed"), std::string::npos) << strLog;
        EXPECT_EQ(chainActive.Height(), 1);
        EXPECT_FALSE(setBlockIndexCandidates.empty());
        CheckBlockIndex();
        fCheckBlockIndex = false;
        // Reconnected for the next round.
        for (BlockMap::value_type& entry : mapBlockIndex) {
            if (entry.second->nHeight == 2)
                ReconsiderBlock(state, entry.second);
        }
        ASSERT_TRUE(ActivateBestChain(state));
        ASSERT_EQ(chainActive.Height(), 5);
    }
}
