/*
 * Runs the block checks (CheckBlock, CheckBlockHeader, CheckWork and the two contextual ones) on
 * blocks that are mostly valid but for one property, and compares verdict, reject reason, code,
 * score, corruption flag and log text. The chain fixtures first grow ten blocks, and blocks are
 * then built on or near the tip. Answers about locks, payees, sporks and zerocoin spends come from
 * fakes, which a test changes to steer a check. The calls run inside CaptureLog where their log
 * text matters, and cs_main is held where the chain is read.
 */
#include "blockchecks.h"

#include "chainstate.h"
#include "masternode/spork.h"
#include "blockrefusals.h"
#include "payeerefusals.h"
#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "test/util/validationsetup.h"
#include "txchecks.h"
#include "util.h"
#include "version.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>

namespace {

// Everything a refusal leaves behind, in the state and in the log. strLogReason is compared only
// when the score is above zero and strReason is empty, so the other rows can leave it out.
struct Rejection {
    std::string strReason;
    unsigned char chCode;
    int nScore;
    bool fCorruption;
    std::string strLog; // the check's LogError text, after "ERROR: "
    std::string strLogReason = ""; // where the sender is told no reason
};

// Uses EXPECT throughout, so one wrong field does not hide the others.
void ExpectRejected(const CValidationState& state, const Rejection& expected, const std::string& strLog)
{
    // No row expects -1, so a score that was never filled in shows up as a mismatch.
    int nScore = -1;
    EXPECT_TRUE(state.IsInvalid(nScore));
    EXPECT_EQ(nScore, expected.nScore);
    EXPECT_EQ(state.GetRejectReason(), expected.strReason);
    EXPECT_EQ(state.GetRejectCode(), expected.chCode);
    EXPECT_EQ(state.CorruptionPossible(), expected.fCorruption);
    // Looks for a part of the log, so a row may give just the start of a message. The transaction
    // lock row, for one, stops before the two hashes that end the real line.
    EXPECT_NE(strLog.find("ERROR: " + expected.strLog), std::string::npos) << strLog;
    // A score's log line says why, also where the sender is told nothing.
    if (expected.nScore > 0) {
        EXPECT_EQ(state.GetLogReason(), expected.strReason.empty() ? expected.strLogReason : expected.strReason);
    }
}

// CheckBlock's verdict with what it logged.
bool Check(const CBlock& block, CValidationState& state, std::string& strLog, bool fCheckPOW = true)
{
    bool fResult = false;
    // CaptureLog hands back the text, so the verdict leaves through fResult. strLog is
    // overwritten: after two calls it holds the second call's log only.
    strLog = CaptureLog([&] { fResult = CheckBlock(block, state, fCheckPOW, true); });
    return fResult;
}

// A script of n copies of one opcode.
CScript Repeated(size_t n, opcodetype opcode)
{
    // One byte for each opcode, with no length prefix, so the script is exactly n bytes long.
    // PadToSize counts on that.
    const std::vector<unsigned char> v(n, static_cast<unsigned char>(opcode));
    return CScript(v.data(), v.data() + v.size());
}

// Fixture on the regression-test network. The fakes used as locks and payments below are reached
// through its base.
class BlockChecksTest : public HeaderChainTest
{
protected:
    void SetUp() override
    {
        HeaderChainTest::SetUp();
        // The base set-up has to come first, because Extend grows the chain it prepares.
        LOCK(cs_main);
        Extend(10);
    }

    // Takes cs_main by itself, so tests that do not hold the lock can call it.
    static CBlockIndex* Tip()
    {
        LOCK(cs_main);
        return chainActive.Tip();
    }

    static void ExpectCheckBlockRejects(const CBlock& block, const Rejection& expected, bool fCheckPOW = true)
    {
        // A new state for each call, so the score and reason can only come from this one check.
        CValidationState state;
        std::string strLog;
        EXPECT_FALSE(Check(block, state, strLog, fCheckPOW));
        ExpectRejected(state, expected, strLog);
    }

    static void ExpectCheckBlockPasses(const CBlock& block, bool fCheckPOW = true)
    {
        CValidationState state;
        std::string strLog;
        EXPECT_TRUE(Check(block, state, strLog, fCheckPOW)) << state.GetRejectReason() << "\n" << strLog;
    }

    // A transaction whose one output carries nSigOps OP_CHECKSIG.
    CMutableTransaction MakeSigOpSpend(unsigned int nSigOps)
    {
        CMutableTransaction mtx = MakeSpend();
        // Each OP_CHECKSIG in an output counts as one legacy signature operation, so the script's
        // length is the count.
        mtx.vout[0].scriptPubKey = Repeated(nSigOps, OP_CHECKSIG);
        return mtx;
    }

    // A zerocoin spend input; inputs with the same tag spend the same serial (the fake).
    static CTxIn ZerocoinSpendInput(unsigned char chTag)
    {
        CTxIn txin;
        // The zero hash with index 0 is not the null outpoint, which has the highest index and
        // marks a coinbase input.
        txin.prevout = COutPoint(uint256(), 0);
        txin.scriptSig = CScript() << OP_ZEROCOINSPEND << std::vector<unsigned char>(8, chTag);
        txin.nSequence = 1;
        return txin;
    }

    CMutableTransaction MakeZerocoinSpend(unsigned char chTag)
    {
        CMutableTransaction mtx;
        mtx.vin.push_back(ZerocoinSpendInput(chTag));
        // The counter makes each value smaller by one more unit, so two spends with one tag are
        // still different transactions. If they were equal and ended a block of four, the
        // duplicate check would refuse it before the serials were compared.
        mtx.vout.emplace_back(COIN - static_cast<CAmount>(++nTxCounter), CScript() << OP_TRUE);
        return mtx;
    }

    // Pads the block with transactions of filler outputs to exactly nSize serialized bytes.
    void PadToSize(CBlock& block, uint64_t nSize)
    {
        // Outputs of 100,000 to 140,000 bytes keep each transaction below the transaction
        // limit and their length prefix at 5 bytes, so one byte of script is one of block.
        const size_t nChunk = 120000;
        // Adds whole chunks while the block would still stay below nSize with another one; 200
        // bytes allow for the rest of a transaction. What is left is for the last transaction,
        // whose script is cut to fit.
        while (block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) + nChunk + 200 < nSize) {
            CMutableTransaction mtx = MakeSpend();
            mtx.vout[0].scriptPubKey = Repeated(nChunk, OP_NOP);
            block.vtx.push_back(CTransaction(mtx));
        }
        CMutableTransaction mtx = MakeSpend();
        mtx.vout[0].scriptPubKey = Repeated(nChunk, OP_NOP);
        // The size the block would have with a full last chunk. The sum holds as long as the
        // transaction count keeps its one-byte form, that is, below 253 transactions.
        const uint64_t nWithChunk = block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) +
                                    ::GetSerializeSize(CTransaction(mtx), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        // nSize is often the smaller number. The unsigned difference then wraps around, and adding
        // nChunk wraps it back, so the script shrinks. With nWithChunk at 2,042,000 and nSize at
        // 2,000,000 the script gets 78,000 bytes, which is still above 65,535 and so keeps the
        // 5-byte length prefix.
        mtx.vout[0].scriptPubKey.resize(nChunk + (nSize - nWithChunk));
        block.vtx.push_back(CTransaction(mtx));
        // The root takes 32 bytes whatever its value, so setting it after measuring leaves the
        // size alone.
        block.hashMerkleRoot = block.BuildMerkleTree();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION), nSize);
    }
};

// Each rejection of CheckBlock in step order, from one valid block changed in one place.
TEST_F(BlockChecksTest, StepTable)
{
    FakeZerocoinChecks zerocoin;
    // Keeps the fake in place to the end of the test, so it serves the valid block as well as the
    // row with the double spend.
    ScopedSeam installZerocoin(SetZerocoinChecks, zerocoin);
    const CBlock valid = MakeBlock(Tip(), {MakeSpend()});
    // The unchanged block has to pass, or a refusal below would not show that the row's own change
    // caused it.
    ExpectCheckBlockPasses(valid);

    struct Case {
        const char* pszName;
        std::function<void(CBlock&)> mutate;
        Rejection expected;
    };
    // For rows that change the transactions. Without a new root, the merkle root step would refuse
    // the block before the step under test is reached.
    auto Remerkle = [](CBlock& block) { block.hashMerkleRoot = block.BuildMerkleTree(); };
    const std::vector<Case> cases = {
        {"header: version 5 dated at the zerocoin start",
         [](CBlock& b) { b.nTime = static_cast<uint32_t>(Params().ZerocoinStartTime()); },
         {"bad-header", REJECT_INVALID, 150, true, "CheckBlock() : CheckBlockHeader failed"}},
        {"merkle root",
         [](CBlock& b) { b.hashMerkleRoot = uint256(1); },
         {"bad-txnmrklroot", REJECT_INVALID, 100, true, "CheckBlock() : hashMerkleRoot mismatch"}},
        {"duplicated last pair",
         [&](CBlock& b) {
             // Coinbase, spend, new spend and the same spend again: four leaves with an equal last
             // pair. The rebuilt root matches, so only the mutation flag is left to refuse the
             // block.
             b.vtx.push_back(CTransaction(MakeSpend()));
             b.vtx.push_back(b.vtx.back());
             Remerkle(b);
         },
         {"bad-txns-duplicate", REJECT_INVALID, 100, true, "CheckBlock() : duplicate transaction"}},
        {"no transactions",
         [&](CBlock& b) {
             // The tree of an empty block has the zero root, so the root matches and the size step
             // is the one to refuse.
             b.vtx.clear();
             Remerkle(b);
         },
         {"bad-blk-length", REJECT_INVALID, 100, false, "CheckBlock() : size limits failed"}},
        {"no coinbase first",
         [&](CBlock& b) {
             b.vtx.erase(b.vtx.begin());
             Remerkle(b);
         },
         {"bad-cb-missing", REJECT_INVALID, 100, false, "CheckBlock() : first tx is not coinbase"}},
        {"second coinbase",
         [&](CBlock& b) {
             b.vtx.push_back(CTransaction(MakeCoinbase(99)));
             Remerkle(b);
         },
         {"bad-cb-multiple", REJECT_INVALID, 100, false, "CheckBlock() : more than one coinbase"}},
        {"stake block paying in its coinbase",
         [&](CBlock& b) {
             // Replaces the whole block, since the rule applies to proof-of-stake blocks. One unit
             // in the coinbase output is enough to break it.
             b = MakeStakeBlock(Tip());
             CMutableTransaction coinbase(b.vtx[0]);
             coinbase.vout[0].nValue = 1;
             b.vtx[0] = CTransaction(coinbase);
             Remerkle(b);
         },
         {"", 0, 100, false, "CheckBlock() : coinbase output not empty for proof-of-stake block",
          "coinbase output not empty for proof-of-stake block"}},
        {"second coinstake",
         [&](CBlock& b) {
             b = MakeStakeBlock(Tip());
             CMutableTransaction coinstake = MakeSpend();
             // An empty output in front of the paying one turns an ordinary spend into a second
             // coinstake.
             coinstake.vout.insert(coinstake.vout.begin(), CTxOut(0, CScript()));
             b.vtx.push_back(CTransaction(coinstake));
             Remerkle(b);
         },
         {"", 0, 100, false, "CheckBlock() : more than one coinstake", "more than one coinstake"}},
        {"input locked by another transaction",
         [&](CBlock& b) { locks.mapLocks[b.vtx[1].vin[0].prevout] = uint256(42); },
         {"conflicting-tx-lq", REJECT_INVALID, 0, false,
          "CheckBlock() : found conflicting transaction with transaction lock"}},
        {"payee missing",
         [&](CBlock&) { payments.fPayeeValid = false; },
         {"bad-cb-payee", REJECT_INVALID, 0, false, "CheckBlock() : Couldn't find masternode/budget payment"}},
        {"a transaction's own rules",
         [&](CBlock& b) {
             // A spend without outputs. The state keeps the transaction rule's own reason and
             // score of 10, while the log also gets a line from CheckBlock.
             CMutableTransaction mtx = MakeSpend();
             mtx.vout.clear();
             b.vtx.push_back(CTransaction(mtx));
             Remerkle(b);
         },
         {"bad-txns-vout-empty", REJECT_INVALID, 10, false, "CheckBlock() : CheckTransaction failed"}},
        {"a zerocoin serial spent twice in the block",
         [&](CBlock& b) {
             // Two different transactions with the same tag, and so the same serial. Each would be
             // fine alone; only the comparison across the block finds the pair.
             b.vtx.push_back(CTransaction(MakeZerocoinSpend(7)));
             b.vtx.push_back(CTransaction(MakeZerocoinSpend(7)));
             Remerkle(b);
         },
         {"", 0, 100, false, "CheckBlock : Double spending of zZELQ serial",
          "zZELQ serial spent twice in the block"}},
        {"sigops",
         [&](CBlock& b) {
             b.vtx.push_back(CTransaction(MakeSigOpSpend(MAX_BLOCK_SIGOPS + 1)));
             Remerkle(b);
         },
         {"bad-blk-sigops", REJECT_INVALID, 100, true, "CheckBlock() : out-of-bounds SigOpCount"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each row changes its own copy, so changes do not pile up from row to row.
        CBlock block = valid;
        c.mutate(block);
        ExpectCheckBlockRejects(block, c.expected);
        // The fakes belong to the fixture, not to the copied block. A lock or a false payee answer
        // left in place would make the next row fail for the wrong reason.
        locks.mapLocks.clear();
        payments.fPayeeValid = true;
    }
}

// The limit is inclusive: a block of exactly MAX_BLOCK_SIZE bytes passes and one more byte is
// refused.
TEST_F(BlockChecksTest, SizeLimitIsTwoMillionBytes)
{
    CBlock block = MakeBlock(Tip());
    PadToSize(block, MAX_BLOCK_SIZE);
    ExpectCheckBlockPasses(block);

    // Built anew, because PadToSize only adds and the first block is already full.
    block = MakeBlock(Tip());
    PadToSize(block, MAX_BLOCK_SIZE + 1);
    ExpectCheckBlockRejects(block, {"bad-blk-length", REJECT_INVALID, 100, false, "CheckBlock() : size limits failed"});
}

TEST_F(BlockChecksTest, SigOpLimitDependsOnTheZerocoinStartTime)
{
    // After the zerocoin start 40,000 pass.
    ExpectCheckBlockPasses(MakeBlock(Tip(), {MakeSigOpSpend(MAX_BLOCK_SIGOPS)}));

    // At the start itself the old limit holds (and an old header version).
    CBlock block = MakeBlock(Tip(), {MakeSigOpSpend(MAX_BLOCK_SIGOPS_LEGACY)});
    // At this time the header check refuses version 4 and above, and the signature operations
    // would never be counted.
    block.nVersion = 3;
    // The comparison with the start time is strict: a block dated exactly at the start still falls
    // under the legacy limit, and one dated later gets the higher one.
    block.nTime = static_cast<uint32_t>(Params().ZerocoinStartTime());
    ExpectCheckBlockPasses(block);
    // Index 1 is the spend behind the coinbase. One more operation than the limit must now fail,
    // with nothing else changed but the root.
    block.vtx[1] = CTransaction(MakeSigOpSpend(MAX_BLOCK_SIGOPS_LEGACY + 1));
    block.hashMerkleRoot = block.BuildMerkleTree();
    ExpectCheckBlockRejects(block,
                            {"bad-blk-sigops", REJECT_INVALID, 100, true, "CheckBlock() : out-of-bounds SigOpCount"});
}

// CheckBlock takes the block as const and still leaves the counts in vLegacySigOps, one for each
// transaction in block order, coinbase included.
TEST_F(BlockChecksTest, PassingBlockCarriesItsLegacySigOpCountsForConnection)
{
    CBlock block = MakeBlock(Tip(), {MakeSigOpSpend(7), MakeSigOpSpend(3)});
    ExpectCheckBlockPasses(block);
    std::vector<unsigned int> vExpected;
    for (const CTransaction& tx : block.vtx)
        vExpected.push_back(GetLegacySigOpCount(tx));
    EXPECT_EQ(block.vLegacySigOps, vExpected);
    // 7 + 3. Without this line the comparison above would also hold if both sides counted nothing.
    EXPECT_EQ(vExpected[1] + vExpected[2], 10u);

    // A block that fails (here before the count) keeps no counts of an earlier check, so
    // connection counts afresh.
    block.vtx[2] = CTransaction(MakeSigOpSpend(4));
    ExpectCheckBlockRejects(block, {"bad-txnmrklroot", REJECT_INVALID, 100, true, "CheckBlock() : hashMerkleRoot mismatch"});
    EXPECT_TRUE(block.vLegacySigOps.empty());
}

TEST_F(BlockChecksTest, RegressionTestAcceptsAnyFutureTime)
{
    CBlock block = MakeBlock(Tip());
    // A million seconds is about eleven and a half days. The limits that hold outside this network
    // are tried in TimeDrift.
    block.nTime = static_cast<uint32_t>(GetTimeOrMock() + 1000000);
    ExpectCheckBlockPasses(block);
}

TEST_F(BlockChecksTest, TransactionLocks)
{
    CMutableTransaction spend = MakeSpend();
    const CBlock block = MakeBlock(Tip(), {spend});

    // The lock held by the block's own transaction is no conflict.
    locks.mapLocks[spend.vin[0].prevout] = block.vtx[1].GetHash();
    ExpectCheckBlockPasses(block);

    // With the filtering spork off, another transaction's lock is not looked at.
    locks.mapLocks[spend.vin[0].prevout] = uint256(42);
    // This source replaces the fixture's sporks for the inner block only.
    FakeSporkSource sporkOff;
    sporkOff.mapValues[SPORK_3_VEXLITX_BLOCK_FILTERING] = 4070908800LL;
    CValidationState state;
    std::string strLog;
    {
        // The fake sporks go at the end of this scope. The check after it sees the same block and
        // the same lock, so the spork alone explains why that one refuses.
        ScopedSeam installSporks(SetSporkSource, sporkOff);
        EXPECT_TRUE(Check(block, state, strLog));
        EXPECT_NE(strLog.find("CheckBlock() : skipping transaction locking checks\n"), std::string::npos);
    }

    EXPECT_FALSE(Check(block, state, strLog));
    // The transaction that holds the lock is named first, then the block's own.
    EXPECT_NE(strLog.find("CheckBlock() : found conflicting transaction with transaction lock " +
                          uint256(42).ToString() + " " + block.vtx[1].GetHash().ToString() + "\n"),
              std::string::npos);
}

// A refused block keeps the time of its first refusal; a full record lets its oldest entry
// go, never walking the others.
TEST_F(BlockChecksTest, RefusedBlocksKeepTheirFirstTimeAndTheOldestGoesPastTheBound)
{
    const CBlock block = MakeBlock(Tip());
    const int64_t nNow = GetTimeOrMock();
    {
        LOCK(cs_main);
        // Put in first and also the oldest by time, 4,500 s back against 100 s for the others, so
        // it is the one that has to go.
        mapRejectedBlocks.insert(uint256(1), nNow - 4500); // the oldest
        for (size_t i = 1; i + 1 < MAX_REJECTED_BLOCKS; i++)
            mapRejectedBlocks.insert(ArithHash(i), nNow - 100);
    }
    // From here on the payee check refuses the block, and CheckBlock enters it in
    // mapRejectedBlocks under the current mocked time.
    payments.fPayeeValid = false;
    CValidationState state;
    EXPECT_FALSE(CheckBlock(block, state));
    // A second refusal later keeps the first time.
    SetMockedTime(nNow + 5);
    EXPECT_FALSE(CheckBlock(block, state));

    LOCK(cs_main);
    EXPECT_EQ(MAX_REJECTED_BLOCKS - 1, mapRejectedBlocks.size());
    ASSERT_EQ(1u, mapRejectedBlocks.count(block.GetHash()));
    // The second refusal came at nNow + 5, so finding nNow here means that it did not overwrite
    // the entry.
    EXPECT_EQ(nNow, mapRejectedBlocks.find(block.GetHash())->second);
    // One more entry for a full record: the size has to stay the same, with uint256(1) gone and
    // uint256(2) present.
    mapRejectedBlocks.insert(uint256(2), nNow + 5);
    EXPECT_EQ(MAX_REJECTED_BLOCKS - 1, mapRejectedBlocks.size()) << "full: the oldest went";
    EXPECT_EQ(0u, mapRejectedBlocks.count(uint256(1)));
    EXPECT_EQ(1u, mapRejectedBlocks.count(uint256(2)));
}

// The refusal stands for the payee view it was judged in, and no time lifts it; a view that
// changes while the block is checked leaves it standing no longer. While the synchronised
// rules are not in force, a refusal of an older view stands all the same.
TEST_F(BlockChecksTest, APayeeRefusalIsRememberedForTheViewItWasJudgedIn)
{
    const CBlock block = MakeBlock(Tip());
    const int64_t nNow = GetTimeOrMock();
    // A refusal over the payee depends on what the node knows at the moment, not on the block
    // alone, which is why it is tied to a view.
    payments.fPayeeValid = false;
    CValidationState state;
    EXPECT_FALSE(CheckBlock(block, state));
    {
        LOCK(cs_main);
        EXPECT_TRUE(IsRefusalStanding(block.GetHash()));
        // 45,000 seconds later, with the view unchanged: age alone must not lift the refusal.
        SetMockedTime(nNow + 10 * 4500);
        EXPECT_TRUE(IsRefusalStanding(block.GetHash())) << "long past the replay's window of 4,500 s";
        SetMockedTime(nNow);
        // Moves on to another view, which leaves the recorded refusal tied to the one before.
        NotePayeeViewChange();
        EXPECT_FALSE(IsRefusalStanding(block.GetHash())) << "another view";
        // Same refusal, same outdated view; only the synchronised flag differs, and it decides
        // whether the change of view counts. It is set back before the second half of the test.
        payments.fSynchronised = false;
        EXPECT_TRUE(IsRefusalStanding(block.GetHash())) << "not synchronised";
        payments.fSynchronised = true;
    }

    // Changes the view from inside the payee question, so the view in which the check began is
    // over before the refusal is recorded. If the refusal were tied to the new view, it would
    // stand for a view it was not judged in.
    class ViewChangingRules : public FakePaymentRules
    {
    public:
        bool IsBlockPayeeValid(const CBlock&, int) override
        {
            NotePayeeViewChange();
            return false;
        }
    } changing;
    ScopedSeam<CMasternodePaymentRules> installChanging{SetMasternodePaymentRules, changing};
    CValidationState stateChanged;
    EXPECT_FALSE(CheckBlock(block, stateChanged));
    // The check itself still refuses the block in the usual way; only the standing of the refusal
    // afterwards is different.
    EXPECT_EQ("bad-cb-payee", stateChanged.GetRejectReason());
    LOCK(cs_main);
    EXPECT_FALSE(IsRefusalStanding(block.GetHash()));
}

TEST_F(BlockChecksTest, PayeeIsAskedForTheBlockHeightOutsideInitialDownload)
{
    const CBlock block = MakeBlock(Tip());
    ExpectCheckBlockPasses(block);
    EXPECT_EQ(payments.nPayeeChecks, 1);
    // The tip is at height 10, so the question is asked for height 11.
    EXPECT_EQ(payments.nLastPayeeHeight, Tip()->nHeight + 1);

    // A block on an unknown parent has height 0: not asked.
    CBlock orphan = block;
    // The parent hash is a header field, so the merkle root still matches and the block passes.
    // The unchanged count shows that the payee was not asked.
    orphan.hashPrevBlock = uint256(99);
    ExpectCheckBlockPasses(orphan);
    EXPECT_EQ(payments.nPayeeChecks, 1);

    // Nor while importing; the skip is logged with -debug.
    DebugLogging();
    // A global flag, cleared right after the call, as are the log categories, so that later checks
    // do not run as if importing.
    fImporting = true;
    CValidationState state;
    std::string strLog;
    EXPECT_TRUE(Check(block, state, strLog));
    fImporting = false;
    SetLogCategories({});
    EXPECT_EQ(payments.nPayeeChecks, 1);
    EXPECT_NE(strLog.find("CheckBlock(): Masternode payment check skipped on sync - skipping IsBlockPayeeValid()\n"),
              std::string::npos);
}

// Called before the caller takes cs_main, CheckBlock holds it itself while it reads the
// chain and the payee.
TEST_F(BlockChecksTest, HoldsTheMainLockWhileAskingThePayee)
{
    // Asks from inside the payee question whether another thread could take cs_main. The lock is
    // recursive, so trying it on the same thread would succeed even while CheckBlock holds it.
    struct ProbingRules : FakePaymentRules {
        // Starts as true, so the test also fails if the probe never runs. Atomic because the probe
        // thread writes it.
        std::atomic<bool> fLockFreeElsewhere{true};
        bool IsBlockPayeeValid(const CBlock& block, int nHeight) override
        {
            boost::thread probe([this] {
                TRY_LOCK(cs_main, lockMain);
                fLockFreeElsewhere = static_cast<bool>(lockMain);
            });
            // Waits for the probe while the payee question is still open; otherwise the attempt
            // could come after CheckBlock let go of the lock.
            probe.join();
            return FakePaymentRules::IsBlockPayeeValid(block, nHeight);
        }
    } probing;
    ScopedSeam installProbing(SetMasternodePaymentRules, probing);
    ExpectCheckBlockPasses(MakeBlock(Tip()));
    EXPECT_EQ(probing.nPayeeChecks, 1);
    EXPECT_FALSE(probing.fLockFreeElsewhere);
}

TEST_F(BlockChecksTest, LogsTheProofOfStakeFlagUnderDebug)
{
    // Has to come before the check, since the line looked for below is a debug line.
    DebugLogging();
    const CBlock block = MakeStakeBlock(Tip());
    CValidationState state;
    std::string strLog;
    EXPECT_TRUE(Check(block, state, strLog));
    EXPECT_NE(strLog.find("CheckBlock: block=" + block.GetHash().ToString() + "  is proof of stake=1\n"),
              std::string::npos);
}

// Without the regression-test exemptions.
class UnitTestBlockChecksTest : public UnitTestHeaderChainTest
{
protected:
    void SetUp() override
    {
        UnitTestHeaderChainTest::SetUp();
        LOCK(cs_main);
        // The same ten blocks as in BlockChecksTest, but here time, target and proof of work can
        // be tested.
        Extend(10);
    }
};

// Both limits are inclusive: a block exactly that far ahead of the clock passes, and one second
// more is refused. Proof-of-stake blocks are held to a limit of their own.
TEST_F(UnitTestBlockChecksTest, TimeDrift)
{
    const CBlockIndex* pindexTip;
    {
        LOCK(cs_main);
        pindexTip = chainActive.Tip();
    }
    const int64_t nNow = GetTimeOrMock();
    const Rejection tooNew{"time-too-new", REJECT_INVALID, 0, false,
                           "CheckBlock() : block timestamp too far in the future"};
    struct {
        bool fStake;
        int64_t nAhead;
        bool fPasses;
    } cases[] = {
        {false, MAX_FUTURE_BLOCK_TIME_POW, true},
        {false, MAX_FUTURE_BLOCK_TIME_POW + 1, false},
        {true, MAX_FUTURE_BLOCK_TIME_POS, true},
        {true, MAX_FUTURE_BLOCK_TIME_POS + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stake " << c.fStake << " ahead " << c.nAhead);
        CBlock block = c.fStake ? MakeStakeBlock(pindexTip) : MakeBlock(pindexTip);
        // The time is a header field, so changing it leaves the merkle root valid and the time
        // rule is the one that decides.
        block.nTime = static_cast<uint32_t>(nNow + c.nAhead);
        CValidationState state;
        std::string strLog;
        const bool fResult = Check(block, state, strLog);
        EXPECT_EQ(fResult, c.fPasses) << strLog;
        if (!c.fPasses)
            ExpectRejected(state, tooNew, strLog);
    }
}

TEST_F(UnitTestBlockChecksTest, ProofOfWorkIsCheckedForProofOfWorkBlocksOnly)
{
    // With the skip left on, the impossible target below would not be noticed.
    ModifiableParams()->SetSkipProofOfWorkCheck(false);
    const CBlockIndex* pindexTip;
    {
        LOCK(cs_main);
        pindexTip = chainActive.Tip();
    }
    // A target of 1: no hash meets it.
    CBlock block = MakeBlock(pindexTip);
    // Compact form: size byte 3 and mantissa 1, so the target is 1 * 256^(3 - 3) = 1.
    block.nBits = 0x03000001;
    CValidationState state;
    std::string strLog;
    EXPECT_FALSE(Check(block, state, strLog));
    ExpectRejected(state, {"bad-header", REJECT_INVALID, 150, true, "CheckBlock() : CheckBlockHeader failed"}, strLog);
    // Two lines are logged: the header check names the actual cause, and CheckBlock adds that the
    // header failed.
    EXPECT_NE(strLog.find("ERROR: CheckBlockHeader() : proof of work failed"), std::string::npos);
    // The caller may leave it out.
    CValidationState stateNoPow;
    EXPECT_TRUE(Check(block, stateNoPow, strLog, false)) << strLog;

    CBlock stake = MakeStakeBlock(pindexTip);
    // The same impossible target passes here although the check is asked for, because the block is
    // proof of stake.
    stake.nBits = 0x03000001;
    CValidationState stateStake;
    EXPECT_TRUE(Check(stake, stateStake, strLog, true)) << strLog;
}

// The start time itself still belongs to the old rule: version 3 passes at nStart and version 4
// from nStart + 1 on. Each time is tried with both versions, so the result has to flip between the
// two seconds.
TEST_F(UnitTestBlockChecksTest, HeaderVersionAroundTheZerocoinStart)
{
    const int64_t nStart = Params().ZerocoinStartTime();
    struct {
        int64_t nTime;
        int nVersion;
        const char* pszLog; // null: passes
    } cases[] = {
        {nStart + 1, 3, "CheckBlockHeader() : block version must be above 4 after ZerocoinStartHeight"},
        {nStart + 1, 4, nullptr},
        {nStart, 4, "CheckBlockHeader() : block version must be below 4 before ZerocoinStartHeight"},
        {nStart, 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nTime << " v" << c.nVersion);
        CBlockHeader header;
        header.nTime = static_cast<uint32_t>(c.nTime);
        header.nVersion = c.nVersion;
        CValidationState state;
        bool fResult = false;
        // The header is bare apart from time and version, so the proof of work is left out with
        // the false argument.
        const std::string strLog = CaptureLog([&] { fResult = CheckBlockHeader(header, state, false); });
        EXPECT_EQ(fResult, c.pszLog == nullptr);
        if (c.pszLog != nullptr)
            ExpectRejected(state, {"block-version", REJECT_INVALID, 50, false, c.pszLog}, strLog);
    }
}

// --- the target ----------------------------------------------------------------------------

TEST(ConvertBitsToDifficulty, Powers)
{
    // 0x1d00ffff is the reference with difficulty 1. A size byte one lower makes the target 256
    // times smaller and the difficulty 256 times greater. With the same size byte, the mantissa
    // 0x7fff gives 65535 / 32767, a little over 2.
    EXPECT_DOUBLE_EQ(ConvertBitsToDifficulty(0x1d00ffff), 1.0);
    EXPECT_DOUBLE_EQ(ConvertBitsToDifficulty(0x1c00ffff), 256.0);
    EXPECT_DOUBLE_EQ(ConvertBitsToDifficulty(0x1e00ffff), 1.0 / 256.0);
    EXPECT_DOUBLE_EQ(ConvertBitsToDifficulty(0x1d007fff), 65535.0 / 32767.0);
    // No mantissa, no target: not an infinite difficulty.
    EXPECT_EQ(ConvertBitsToDifficulty(0x1d000000), 0.0);
}

// Uses index entries made by hand, so heights around DGW_TOLERANT_HEIGHT can be tried without a
// chain of that length.
class CheckWorkTest : public UnitTestHeaderChainTest
{
protected:
    // Two entries of their own at nParentHeight - 1 and nParentHeight; the last is the parent.
    CBlockIndex entries[2];

    // Each call rewrites the same two entries, so a pointer from an earlier call then describes
    // the new height. The older entry has no predecessor, and a walk back through the chain ends
    // there.
    CBlockIndex* Parent(int nParentHeight)
    {
        for (int i = 0; i < 2; i++) {
            entries[i].nHeight = nParentHeight - 1 + i;
            entries[i].nTime = 1700000000 + 60 * i;
            entries[i].nBits = 0x1c0fffff;
            entries[i].pprev = i > 0 ? &entries[i - 1] : nullptr;
        }
        return &entries[1];
    }

    // A block on pindexParent whose difficulty is dFactor times the required one.
    static CBlock Scaled(const CBlockIndex* pindexParent, bool fStake, double dFactor)
    {
        CBlock block;
        // The transactions go in first, because GetNextWorkRequired is given the block and the
        // kind of block decides how strictly CheckWork compares.
        if (fStake) {
            CMutableTransaction coinstake;
            coinstake.vin.emplace_back(COutPoint(uint256(5), 0));
            coinstake.vout = {CTxOut(0, CScript()), CTxOut(COIN, CScript() << OP_TRUE)};
            block.vtx = {CTransaction(MakeCoinbase(1)), CTransaction(coinstake)};
        }
        const unsigned int nRequired = GetNextWorkRequired(pindexParent, &block);
        const unsigned int nMantissa = nRequired & 0x00ffffff;
        // Dividing the mantissa divides the target, which multiplies the difficulty by dFactor.
        // The size byte stays and the fraction is cut off: a mantissa of 1,048,575 with factor 1.9
        // becomes 551,881. Factor 1.0 gives back the required bits exactly. A factor below 1
        // enlarges the mantissa, which has to stay below 0x800000, the sign bit of the compact
        // form.
        block.nBits = (nRequired & 0xff000000) | static_cast<unsigned int>(nMantissa / dFactor);
        return block;
    }
};

TEST_F(CheckWorkTest, ToleranceUpToTheForkHeightThenExact)
{
    LOCK(cs_main);
    // What counts is the difference measured against the block's own difficulty: 0.9 / 1.9 = 0.47
    // and 0.3 / 0.7 = 0.43 pass, 0.4 / 0.6 = 0.67 does not. Measured against the required
    // difficulty the order would be different, since 0.9 passes there and 0.4 fails. The parent's
    // height decides: with a parent at DGW_TOLERANT_HEIGHT the bits must already match exactly.
    struct {
        int nParentHeight;
        bool fStake;
        double dFactor;
        bool fPasses;
    } cases[] = {
        {DGW_TOLERANT_HEIGHT - 1, false, 1.0, true},
        {DGW_TOLERANT_HEIGHT - 1, false, 1.9, true},  // off by 0.9 of the required, 0.47 of its own
        {DGW_TOLERANT_HEIGHT - 1, false, 0.7, true},  // off by 0.3 of the required, 0.43 of its own
        {DGW_TOLERANT_HEIGHT - 1, false, 0.6, false}, // off by 0.4 of the required, 0.67 of its own
        {DGW_TOLERANT_HEIGHT - 1, true, 1.9, false},  // proof of stake: exact
        {DGW_TOLERANT_HEIGHT - 1, true, 1.0, true},
        {DGW_TOLERANT_HEIGHT, false, 1.9, false},
        {DGW_TOLERANT_HEIGHT, false, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << c.nParentHeight << " stake " << c.fStake << " x" << c.dFactor);
        const CBlockIndex* pindexParent = Parent(c.nParentHeight);
        const CBlock block = Scaled(pindexParent, c.fStake, c.dFactor);
        bool fResult = false;
        const std::string strLog = CaptureLog([&] {
            // This thread already holds cs_main. The lock is recursive, so taking it again inside
            // the lambda does not block.
            LOCK(cs_main);
            fResult = CheckWork(block, pindexParent);
        });
        EXPECT_EQ(fResult, c.fPasses) << strLog;
        if (!c.fPasses) {
            // The two rules log different messages, so the text also shows which of them refused.
            // The exact one names the block's height, one above the parent's.
            const bool fExact = c.fStake || c.nParentHeight >= DGW_TOLERANT_HEIGHT;
            const std::string strExpected =
                fExact ? "ERROR: CheckWork : incorrect proof of work at " + std::to_string(c.nParentHeight + 1) + "\n"
                       : "ERROR: CheckWork : incorrect proof of work (DGW pre-fork) - ";
            EXPECT_NE(strLog.find(strExpected), std::string::npos) << strLog;
        }
    }

    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        // Without a parent there is no required target to work out; the block is refused with a
        // log line of its own.
        EXPECT_FALSE(CheckWork(MakeBlock(pindexGenesis), nullptr));
    });
    EXPECT_NE(strLog.find("ERROR: CheckWork : null pindexPrev for block "), std::string::npos);
}

TEST_F(BlockChecksTest, CheckWorkIsExactOnRegressionTest)
{
    LOCK(cs_main);
    CBlock block = MakeBlock(chainActive.Tip());
    EXPECT_TRUE(CheckWork(block, chainActive.Tip()));
    // The smallest possible change. A tolerance like the one in the table above would let it
    // through, so the refusal shows an exact comparison.
    block.nBits -= 1;
    EXPECT_FALSE(CheckWork(block, chainActive.Tip()));
}

// --- the contextual rules ---------------------------------------------------------------------

TEST_F(BlockChecksTest, ContextualHeaderRules)
{
    LOCK(cs_main);
    CBlockIndex* pindexTip = chainActive.Tip(); // height 10
    CValidationState state;
    std::string strLog;
    auto Contextual = [&](const CBlockHeader& header, const CBlockIndex* pindexPrev) {
        // Cleared for each call, so a reason or score from an earlier refusal cannot be taken for
        // the present one.
        state = CValidationState();
        bool fResult = false;
        strLog = CaptureLog([&] {
            LOCK(cs_main);
            fResult = ContextualCheckBlockHeader(header, state, pindexPrev);
        });
        return fResult;
    };

    // The genesis block is the one case here that passes without a parent.
    EXPECT_TRUE(Contextual(Params().GenesisBlock(), nullptr));
    EXPECT_TRUE(Contextual(MakeBlock(pindexTip), pindexTip)) << strLog;

    // The regression-test network checks the target itself.
    CBlock block = MakeBlock(pindexTip);
    // Flips the lowest bit, which is enough to differ from the required target.
    block.nBits ^= 1;
    EXPECT_FALSE(Contextual(block, pindexTip));
    ExpectRejected(state,
                   {"bad-diffbits", REJECT_INVALID, 100, false, "ContextualCheckBlockHeader : incorrect proof of work"},
                   strLog);

    // A fork as deep as -maxreorg is refused with a light score; one block less is not.
    SetArgValue("-maxreorg", "5");
    // The tip is at height 10. A block on parent 4 would be at height 5, five below the tip, and
    // reaches the limit of 5. On parent 5 it would be at height 6, only four below, and passes.
    EXPECT_FALSE(Contextual(MakeBlock(pindexTip->GetAncestor(4)), pindexTip->GetAncestor(4)));
    // The peer is told no reason; the score's line is.
    ExpectRejected(
        state,
        {"", 0, 1, false, "ContextualCheckBlockHeader: forked chain older than max reorganization depth (height 5)",
         "forked chain older than max reorganization depth: 5 blocks below the tip (limit 5)"},
        strLog);
    EXPECT_TRUE(Contextual(MakeBlock(pindexTip->GetAncestor(5)), pindexTip->GetAncestor(5))) << strLog;

    // Every version below 5 is refused at once (the majority needed is 0).
    const struct {
        int nVersion;
        const char* pszLog;
    } obsolete[] = {
        {1, "ContextualCheckBlockHeader : rejected nVersion=1 block"},
        {2, "ContextualCheckBlockHeader : rejected nVersion=2 block"},
        {3, "ContextualCheckBlockHeader : rejected nVersion=4 block"},
        {4, "ContextualCheckBlockHeader : rejected nVersion=4 block"},
    };
    for (const auto& o : obsolete) {
        SCOPED_TRACE(o.nVersion);
        // Starts from a valid block each time, so the version is the only thing that can be
        // refused.
        block = MakeBlock(pindexTip);
        block.nVersion = o.nVersion;
        EXPECT_FALSE(Contextual(block, pindexTip));
        ExpectRejected(state, {"bad-version", REJECT_OBSOLETE, 0, false, o.pszLog}, strLog);
    }
}

TEST_F(UnitTestBlockChecksTest, ContextualHeaderRefusesTimesNotAfterTheMedian)
{
    LOCK(cs_main);
    CBlockIndex* pindexTip = chainActive.Tip();
    CBlock block = MakeBlock(pindexTip);
    // The time must be later than the median of the preceding blocks. Equal to it is refused, and
    // the one second added further down is enough to pass.
    block.nTime = static_cast<uint32_t>(pindexTip->GetPastMedianTime());
    CValidationState state;
    bool fResult = true;
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        fResult = ContextualCheckBlockHeader(block, state, pindexTip);
    });
    EXPECT_FALSE(fResult);
    ExpectRejected(
        state,
        {"time-too-old", REJECT_INVALID, 0, false, "ContextualCheckBlockHeader : block's timestamp is too early"},
        strLog);
    // The log gives both times, so a refusal can be traced to the two values compared.
    EXPECT_NE(strLog.find("Block time = " + std::to_string(block.nTime) +
                          " , GetMedianTimePast = " + std::to_string(pindexTip->GetPastMedianTime()) + " \n"),
              std::string::npos);

    block.nTime += 1;
    CValidationState stateLater;
    EXPECT_TRUE(ContextualCheckBlockHeader(block, stateLater, pindexTip));
}

TEST_F(BlockChecksTest, ContextualBlockRules)
{
    LOCK(cs_main);
    CBlockIndex* pindexTip = chainActive.Tip();
    const int nHeight = pindexTip->nHeight + 1;
    // Unlike the lambda in the header test, this one does not clear the state, so each caller
    // assigns a new one before using it again.
    auto Contextual = [&](const CBlock& block, CValidationState& state, std::string& strLog) {
        bool fResult = false;
        strLog = CaptureLog([&] {
            LOCK(cs_main);
            fResult = ContextualCheckBlock(block, state, pindexTip);
        });
        return fResult;
    };
    CValidationState state;
    std::string strLog;
    EXPECT_TRUE(Contextual(MakeBlock(pindexTip), state, strLog)) << strLog;

    // A transaction locked until the next height is not final in this block.
    CMutableTransaction locked = MakeSpend();
    // The block is at height 11. A lock time counted in blocks has to be below the block's height:
    // 12 is refused here, and 10 passes further down.
    locked.nLockTime = static_cast<uint32_t>(nHeight + 1);
    // With the highest sequence number in all its inputs a transaction is final whatever its lock
    // time, so the input needs a lower one.
    locked.vin[0].nSequence = 0;
    state = CValidationState();
    EXPECT_FALSE(Contextual(MakeBlock(pindexTip, {locked}), state, strLog));
    ExpectRejected(
        state,
        {"bad-txns-nonfinal", REJECT_INVALID, 10, false, "ContextualCheckBlock : contains a non-final transaction"},
        strLog);
    locked.nLockTime = static_cast<uint32_t>(nHeight - 1);
    state = CValidationState();
    EXPECT_TRUE(Contextual(MakeBlock(pindexTip, {locked}), state, strLog)) << strLog;

    // The coinbase must start with the height; a longer script is fine.
    const Rejection badHeight{"bad-cb-height", REJECT_INVALID, 100, false,
                              "ContextualCheckBlock : block height mismatch in coinbase"};
    // Three ways to miss the height of 11: another number (12), an opcode where the number
    // belongs, and a script with nothing in it.
    const std::vector<CScript> wrong = {CScript().PushInt64(nHeight + 1) << OP_0, CScript() << OP_0 << OP_0, CScript()};
    for (const CScript& scriptSig : wrong) {
        SCOPED_TRACE(scriptSig.ToString());
        CBlock block = MakeBlock(pindexTip);
        CMutableTransaction coinbase(block.vtx[0]);
        coinbase.vin[0].scriptSig = scriptSig;
        // This changes the coinbase hash, but the root is not rebuilt: ContextualCheckBlock does
        // not compare it, as the version-1 pass below shows.
        block.vtx[0] = CTransaction(coinbase);
        state = CValidationState();
        EXPECT_FALSE(Contextual(block, state, strLog));
        ExpectRejected(state, badHeight, strLog);
        // A version-1 block carries no height.
        block.nVersion = 1;
        // The same block with the same wrong script now passes, so the height rule depends on the
        // block's version.
        state = CValidationState();
        EXPECT_TRUE(Contextual(block, state, strLog));
    }
}

} // namespace
