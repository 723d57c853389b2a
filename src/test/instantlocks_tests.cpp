/*
 * Feeds lock requests ("lq") and votes ("txlvote") through the fixture's peer and reads back what
 * the process-wide lock store made of them. Six votes by masternodes ranked in the top ten at the
 * lock height complete a lock, whether they come before or after the request. A complete lock
 * holds its input against other spends in the pool and in blocks until it expires. Tests move a
 * mocked clock to reach expiry and the peer limits, and some call the store directly to pass by
 * the message checks.
 */
#include "base58.h"
#include "blockchecks.h"
#include "masternode/activemasternode.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodesettings.h"
#include "masternode/consensusvote.h"
#include "masternode/instantlockmessages.h"
#include "masternode/instantlockstore.h"
#include "test/instantlocktestutil.h"
#include "test/p2ppeertestutil.h"
#include "test/util/outputcapture.h"
#include "txmempool.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

// One order of arrival and its outcome. The votes before and after the request come from different
// voters, so their sum is the number of signatures expected.
struct LifeCycleRow {
    const char* name;
    int nVotesFirst;  // at the lock height, before the request
    int nVotesAfter;  // at the lock height, after it
    int nVotesElsewhere; // by other top-ten voters at height 5, after it
    int nSignatures;
    bool fComplete;
};

TEST_F(InstantLockTest, LifeCycle)
{
    const std::vector<LifeCycleRow> rows = {
        {"request, then six votes", 0, 6, 0, 6, true},
        {"six votes, then the request", 6, 0, 0, 6, true},
        {"three votes on each side of the request", 3, 3, 0, 6, true},
        {"five votes", 0, 5, 0, 5, false},
        {"five votes and one at another height", 0, 5, 1, 5, false},
        {"a seventh vote notifies no more", 0, 7, 0, 7, true},
    };
    // The ranking depends on the height, so the top ten at height 5 may differ from those at the
    // lock height.
    const std::vector<int> vOthers = Voters(5);
    for (const LifeCycleRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The listener outlives a row, and the last check compares its whole list with this row's
        // transaction.
        listener->vLocked.clear();
        const CTransaction tx = Request();
        const uint256 txid = tx.GetHash();
        SendVotes(txid, LOCK_HEIGHT, row.nVotesFirst);
        if (row.nVotesFirst > 0) {
            // A lock of votes alone has no height: nothing counts yet.
            EXPECT_EQ(instantLockStore.CountLockSignatures(txid), -1);
        }
        Receive("lq", tx);
        EXPECT_TRUE(instantLockHandoff.AlreadyHave(CInv(MSG_TXLOCK_REQUEST, txid)));
        // Starts after the ranks already used: with three votes on each side, ranks 1 to 3 vote
        // first and ranks 4 to 6 here. A repeated voter would not add a signature.
        SendVotes(txid, LOCK_HEIGHT, row.nVotesAfter, row.nVotesFirst);
        const std::vector<int> vUsed = Voters(LOCK_HEIGHT);
        int nElsewhere = 0;
        for (int i : vOthers) {
            if (nElsewhere == row.nVotesElsewhere)
                break;
            // Skips masternodes that have voted at the lock height. The extra vote then comes from
            // a sixth voter, so only its height can keep the lock incomplete. Five used voters
            // leave at least five of the ten to choose from.
            if (std::find(vUsed.begin(), vUsed.begin() + row.nVotesFirst + row.nVotesAfter, i) !=
                vUsed.begin() + row.nVotesFirst + row.nVotesAfter)
                continue;
            Receive("txlvote", Vote(i, txid, 5));
            ++nElsewhere;
        }
        ASSERT_EQ(nElsewhere, row.nVotesElsewhere);

        EXPECT_EQ(instantLockStore.CountLockSignatures(txid), row.nSignatures);
        uint256 txidLocking;
        EXPECT_EQ(Locked(tx.vin[0].prevout, txidLocking), row.fComplete);
        if (row.fComplete) {
            EXPECT_EQ(txidLocking, txid);
        }
        EXPECT_EQ(instantLockStore.GetTransactionLockDepth(txid), row.fComplete ? DEFAULT_INSTANT_LOCK_DEPTH : 0);
        // Comparing the whole list also catches a second notice: the seventh vote raises the count
        // to 7 but must not add another entry.
        EXPECT_EQ(listener->vLocked, row.fComplete ? std::vector<uint256>{txid} : std::vector<uint256>{});
    }
}

TEST_F(InstantLockTest, RefusedRequestLocksNothing)
{
    // A junk request: a double spend of the honest payment's coin that the pool refuses
    // (its signature is not the coin's).
    const CTransaction honest = Request();
    CMutableTransaction junk(honest);
    junk.vout[0].nValue -= 5000;
    // Two pushes with the usual sizes of a signature and a compressed key, so the script has the
    // right shape and only its contents are wrong.
    junk.vin[0].scriptSig = CScript() << std::vector<unsigned char>(71, 1) << std::vector<unsigned char>(33, 2);
    Receive("lq", CTransaction(junk));
    // The store remembers the refused request, so it is known when announced again, but does not
    // hand it out.
    EXPECT_TRUE(instantLockStore.HasRequest(junk.GetHash()));
    EXPECT_FALSE(instantLockStore.GetRequest(junk.GetHash())) << "a refused request is not served";
    uint256 txid;
    EXPECT_FALSE(Locked(honest.vin[0].prevout, txid));
    // Neither the block check nor the pool is held up by the junk request for the same coin.
    EXPECT_EQ(BlockRefusal(honest), "");
    EXPECT_EQ(PoolRefusal(honest), "accepted");
}

TEST_F(InstantLockTest, CompleteLockRefusesConflicts)
{
    const CTransaction tx = CompleteLock();
    const CTransaction conflict = DoubleSpend(tx);
    EXPECT_EQ(PoolRefusal(conflict), "tx-lock-conflict");
    EXPECT_EQ(BlockRefusal(conflict), "conflicting-tx-lq");
    // The lock stops other spends of the input; the locked transaction itself still passes in a
    // block.
    EXPECT_EQ(BlockRefusal(tx), "");
}

TEST_F(InstantLockTest, TwoCompleteLocksOnOneInput)
{
    const CTransaction first = CompleteLock();
    const CTransaction second = DoubleSpend(first);
    // The pool holds the first: the second is a refused request, completed by votes.
    Receive("lq", second);
    EXPECT_TRUE(instantLockStore.HasRequest(second.GetHash()));
    // The same six voters sign for both transactions. The store takes these votes too, so
    // conflicting locks can both be complete.
    SendVotes(second.GetHash(), LOCK_HEIGHT, 6);
    EXPECT_EQ(listener->vLocked, std::vector<uint256>{first.GetHash()}) << "a conflicting lock is not notified";

    // Both expire now; the shared input stays with the first until they go.
    uint256 txid;
    instantLockStore.ExpireTransactionLocks();
    ASSERT_TRUE(Locked(first.vin[0].prevout, txid));
    EXPECT_EQ(txid, first.GetHash());
    EXPECT_TRUE(instantLockStore.GetLock(second.GetHash()));
    // At its expire time a lock is still kept, as the calls above show; it goes once the clock is
    // one second past it.
    SetMockedTime(GetTimeOrMock() + 1);
    instantLockStore.ExpireTransactionLocks();
    EXPECT_FALSE(Locked(first.vin[0].prevout, txid));
    EXPECT_FALSE(instantLockStore.GetLock(first.GetHash()));
    EXPECT_FALSE(instantLockStore.GetLock(second.GetHash()));
}

TEST_F(InstantLockTest, ExpiryAtAndAfterTheExpireTime)
{
    const int64_t nStart = GetTimeOrMock();
    const CTransaction tx = CompleteLock();
    // The hash does not cover the signature, so a vote built afresh names the one the store
    // received.
    const uint256 hashVote = Vote(Voters(LOCK_HEIGHT)[0], tx.GetHash(), LOCK_HEIGHT).GetHash();
    uint256 txid;
    struct Row {
        int64_t nAt;
        bool fKept;
    };
    // The order matters: the clock only moves forward, and the second row removes what the first
    // must still find. The lock is kept at 3600 seconds and gone at 3601.
    for (const Row& row : {Row{nStart + 3600, true}, Row{nStart + 3601, false}}) {
        SCOPED_TRACE(row.nAt - nStart);
        SetMockedTime(row.nAt);
        instantLockStore.ExpireTransactionLocks();
        EXPECT_EQ(bool(instantLockStore.GetLock(tx.GetHash())), row.fKept);
        EXPECT_EQ(Locked(tx.vin[0].prevout, txid), row.fKept);
        EXPECT_EQ(instantLockStore.HasRequest(tx.GetHash()), row.fKept);
        // The lock, its outpoint, the request and the votes go together. A vote left behind would
        // still count as known.
        EXPECT_EQ(instantLockStore.HasVote(hashVote), row.fKept);
    }
    // The conflict is accepted again.
    mempool.Clear();
    // The pool was emptied first because tx in it would refuse this double spend by itself,
    // whatever the lock store says.
    EXPECT_EQ(PoolRefusal(DoubleSpend(tx)), "accepted");
}

TEST_F(InstantLockTest, VotesAreCheckedBeforeTheyAreStored)
{
    const CTransaction tx = Request();
    Receive("lq", tx);
    const uint256 txid = tx.GetHash();
    const int nTop = Voters(LOCK_HEIGHT)[0];
    CKey keyOther;
    keyOther.MakeNewKey(true);
    CConsensusVote unknown = Vote(nTop, txid, LOCK_HEIGHT);
    // Changed after signing. The signed text holds only the transaction hash and the height, so
    // the signature still fits the key and the unknown voter is what gets the vote refused.
    unknown.vinVoter = CTxIn(COutPoint(ArithHash(999), 0));
    struct Row {
        const char* name;
        CConsensusVote vote;
    };
    // With the tip at 100 the last row votes at height 102, one above the highest height accepted.
    const std::vector<Row> rows = {
        {"signed by another key", Vote(nTop, txid, LOCK_HEIGHT, &keyOther)},
        {"no such masternode", unknown},
        {"ranked below the top ten", Vote(Outranked(LOCK_HEIGHT), txid, LOCK_HEIGHT)},
        {"height 0", Vote(nTop, txid, 0)},
        {"above the tip + 1", Vote(nTop, txid, TipHeight() + 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Receive("txlvote", row.vote);
        EXPECT_FALSE(instantLockStore.HasVote(row.vote.GetHash()));
        // A refused vote must not count as known, or the node would not ask for a genuine vote
        // with the same hash.
        EXPECT_FALSE(instantLockHandoff.AlreadyHave(CInv(MSG_TXLOCK_VOTE, row.vote.GetHash())));
    }
    EXPECT_TRUE(instantLockStore.GetLock(txid)->vecVotes.empty());
    // The forgery came first under the genuine vote's hash; the genuine one still counts.
    const CConsensusVote genuine = Vote(nTop, txid, LOCK_HEIGHT);
    // Both votes share voter and transaction and differ only in the signature. Without equal
    // hashes the step below would not show that a forgery leaves room for the real vote.
    ASSERT_EQ(genuine.GetHash(), rows[0].vote.GetHash());
    Receive("txlvote", genuine);
    EXPECT_EQ(instantLockStore.CountLockSignatures(txid), 1);
    // Served by inventory as it came (the entry requests the refusals sent go first).
    TakeSentMessages(*peer);
    ASSERT_TRUE(instantLockHandoff.ProcessGetData(peer.get(), CInv(MSG_TXLOCK_VOTE, genuine.GetHash())));
    const std::vector<SentMessage> vSent = TakeSentMessages(*peer);
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0].strCommand, "txlvote");
    // Reading consumes the stream, so it works on a copy of the const message.
    CDataStream payload = vSent[0].payload;
    CConsensusVote served;
    payload >> served;
    EXPECT_EQ(served.GetHash(), genuine.GetHash());
    // Compared separately because equal hashes say nothing about the signature, nor about the
    // height checked next.
    EXPECT_EQ(served.vchSig, genuine.vchSig);
    EXPECT_EQ(served.nBlockHeight, LOCK_HEIGHT);
}

TEST_F(InstantLockTest, AListedVotersAddressAndRankAreLogged)
{
    const CTransaction tx = Request();
    Receive("lq", tx);
    const int nRanked = Voters(LOCK_HEIGHT)[1];
    const int nOutranked = Outranked(LOCK_HEIGHT);
    SetLogCategories({"roruro"});
    LogCapture capture;
    Receive("txlvote", Vote(nRanked, tx.GetHash(), LOCK_HEIGHT));
    Receive("txlvote", Vote(nOutranked, tx.GetHash(), LOCK_HEIGHT));
    // Taken before the categories are cleared and before the lookups below, so it holds just what
    // the two votes logged.
    const std::string strLog = capture.TakeLog();
    SetLogCategories({});
    // The outranked voter is expected in the log as well, so its rank must be written even though
    // its vote is refused.
    for (const int nVoter : {nRanked, nOutranked}) {
        int nRank;
        {
            LOCK(cs_main);
            nRank = masternodeMan.GetRank(vVins[nVoter], LOCK_HEIGHT, MIN_LOCK_VOTER_PROTOCOL, true);
        }
        // The closing newline makes the rank match in full; without it a search for rank 1 would
        // also accept 11.
        const std::string strLine = "RorurO::ProcessConsensusVote - Masternode ADDR " +
                                    masternodeMan.Find(vVins[nVoter])->addr.ToString() + " " + std::to_string(nRank) +
                                    "\n";
        EXPECT_NE(strLog.find(strLine), std::string::npos) << strLine << strLog;
    }
}

TEST_F(InstantLockTest, VoteHashIsTheSumOfItsFields)
{
    CConsensusVote vote;
    vote.vinVoter = CTxIn(COutPoint(uint256(~uint64_t(0)), 1));
    vote.txHash = uint256(1);
    // 2^64 - 1 + 1 + 1 carries into the second limb.
    uint256 expected;
    *(expected.begin() + 0) = 1;
    *(expected.begin() + 8) = 1;
    // The sum is 2^64 + 1, so the low limb is 1 and the carry sets the lowest bit of the next one,
    // which begins at byte 8.
    EXPECT_EQ(vote.GetHash(), expected);
    vote.nBlockHeight = -12;
    // The height follows the hash with no separator; the minus is the number's own sign.
    EXPECT_EQ(vote.SignedText(), uint256(1).ToString() + "-12");
}

TEST_F(InstantLockTest, UnrequestedLocksHaveABudget)
{
    const int nTop = Voters(LOCK_HEIGHT)[0];
    const size_t nBudget = CInstantLockStore::MAX_UNREQUESTED_LOCKS;
    // Runs to nBudget inclusive, one vote more than the budget, each for a different transaction.
    // FileVote is called directly, so the peer's message checks play no part.
    for (size_t i = 0; i <= nBudget; i++)
        instantLockStore.FileVote(Vote(nTop, ArithHash(70000 + i), LOCK_HEIGHT));
    EXPECT_EQ(instantLockStore.GetSizes().nLocks, nBudget);
    EXPECT_FALSE(instantLockStore.GetLock(ArithHash(70000))) << "the oldest went";
    EXPECT_TRUE(instantLockStore.GetLock(ArithHash(70000 + nBudget)));
    // A request's lock is not pushed out by votes.
    const CTransaction tx = Request();
    Receive("lq", tx);
    // Again one more than the budget, enough to push out the earlier vote-only locks while the
    // requested one has to stay.
    for (size_t i = 0; i <= nBudget; i++)
        instantLockStore.FileVote(Vote(nTop, ArithHash(80000 + i), LOCK_HEIGHT));
    EXPECT_TRUE(instantLockStore.GetLock(tx.GetHash()));
}

TEST_F(InstantLockTest, PeerFailingItsChecksIsNotHeardForAMinute)
{
    const CTransaction tx = Request();
    Receive("lq", tx);
    const int nTop = Voters(LOCK_HEIGHT)[0];
    // Height 0 fails the checks, and each vote has its own hash, so each one is a separate
    // failure. The loop stops exactly at the limit.
    for (int i = 0; i < CInstantLockHandoff::MAX_FAILURES_PER_MINUTE; i++)
        Receive("txlvote", Vote(nTop, ArithHash(90000 + i), 0));
    const CConsensusVote vote = Vote(nTop, tx.GetHash(), LOCK_HEIGHT);
    Receive("txlvote", vote);
    EXPECT_FALSE(instantLockStore.HasVote(vote.GetHash()));
    SetMockedTime(GetTimeOrMock() + 60);
    // The identical vote is accepted after 60 seconds, so dropping it earlier did not mark it as
    // known.
    Receive("txlvote", vote);
    EXPECT_TRUE(instantLockStore.HasVote(vote.GetHash()));
}

TEST_F(InstantLockTest, LocalMasternodeVotesWithItsKey)
{
    struct Row {
        const char* name;
        int nMasternode;
        bool fVotes;
    };
    const std::vector<Row> rows = {
        {"ranked first", Voters(LOCK_HEIGHT)[0], true},
        {"ranked below the top ten", Outranked(LOCK_HEIGHT), false},
    };
    fMasterNode = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // SetMasternodeKey takes the key as text, so the test key is encoded first.
        CBase58Secret secret;
        secret.SetKey(vKeys[row.nMasternode]);
        std::string strError;
        ASSERT_TRUE(SetMasternodeKey(secret.ToString().c_str(), strError)) << strError;
        ASSERT_TRUE(activeMasternode.EnableHotColdMasterNode(vVins[row.nMasternode], CService(CNetAddr("1.2.3.4"), 37020)));
        const CTransaction tx = Request();
        Receive("lq", tx);
        CConsensusVote expected;
        expected.vinVoter = vVins[row.nMasternode];
        expected.txHash = tx.GetHash();
        // Neither height nor signature is set in expected. The hash covers only the voter and the
        // transaction, so it still finds the node's own vote.
        const std::optional<CConsensusVote> vote = instantLockStore.GetVote(expected.GetHash());
        ASSERT_EQ(bool(vote), row.fVotes);
        // Kept and served, but not counted in the node's own lock.
        EXPECT_EQ(instantLockStore.CountLockSignatures(tx.GetHash()), 0);
        if (vote) {
            EXPECT_EQ(vote->nBlockHeight, LOCK_HEIGHT);
            EXPECT_TRUE(vote->SignatureValid());
        }
    }
}

TEST_F(InstantLockTest, RequestRules)
{
    const CAmount nLimit = 1000 * COIN; // SPORK_5_MAX_VALUE's default, in whole coins
    // Funds a new coin of nIn and pays nOut from it, so the fee is nIn - nOut.
    auto spend = [this](CAmount nIn, CAmount nOut, const CScript& script) {
        return CTransaction(Spend(Outputs(FundKey(nIn)), {CTxOut(nOut, script)}));
    };
    CMutableTransaction unknownInput(spend(COIN, COIN, scriptKey));
    unknownInput.vin[0].prevout = COutPoint(ArithHash(424242), 0);
    CMutableTransaction lockTime(Request());
    // Height 1 has long passed at this tip, so the request is refused for having a lock time and
    // not for being too early.
    lockTime.nLockTime = 1;
    struct Row {
        const char* name;
        CTransaction tx;
        bool fValid;
    };
    // 1000000 units are 0.01 coin. The two limit rows add a whole coin to the input, so even at
    // nLimit + 1 the fee stays far above the minimum and the output total alone decides.
    const std::vector<Row> rows = {
        {"a fee of exactly 0.01", spend(10 * COIN, 10 * COIN - 1000000, scriptKey), true},
        {"a fee one unit short", spend(10 * COIN, 10 * COIN - 999999, scriptKey), false},
        {"outputs of exactly the limit", spend(nLimit + COIN, nLimit, scriptKey), true},
        {"outputs one unit above the limit", spend(nLimit + COIN, nLimit + 1, scriptKey), false},
        {"an unknown input (the pool decides)", CTransaction(unknownInput), true},
        {"a lock time", CTransaction(lockTime), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsLQTXValid(row.tx), row.fValid);
    }

    // Only key-hash and unspendable outputs can be locked; another is dropped before any
    // lock is made.
    const CTransaction data = spend(10 * COIN, 10 * COIN - FEE, CScript() << OP_RETURN << std::vector<unsigned char>(4, 1));
    EXPECT_TRUE(HasLockableOutputs(data));
    const CTransaction script = spend(10 * COIN, 10 * COIN - FEE, scriptP2SHTrue);
    // Passing here shows that the request is dropped below for the kind of its output and not for
    // its fee or amount.
    ASSERT_TRUE(IsLQTXValid(script));
    EXPECT_FALSE(HasLockableOutputs(script));
    Receive("lq", script);
    EXPECT_FALSE(instantLockStore.GetLock(script.GetHash()));
    EXPECT_FALSE(instantLockStore.HasRequest(script.GetHash()));

    // A request whose input is too young gets no lock, though the pool may take it.
    const CTransaction young(Spend(Outputs(ValidationFixture::FundKey(10 * COIN, TipHeight() - 2)),
                                   {CTxOut(10 * COIN - FEE, scriptKey)}));
    // The fixture's own FundKey uses height 1; this coin was funded at 98, two below the tip. The
    // direct call leaves the pool out, and 0 stands for no lock.
    EXPECT_EQ(instantLockStore.CreateNewLock(young), 0);
    EXPECT_FALSE(instantLockStore.GetLock(young.GetHash()));
}

} // namespace
