#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "blockfiles.h"
#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "shutdown.h"
#include "test/blockconnect_fixture.h"
#include "test/fake_zerocoinblocks.h"
#include "test/util/outputcapture.h"
#include "textformat.h"
#include "ui_interface.h"
#include "verifydb.h"

namespace {

/** The progress reports of the UI hub while it lives. */
class ProgressRecorder
{
public:
    std::vector<std::pair<std::string, int>> vReports;
    std::function<void(int)> fnOnReport;

    ProgressRecorder()
    {
        connection = uiSignals.ProgressUpdate.connect([this](const std::string& strTitle, int nProgress) {
            vReports.emplace_back(strTitle, nProgress);
            if (fnOnReport)
                fnOnReport(nProgress);
        });
    }
    ~ProgressRecorder() { connection.disconnect(); }

private:
    boost::signals2::connection connection;
};

/** Flips one byte of a block or undo file at an offset, back again on a second call. */
void FlipByte(const char* prefix, int nFile, unsigned int nPos)
{
    const std::string strPath = GetBlockPosFilename(CDiskBlockPos(nFile, 0), prefix).string();
    FILE* file = fopen(strPath.c_str(), "rb+");
    ASSERT_NE(file, nullptr);
    unsigned char ch = 0;
    ASSERT_EQ(fseek(file, nPos, SEEK_SET), 0);
    ASSERT_EQ(fread(&ch, 1, 1, file), 1u);
    ch ^= 0xff;
    ASSERT_EQ(fseek(file, nPos, SEEK_SET), 0);
    ASSERT_EQ(fwrite(&ch, 1, 1, file), 1u);
    fclose(file);
}

} // namespace

class VerifyDBTest : public BlockConnectTest
{
protected:
    /** Blocks 1 to 6, block h holding h - 1 spends of funded coins. */
    void BuildChain()
    {
        for (int h = 1; h <= 6; h++) {
            std::vector<CTransaction> vtx;
            for (int i = 1; i < h; i++) {
                const CTransaction funding = chain->Fund({CTxOut(i * COIN, RegtestCoinScript(i % 4))});
                vtx.push_back(chain->Spend({{funding, 0}}, {CTxOut(i * COIN - 1000, RegtestCoinScript(0))}));
            }
            ASSERT_NE(chain->Extend(vtx), nullptr);
        }
    }

    bool Verify(int nLevel, int nDepth, std::string* pstrLog = nullptr)
    {
        bool fResult = false;
        const std::string strLog = CaptureLog([&] {
            CVerifyDB verify;
            fResult = verify.VerifyDB(CoinsTip(), nLevel, nDepth);
        });
        if (pstrLog != nullptr)
            *pstrLog = strLog;
        return fResult;
    }
};

TEST_F(VerifyDBTest, NothingToVerifyOnAGenesisOnlyChain)
{
    std::string strLog;
    EXPECT_TRUE(Verify(4, 100, &strLog));
    EXPECT_EQ(strLog, "");
}

TEST_F(VerifyDBTest, EveryLevelPassesOnASoundChainWithProgress)
{
    BuildChain();
    const CoinsFingerprint fpBefore = Fingerprint();
    for (int nLevel = 0; nLevel <= 4; nLevel++) {
        ProgressRecorder progress;
        std::string strLog;
        EXPECT_TRUE(Verify(nLevel, 100, &strLog)) << strLog;
        EXPECT_NE(strLog.find(FormatToString("Verifying last 6 blocks at level %i\n", nLevel)), std::string::npos);
        // Only disconnected blocks count: block h holds h transactions.
        EXPECT_NE(strLog.find(nLevel >= 3 ? "No coin database inconsistencies in last 6 blocks (21 transactions)\n"
                                          : "No coin database inconsistencies in last 0 blocks (0 transactions)\n"),
                  std::string::npos)
            << strLog;

        ASSERT_GE(progress.vReports.size(), 3u);
        EXPECT_EQ(progress.vReports.front(), std::make_pair(std::string("Verifying blocks..."), 0));
        EXPECT_EQ(progress.vReports.back(), std::make_pair(std::string(""), 100));
        // The walk back reports 1 to 99, or 1 to 50 at level 4 before the reconnect pass
        // takes the bar from about 50 to 99.
        std::vector<int> vWalk;
        for (size_t i = 1; i + 1 < progress.vReports.size(); i++) {
            EXPECT_EQ(progress.vReports[i].first, "Verifying blocks...");
            vWalk.push_back(progress.vReports[i].second);
        }
        if (nLevel < 4) {
            EXPECT_EQ(vWalk, (std::vector<int>{1, 16, 33, 50, 66, 83}));
        } else {
            EXPECT_EQ(vWalk, (std::vector<int>{1, 8, 16, 25, 33, 41, 50, 59, 67, 75, 84, 92}));
        }
    }
    EXPECT_EQ(Fingerprint(), fpBefore);
}

TEST_F(VerifyDBTest, DepthAndLevelAreClamped)
{
    BuildChain();
    struct Case {
        int nLevel;
        int nDepth;
        std::string strLine;
    };
    for (const Case& c : std::vector<Case>{{7, 3, "Verifying last 3 blocks at level 4\n"},
                                           {-1, 2, "Verifying last 2 blocks at level 0\n"},
                                           {1, 0, "Verifying last 6 blocks at level 1\n"},
                                           {1, -5, "Verifying last 6 blocks at level 1\n"},
                                           {1, 1000, "Verifying last 6 blocks at level 1\n"}}) {
        std::string strLog;
        EXPECT_TRUE(Verify(c.nLevel, c.nDepth, &strLog));
        EXPECT_NE(strLog.find(c.strLine), std::string::npos) << strLog;
    }
}

TEST_F(VerifyDBTest, DamageIsFoundAtItsLevel)
{
    BuildChain();
    CBlockIndex* pindex4 = nullptr;
    {
        LOCK(cs_main);
        pindex4 = chainActive[4];
    }
    const std::string strAt = FormatToString("at %d, hash=%s", pindex4->nHeight, pindex4->GetBlockHash().ToString());

    // A byte of the block's first transaction: the header still matches, the merkle root not.
    const unsigned int nTxByte = pindex4->nDataPos + 112 + 10;
    FlipByte("blk", pindex4->nFile, nTxByte);
    std::string strLog;
    EXPECT_TRUE(Verify(0, 6));
    EXPECT_FALSE(Verify(1, 6, &strLog));
    EXPECT_NE(strLog.find("ERROR: VerifyDB() : *** found bad block " + strAt + "\n"), std::string::npos) << strLog;
    FlipByte("blk", pindex4->nFile, nTxByte);

    // The header: the block no longer reads back as itself.
    FlipByte("blk", pindex4->nFile, pindex4->nDataPos + 40);
    EXPECT_FALSE(Verify(0, 6, &strLog));
    EXPECT_NE(strLog.find("ERROR: VerifyDB() : *** ReadBlockFromDisk failed " + strAt + "\n"), std::string::npos)
        << strLog;
    FlipByte("blk", pindex4->nFile, pindex4->nDataPos + 40);

    // The undo record: found at level 2, also where level 3 would not reach.
    FlipByte("rev", pindex4->nFile, pindex4->nUndoPos);
    EXPECT_TRUE(Verify(1, 6));
    EXPECT_FALSE(Verify(2, 6, &strLog));
    EXPECT_NE(strLog.find("ERROR: VerifyDB() : *** found bad undo data " + strAt + "\n"), std::string::npos) << strLog;
    FlipByte("rev", pindex4->nFile, pindex4->nUndoPos);
    EXPECT_TRUE(Verify(4, 6));
}

TEST_F(VerifyDBTest, UncleanCoinsAreReportedWithTheGoodTransactionsBelow)
{
    BuildChain();
    // Block 5's first spend is missing from the coins state: its disconnect is unclean;
    // blocks 4 and 3 (4 and 3 transactions) disconnect cleanly below it.
    {
        LOCK(cs_main);
        const CTransaction spend = chain->ReadBlock(chainActive[5]).vtx[1];
        pcoinsTip->ModifyCoins(spend.GetHash())->Spend(0);
    }
    // Depth 3 walks down to height 3.
    std::string strLog;
    EXPECT_TRUE(Verify(2, 3));
    EXPECT_FALSE(Verify(3, 3, &strLog));
    EXPECT_NE(strLog.find("ERROR: VerifyDB() : *** coin database inconsistencies found (last 2 blocks, 7 good "
                          "transactions before that)\n"),
              std::string::npos)
        << strLog;
}

class VerifyDBZerocoinTest : public VerifyDBTest
{
protected:
    RecordingZerocoinChecks checks;
    FakeZerocoinBlockState zerocoinState;
    FakeWallet wallet;
    ScopedSeam<CZerocoinChecks> installChecks{SetZerocoinChecks, checks};
    ScopedSeam<CZerocoinBlockState> installZerocoinState{SetZerocoinBlockState, zerocoinState};
    ScopedSeam<CWalletInterface> installWallet{SetWalletInterface, wallet};
    std::vector<CBigNum> vSerials;
    std::vector<CBigNum> vMints;

    /** Blocks with mints, and with spends that the wallet owns. */
    void BuildZerocoinChain()
    {
        for (int h = 1; h <= 6; h++) {
            const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
            const CTransaction mint = chain->Spend({{funding, 0}}, {FakeZerocoinMintOutput(5, h), CTxOut(4 * COIN, RegtestCoinScript(0))});
            vMints.push_back(FakeMintValue(mint.vout[0]));
            std::vector<CTransaction> vtx{mint};
            if (h > 1) {
                CMutableTransaction spend;
                spend.vin.push_back(FakeZerocoinSpendInput(5, h));
                spend.vout.push_back(CTxOut(5 * COIN, RegtestCoinScript(1)));
                vtx.push_back(CTransaction(spend));
                vSerials.push_back(FakeSpendSerial(spend.vin[0]));
                wallet.setSerials.insert(vSerials.back());
            }
            ASSERT_NE(chain->Extend(vtx), nullptr);
        }
    }

    /** Every mint and spend record of the chain is in the zerocoin database. */
    void ExpectRecordsKept()
    {
        uint256 txid;
        for (const CBigNum& bn : vMints)
            EXPECT_TRUE(zerocoinDB->ReadCoinMintByPubcoin(bn, txid));
        for (const CBigNum& bn : vSerials)
            EXPECT_TRUE(zerocoinDB->ReadCoinSpendBySerial(bn, txid));
        EXPECT_TRUE(wallet.vUnspent.empty());
    }
};

TEST_F(VerifyDBZerocoinTest, RecordsSurviveEveryWayOut)
{
    BuildZerocoinChain();
    const CoinsFingerprint fpBefore = Fingerprint();

    // Level 4 to the end: the blocks connect again with their records in place.
    std::string strLog;
    EXPECT_TRUE(Verify(4, 6, &strLog)) << strLog;
    ExpectRecordsKept();
    EXPECT_EQ(Fingerprint(), fpBefore);

    // A shutdown request during the walk back ends it with true, before level 4.
    {
        ProgressRecorder progress;
        progress.fnOnReport = [](int nProgress) {
            if (nProgress >= 25)
                StartShutdown();
        };
        EXPECT_TRUE(Verify(4, 6, &strLog));
        EXPECT_EQ(strLog.find("No coin database inconsistencies"), std::string::npos) << strLog;
        fStopRequested = false;
    }
    ExpectRecordsKept();
    EXPECT_EQ(Fingerprint(), fpBefore);

    // An unclean disconnect ends it with false, before level 4.
    CTransaction mint4;
    {
        LOCK(cs_main);
        mint4 = chain->ReadBlock(chainActive[4]).vtx[1];
        pcoinsTip->ModifyCoins(mint4.GetHash())->Spend(1);
    }
    EXPECT_FALSE(Verify(4, 6));
    {
        LOCK(cs_main);
        CCoinsModifier coins = pcoinsTip->ModifyCoins(mint4.GetHash());
        coins->vout.resize(2);
        coins->vout[1] = mint4.vout[1];
    }
    ExpectRecordsKept();
    EXPECT_EQ(Fingerprint(), fpBefore);

    // A thread interruption half-way unwinds out of the call.
    {
        ProgressRecorder progress;
        std::atomic<boost::thread*> pthread{nullptr};
        bool fInterrupted = false;
        progress.fnOnReport = [&](int nProgress) {
            if (nProgress < 25)
                return;
            // The reports come from the verifying thread, which may be quicker than its
            // handle is published.
            while (pthread.load() == nullptr)
                boost::this_thread::yield();
            pthread.load()->interrupt();
        };
        boost::thread thread([&] {
            try {
                CVerifyDB verify;
                verify.VerifyDB(CoinsTip(), 4, 6);
            } catch (const boost::thread_interrupted&) {
                fInterrupted = true;
            }
        });
        pthread = &thread;
        thread.join();
        EXPECT_TRUE(fInterrupted);
    }
    EXPECT_FALSE(fVerifyingBlocks);
    ExpectRecordsKept();
    EXPECT_EQ(Fingerprint(), fpBefore);
}
