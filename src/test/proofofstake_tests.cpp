/*
 * Exercises CheckProofOfStake and ContextualCheckZerocoinStake on small chains. BuildChain lays
 * down the coin to be staked, CreateStakedBlock finds a valid kernel for it, and the tests then
 * alter the block, the stored records or the active tip and compare the verdict, the score, the
 * reject reason or the log. Stored blocks, transaction index and chain are shared fixture state,
 * so a loop that changes them restores or sets them for each case. The tests hold cs_main, and
 * BuildChain has to run before a coin is staked because it fills the funding fields.
 */
#include "kernel.h"

#include "blocksignature.h"
#include "chain.h"
#include "chainstate.h"
#include "stakemodifier.h"
#include "validationstate.h"

#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "test/util/stakingsetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
const uint32_t T0 = 1600000000;
const CAmount STAKE_VALUE = 1000 * COIN;

/** A coin-stake whose first input is a zerocoin spend with the given script. */
CBlock ZerocoinStakeBlock(const std::vector<unsigned char>& vchScript)
{
    CMutableTransaction txCoinStake;
    txCoinStake.vin.push_back(CTxIn(COutPoint(uint256(), 0), CScript(vchScript.begin(), vchScript.end()), 5));
    // An empty first output is what marks a coin-stake; the reward follows in the second.
    txCoinStake.vout.push_back(CTxOut(0, CScript()));
    txCoinStake.vout.push_back(CTxOut(5 * COIN, CScript() << OP_TRUE));
    CBlock block;
    block.vtx.resize(1);
    block.vtx.push_back(CTransaction(txCoinStake));
    return block;
}

// Holds the coin the tests stake: txFunding pays it, pindexFunding is its block and nBits is the
// target its kernel must meet. All three are unset until BuildChain has run.
class ProofOfStakeTest : public StakingChainSetup
{
protected:
    CTransaction txFunding;
    uint32_t nBits = 0;
    const CBlockIndex* pindexFunding = nullptr;

    /** A block on the tip at nTime paying nValue to the staker's key hash; its coinbase. */
    CTransaction AddFundingBlock(uint32_t nTime, CAmount nValue, const CBlockIndex*& pindexOut)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        pindexOut = AddPowBlock(nTime, {CTxOut(nValue, StakerScriptKeyHash())});
        return storage.mapBlocks[std::make_pair(0, pindexOut->nDataPos)].vtx[0];
    }

    /** Genesis, a block paying STAKE_VALUE to the staker's key hash, then nAfter blocks. */
    void BuildChain(int nAfter) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        // These calls set the heights: 0 for the block at T0, 1 for the funding block and nAfter +
        // 1 for the tip, so BuildChain(70) ends at 71.
        AddPowBlock(T0);
        txFunding = AddFundingBlock(T0 + 60, STAKE_VALUE, pindexFunding);
        AddPowBlocks(nAfter);
        // The second argument sets the odds: 200 lets a search succeed soon, while one case below
        // passes 1000000000000 to make the same kernel miss.
        nBits = TargetForOdds(STAKE_VALUE, 200);
    }

    /** Checks the block on the tip; the state of the check in state. */
    bool Check(const CBlock& block, CValidationState& state, std::unique_ptr<CStakeInput>& stake)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        uint256 hashProofOfStake;
        return CheckProofOfStake(block, hashProofOfStake, stake, chainActive.Height(), state);
    }
};
} // namespace

TEST_F(ProofOfStakeTest, StakedBlockFromTheHelperPasses)
{
    LOCK(cs_main);
    // Seventy blocks a minute apart put the tip 4200 seconds after the funding block, past the
    // minimum stake age of 3600.
    BuildChain(70);
    CBlock block;
    ASSERT_TRUE(CreateStakedBlock(txFunding, 0, nBits, chainActive.Tip()->nTime + 1, block));
    EXPECT_TRUE(block.IsProofOfStake());
    // The key-hash output is staked into a pay-to-public-key output.
    TxnOutType whichType;
    std::vector<std::vector<unsigned char>> vSolutions;
    ASSERT_TRUE(Solver(block.vtx[1].vout[1].scriptPubKey, whichType, vSolutions));
    EXPECT_EQ(whichType, TX_PUBKEY);

    CValidationState state;
    std::unique_ptr<CStakeInput> stake;
    uint256 hashProofOfStake;
    ASSERT_TRUE(CheckProofOfStake(block, hashProofOfStake, stake, chainActive.Height(), state));
    EXPECT_TRUE(state.IsValid());
    ASSERT_TRUE(stake);
    EXPECT_FALSE(stake->IsZerocoin());
    EXPECT_EQ(stake->GetIndexFrom(), pindexFunding);
    EXPECT_NE(hashProofOfStake, uint256());
    EXPECT_TRUE(CheckBlockSignature(block));
}

TEST_F(ProofOfStakeTest, CraftedStakeBlocksAreRefusedWithTheirScores)
{
    LOCK(cs_main);
    BuildChain(70);
    CBlock blockGood;
    // Each case works on a copy of this valid block, so a refusal can come only from what the case
    // altered.
    ASSERT_TRUE(CreateStakedBlock(txFunding, 0, nBits, chainActive.Tip()->nTime + 1, blockGood));
    const uint32_t nTimeFrom = pindexFunding->nTime;

    struct Case {
        std::string strName;
        std::function<void(CBlock&)> fnCraft;
        int nDoS; // -1: error mode, no score
        std::string strReason;
        std::string strLog;
    };
    // A CTransaction is fixed once built, so the edit goes through a mutable copy. The merkle root
    // and the block signature are left as they were; the expected reasons show that the stake
    // check fails on the edit itself.
    auto CoinStake = [](CBlock& block, const std::function<void(CMutableTransaction&)>& fn) {
        CMutableTransaction tx(block.vtx[1]);
        fn(tx);
        block.vtx[1] = CTransaction(tx);
    };
    // Ages are measured from the funding block at 1600000060: 3599 seconds later gives 1600003659,
    // one second short of the 3600 required, and one second earlier gives 1600000059, before the
    // coin existed.
    const Case vCases[] = {
        {"wrong kernel", [&](CBlock& b) { b.nBits = TargetForOdds(STAKE_VALUE, 1000000000000ULL); }, 100,
         "bad-cs-kernel", "check kernel failed on coinstake"},
        {"stale modifier",
         [&](CBlock&) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
             // Flipping the lowest bit changes each modifier above the funding block, so the
             // kernel hash comes out different and misses the target, although the block itself is
             // untouched.
             for (int h = pindexFunding->nHeight + 1; h <= chainActive.Height(); h++)
                 chainActive[h]->nStakeModifier ^= 1;
         },
         100, "bad-cs-kernel", "check kernel failed on coinstake"},
        {"bad input signature",
         [&](CBlock& b) { CoinStake(b, [](CMutableTransaction& tx) { tx.vin[0].scriptSig = CScript() << OP_0; }); },
         100, "bad-cs-signature", "VerifySignature failed on coinstake"},
        {"out-of-range input",
         [&](CBlock& b) { CoinStake(b, [](CMutableTransaction& tx) { tx.vin[0].prevout.n = 5; }); }, 100,
         "bad-cs-prevout-index", "spends output 5 of"},
        // On the tip this node's records hold the tip's chain whole.
        {"unknown funding transaction",
         [&](CBlock& b) { CoinStake(b, [](CMutableTransaction& tx) { tx.vin[0].prevout.hash = uint256(123); }); },
         100, "bad-cs-prevtx-not-found", "read txPrev failed, tx id prev: " + uint256(123).GetHex()},
        {"too young", [&](CBlock& b) { b.nTime = nTimeFrom + 3599; }, 100, "bad-cs-min-age",
         "min age violation - nBlockFromTime=1600000060 nStakeMinAge=3600 nTimeTx=1600003659"},
        {"before its coin", [&](CBlock& b) { b.nTime = nTimeFrom - 1; }, 100, "bad-cs-time",
         "nTime violation - nBlockFromTime=1600000060 nTimeTx=1600000059"},
        {"no coin-stake", [&](CBlock& b) { b.vtx.resize(1); }, 100, "bad-cs-not-coinstake",
         "called on non-coinstake"},
        {"origin off the active chain",
         [&](CBlock&) { storage.mapTx[txFunding.GetHash()].second = uint256(5); }, 100, "bad-cs-origin-not-found",
         "Failed to find the block index for stake origin"},
        {"no modifier on the chain yet",
         [&](CBlock&) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
             storage.mapTx[txFunding.GetHash()].second = chainActive.Tip()->GetBlockHash();
         },
         100, "bad-cs-modifier", "failed to get modifier for stake input"},
        // The origin's time comes from its entry: only an entry without stored data fails.
        {"origin block without stored data",
         [&](CBlock&) EXCLUSIVE_LOCKS_REQUIRED(cs_main) { chainActive[pindexFunding->nHeight]->nStatus &= ~BLOCK_HAVE_DATA; },
         -1, "cs-origin-unreadable", "failed to find block"},
        {"zerocoin without chain state", [&](CBlock& b) { b = ZerocoinStakeBlock({0xc2, 1, 2, 3, 4}); }, -1,
         "cs-zerocoin-unavailable", "zerocoin chain state not available"},
        {"zerocoin script shorter than its prefix", [&](CBlock& b) { b = ZerocoinStakeBlock({0xc2}); }, 100,
         "bad-cs-zerocoin-spend", "zerocoin spend script too short"},
    };
    for (const Case& c : vCases) {
        // Each case starts from the same chain and storage.
        const auto mapTxSaved = storage.mapTx;
        // Taken before fnCraft, because several cases change modifiers, status bits or the
        // transaction index, which the next case also reads.
        std::vector<uint64_t> vModifiers;
        std::vector<unsigned int> vStatus;
        for (int h = 0; h <= chainActive.Height(); h++) {
            vModifiers.push_back(chainActive[h]->nStakeModifier);
            vStatus.push_back(chainActive[h]->nStatus);
        }

        CBlock block = blockGood;
        c.fnCraft(block);
        CValidationState state;
        std::unique_ptr<CStakeInput> stake;
        bool fResult = true;
        const std::string strLog = CaptureLog([&] {
            // The test holds cs_main already. The thread-safety analysis looks at a lambda as a
            // function of its own and doesn't know this, so the recursive mutex is taken again.
            LOCK(cs_main);
            fResult = Check(block, state, stake);
        });
        EXPECT_FALSE(fResult) << c.strName;
        // An error says nothing about the block, so it carries no score; an invalid block needs
        // both the score and the reject code.
        if (c.nDoS < 0) {
            EXPECT_TRUE(state.IsError()) << c.strName;
        } else {
            int nDoS = 0;
            EXPECT_TRUE(state.IsInvalid(nDoS)) << c.strName;
            EXPECT_EQ(nDoS, c.nDoS) << c.strName;
            EXPECT_EQ(state.GetRejectCode(), REJECT_INVALID) << c.strName;
        }
        EXPECT_EQ(state.GetRejectReason(), c.strReason) << c.strName;
        EXPECT_NE(strLog.find(c.strLog), std::string::npos) << c.strName << ": " << strLog;

        storage.mapTx = mapTxSaved;
        for (int h = 0; h <= chainActive.Height(); h++) {
            chainActive[h]->nStakeModifier = vModifiers[h];
            chainActive[h]->nStatus = vStatus[h];
        }
    }
}

TEST_F(ProofOfStakeTest, ZerocoinStakesNeedTheirSpendTypeAndStartHeight)
{
    LOCK(cs_main);
    BuildChain(5);
    FakeZerocoinChain zerocoin;
    zerocoin.spend.denomination = ZQ_FIVE;
    zerocoin.spend.bnSerial = CBigNum(12345);
    // Declared after the fake, so the seam is destroyed first and never outlives the object it was
    // given.
    ScopedSeam installZerocoin(SetZerocoinChainSource, zerocoin);
    // Unlike the one-byte script in the test above, this one is long enough to reach the check of
    // the spend type, whose value comes from the fake.
    const CBlock block = ZerocoinStakeBlock({0xc2, 1, 2, 3, 4});

    struct Case {
        uint8_t nSpendType;
        std::string strReason;
        std::string strLog;
    };
    // Type 0 stops at the first check. Type 1 passes it and then fails on the height, as the chain
    // ends at 6; the inner function logs before its caller. The logs are compared whole, so an
    // extra line fails too.
    const Case vCases[] = {
        {0, "bad-cs-spendtype", "ERROR: CheckProofOfStake: spend is using the wrong SpendType (0)\n"},
        {1, "bad-cs-zerocoin-stake",
         "ERROR: ContextualCheckZerocoinStake: zZELQ stake block is less than allowed start height\n"
         "ERROR: CheckProofOfStake: staked zZELQ fails context checks\n"},
    };
    for (const Case& c : vCases) {
        zerocoin.spend.nSpendType = c.nSpendType;
        CValidationState state;
        std::unique_ptr<CStakeInput> stake;
        const std::string strLog = CaptureLog([&] {
            LOCK(cs_main);
            EXPECT_FALSE(Check(block, state, stake));
        });
        int nDoS = 0;
        EXPECT_TRUE(state.IsInvalid(nDoS));
        EXPECT_EQ(nDoS, 100);
        EXPECT_EQ(state.GetRejectReason(), c.strReason);
        EXPECT_EQ(strLog, c.strLog);
    }
}

TEST_F(ProofOfStakeTest, ZerocoinStakeDepthAndChecksum)
{
    UseNetwork(CBaseChainParams::REGTEST);
    LOCK(cs_main);
    BuildChain(510);
    FakeZerocoinChain zerocoin;
    zerocoin.spend.denomination = ZQ_FIVE;
    zerocoin.spend.nAccumulatorChecksum = 77;
    zerocoin.spend.bnSerial = CBigNum(12345);
    zerocoin.spend.nSpendType = ZEROCOIN_SPEND_TYPE_STAKE;
    zerocoin.nCheckpointChecksum = 77;
    ScopedSeam installZerocoin(SetZerocoinChainSource, zerocoin);

    const int nTip = chainActive.Height();
    struct Case {
        int nOriginHeight;
        uint32_t nCheckpointChecksum;
        bool fPass;
        std::string strLog;
        int nChainTipBelow; // the stake is read on the chain ending this far below the tip
    };
    // BuildChain(510) ends at 511. Origin 312 is 199 deep and refused, 311 is 200 deep and passes.
    // Read on a chain ending at 510, the same origin 311 is only 199 deep and is refused again.
    // The third row keeps the depth but makes the checksum 78 against the spend's 77.
    const Case vCases[] = {
        {nTip - 199, 77, false,
         "zZELQ stake does not have required confirmation depth. Current height 511,  stakeInput height 312.", 0},
        {nTip - 200, 77, true, "", 0},
        {nTip - 200, 78, false,
         "accumulator checksum is different than the block 200 blocks previous. stake=77 block200=78", 0},
        // The depth counts on the stake's own chain, not up to this node's tip.
        {nTip - 200, 77, false,
         "zZELQ stake does not have required confirmation depth. Current height 510,  stakeInput height 311.", 1},
    };
    for (const Case& c : vCases) {
        zerocoin.nChecksumHeight = c.nOriginHeight;
        zerocoin.nCheckpointChecksum = c.nCheckpointChecksum;
        CZKovStake stake(zerocoin.spend);
        bool fResult = false;
        const std::string strLog = CaptureLog([&] {
            LOCK(cs_main);
            stake.SetChainTip(chainActive[nTip - c.nChainTipBelow]);
            fResult = ContextualCheckZerocoinStake(nTip - c.nChainTipBelow, &stake);
        });
        EXPECT_EQ(fResult, c.fPass) << c.nOriginHeight;
        // An empty strLog is found at position 0, so the passing row puts no demand on the log.
        EXPECT_NE(strLog.find(c.strLog), std::string::npos) << strLog;
    }
    // A plain stake input is no zerocoin stake.
    CKovStake plain;
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_FALSE(ContextualCheckZerocoinStake(nTip, &plain));
    });
    EXPECT_EQ(strLog, "ERROR: ContextualCheckZerocoinStake: dynamic_cast of stake ptr failed\n");
}

TEST_F(ProofOfStakeTest, RegTestTimeRulesStartBelowThePublicSpendHeight)
{
    UseNetwork(CBaseChainParams::REGTEST);
    LOCK(cs_main);
    BuildChain(3);
    // The regtest search has no age rule: a kernel right after the coin's block.
    CBlock block;
    ASSERT_TRUE(CreateStakedBlock(txFunding, 0, nBits, pindexFunding->nTime + 1, block));
    ASSERT_LT(block.nTime, pindexFunding->nTime + 3600);

    CValidationState state;
    std::unique_ptr<CStakeInput> stake;
    uint256 hashProofOfStake;
    // The height is passed in, so 348 and 349 can be tried on a chain that ends at 4. At 349 the
    // age rule applies and the same block, whose coin is younger than 3600 seconds, is refused.
    EXPECT_TRUE(CheckProofOfStake(block, hashProofOfStake, stake, 348, state));
    const std::string strLog =
        CaptureLog([&] {
            LOCK(cs_main);
            EXPECT_FALSE(CheckProofOfStake(block, hashProofOfStake, stake, 349, state));
        });
    EXPECT_NE(strLog.find("min age violation"), std::string::npos) << strLog;
}

// The active chain and a branch are given a staker's coin each, besides the one they share. The
// index entries of both stay usable while chainActive switches between them, and each check is
// made with the longer chain active.
TEST_F(ProofOfStakeTest, ForkBlocksStakeWhatTheirOwnChainHolds)
{
    UseNetwork(CBaseChainParams::REGTEST);
    LOCK(cs_main);
    BuildChain(10);
    // Height 6 lies above the funding block at 1, so both chains hold that coin. The active chain
    // goes on to 11, pays txActive at 12 and ends at 15.
    CBlockIndex* pindexFork = chainActive[6];
    const CBlockIndex* pindexActiveFunding = nullptr;
    const CTransaction txActive = AddFundingBlock(chainActive.Tip()->nTime + 60, STAKE_VALUE, pindexActiveFunding);
    AddPowBlocks(3);
    CBlockIndex* pindexActiveTip = chainActive.Tip();

    // A branch from height 6 that pays the staker in its first block.
    chainActive.SetTip(pindexFork);
    const CBlockIndex* pindexBranchFunding = nullptr;
    // The branch takes heights 7 to 9. The shorter time step and the doubled value make this block
    // and its coinbase differ from those on the active chain.
    const CTransaction txBranch = AddFundingBlock(pindexFork->nTime + 30, 2 * STAKE_VALUE, pindexBranchFunding);
    AddPowBlocks(2);
    CBlockIndex* pindexBranchTip = chainActive.Tip();
    CBlock blockFromBranch, blockFromShared, blockFromActive;
    ASSERT_TRUE(CreateStakedBlock(txBranch, 0, nBits, pindexBranchTip->nTime + 1, blockFromBranch));
    ASSERT_TRUE(CreateStakedBlock(txFunding, 0, nBits, pindexBranchTip->nTime + 1, blockFromShared));
    chainActive.SetTip(pindexActiveTip);
    // This coin is at height 12 of the active chain, so the helper runs with that chain active,
    // but the block is given the branch tip at 9 as its parent, whose chain never held the coin.
    ASSERT_TRUE(
        CreateStakedBlock(txActive, 0, nBits, pindexBranchTip->nTime + 1, blockFromActive, 100, pindexBranchTip));
    // The transaction index covers the active chain only.
    storage.mapTx.erase(txBranch.GetHash());

    struct Case {
        std::string strName;
        const CBlock& block;
        const CBlockIndex* pindexOrigin; // null: refused
        std::string strReason;           // "cs-": this node cannot tell, no score
        bool fTransactionIndex;
        CBlockIndex* pindexUnreadable;
    };
    // The third and fourth rows check the same block. With the transaction index the node can tell
    // that the coin is missing from the branch and scores the block 100; without the index it
    // reports an error and no score.
    const Case vCases[] = {
        {"output of the branch itself", blockFromBranch, pindexBranchFunding, "", true, nullptr},
        {"output below the fork", blockFromShared, pindexFunding, "", true, nullptr},
        {"output of the active chain above the fork", blockFromActive, nullptr, "bad-cs-origin-not-found", true,
         nullptr},
        // Without a transaction index this node cannot tell all the chain below the fork
        // holds (outputs spent on its own chain above the fork), nor from an unread branch.
        {"without a transaction index", blockFromActive, nullptr, "cs-origin-not-found", false, nullptr},
        {"branch block unreadable", blockFromBranch, nullptr, "cs-prevtx-not-found", true, pindexBranchTip},
    };
    for (const Case& c : vCases) {
        storage.fTransactionIndex = c.fTransactionIndex;
        if (c.pindexUnreadable != nullptr)
            c.pindexUnreadable->nStatus &= ~BLOCK_HAVE_DATA;
        CValidationState state;
        std::unique_ptr<CStakeInput> stake;
        uint256 hashProofOfStake;
        bool fResult = false;
        const std::string strLog = CaptureLog([&] {
            LOCK(cs_main);
            fResult = CheckProofOfStake(c.block, hashProofOfStake, stake, pindexBranchTip->nHeight, state);
        });
        EXPECT_EQ(fResult, c.pindexOrigin != nullptr) << c.strName << ": " << strLog;
        EXPECT_EQ(state.GetRejectReason(), c.strReason) << c.strName;
        int nDoS = 0;
        if (c.pindexOrigin != nullptr)
            EXPECT_TRUE(stake && stake->GetIndexFrom() == c.pindexOrigin) << c.strName;
        else if (c.strReason.compare(0, 4, "bad-") == 0)
            EXPECT_TRUE(state.IsInvalid(nDoS) && nDoS == 100) << c.strName;
        else
            EXPECT_TRUE(state.IsError()) << c.strName;
        if (c.pindexUnreadable != nullptr)
            c.pindexUnreadable->nStatus |= BLOCK_HAVE_DATA;
    }
}

TEST_F(ProofOfStakeTest, NodesOnDifferentTipsJudgeASideBranchStakeAlike)
{
    // The main network's modifier rule: a stake's modifier comes from a later block of the
    // chain, at least a selection interval after the stake's own block.
    UseNetwork(CBaseChainParams::MAIN);
    LOCK(cs_main);
    // Ends at height 20, where the branches part. Chain A then runs to height 80, 3600 seconds
    // past the fork, and chain B to 81, 61 * 61 = 3721 seconds past it.
    BuildChain(19);
    CBlockIndex* pindexFork = chainActive.Tip();
    // Branch A, the first node's chain: 60 blocks a minute apart.
    AddPowBlocks(60);
    CBlockIndex* pindexTipA = chainActive.Tip();
    // Branch B, the second node's: 61 blocks 61 seconds apart, its first paying the staker.
    chainActive.SetTip(pindexFork);
    const CBlockIndex* pindexBranchFunding = nullptr;
    const CTransaction txBranch = AddFundingBlock(pindexFork->nTime + 61, 2 * STAKE_VALUE, pindexBranchFunding);
    AddPowBlocks(60, 61);
    CBlockIndex* pindexTipB = chainActive.Tip();
    // Both stakes need a modifier from above the fork, where the branches differ.
    ASSERT_GT(pindexFunding->nTime + SelectionInterval(), pindexFork->nTime);

    // Staked by the second node on its tip.
    CBlock blockFromTrunk, blockFromBranch;
    ASSERT_TRUE(CreateStakedBlock(txFunding, 0, nBits, pindexTipB->nTime + 1, blockFromTrunk));
    ASSERT_TRUE(CreateStakedBlock(txBranch, 0, nBits, pindexTipB->nTime + 1, blockFromBranch));
    // The same stake moved onto a block of B below the one whose modifier it needs.
    CBlockIndex* pindexLowB = pindexTipB->GetAncestor(pindexBranchFunding->nHeight + 19);
    // Height 40 is 19 * 61 = 1159 seconds after the branch coin's block, which must be less than
    // the selection interval for the modifier to lie further up.
    ASSERT_LT(pindexLowB->nTime, pindexBranchFunding->nTime + SelectionInterval());
    CBlock blockBelowModifier = blockFromBranch;
    // The new parent changes the header, so the signature has to be made afresh; the coin-stake
    // and its kernel stay as they were.
    blockBelowModifier.hashPrevBlock = pindexLowB->GetBlockHash();
    blockBelowModifier.hashMerkleRoot = blockBelowModifier.BuildMerkleTree();
    ASSERT_TRUE(SignBlock(blockBelowModifier, keystore));

    // What a node on tip pindexTip makes of block on pprev.
    auto Judge = [&](CBlockIndex* pindexTip, const CBlock& block, const CBlockIndex* pprev)
                     EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        // Changing the active tip plays the other node, as the entries of both branches stay in
        // place. The verdict is folded into one string with the kernel hash and the origin's
        // height, so comparing two strings compares them all.
        chainActive.SetTip(pindexTip);
        CValidationState state;
        std::unique_ptr<CStakeInput> stake;
        uint256 hashProofOfStake;
        bool fResult = false;
        CaptureLog([&] {
            LOCK(cs_main);
            fResult = CheckProofOfStake(block, hashProofOfStake, stake, pprev->nHeight, state);
        });
        int nDoS = -1;
        state.IsInvalid(nDoS);
        // The stake is read only on the accepted path, since a refusal may leave the pointer null.
        if (!fResult)
            return "refused: " + state.GetRejectReason() + " score " + std::to_string(nDoS);
        return "accepted: kernel " + hashProofOfStake.GetHex() + " origin " +
               std::to_string(stake->GetIndexFrom()->nHeight);
    };

    struct Case {
        std::string strName;
        const CBlock& block;
        const CBlockIndex* pprev;
        std::string strOnOwnChain; // the judgement's start
    };
    const Case vCases[] = {
        {"stake below the fork", blockFromTrunk, pindexTipB, "accepted: kernel"},
        {"stake of the branch itself", blockFromBranch, pindexTipB, "accepted: kernel"},
        {"modifier above the block's parent", blockBelowModifier, pindexLowB, "refused: bad-cs-modifier score 100"},
    };
    for (const Case& c : vCases) {
        const std::string strOnA = Judge(pindexTipA, c.block, c.pprev);
        const std::string strOnB = Judge(pindexTipB, c.block, c.pprev);
        EXPECT_EQ(strOnA, strOnB) << c.strName;
        // The kernel hash isn't fixed in the table, so just the beginning is compared. One side is
        // enough, the line above having compared the two.
        EXPECT_EQ(strOnB.compare(0, c.strOnOwnChain.size(), c.strOnOwnChain), 0) << c.strName << ": " << strOnB;
    }
}
