// A regression-test chain through its proof-of-stake switch on a node's chain state on
// disk: 250 mined blocks, then blocks staked from the mined coinbases by the staking test
// helper, all through ProcessNewBlock; a restart; a reorganisation to a heavier staked
// branch; and crafted stake blocks that must be refused.

#include "blocksignature.h"
#include "chainstate.h"
#include "kernel.h"
#include "pow.h"
#include "stakeinput.h"

#include "test/regtestblocks.h"
#include "test/stakingtestchain.h"
#include "test/util/outputcapture.h"
#include "test/util/regtestchainsetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

/** The stake fields of an index entry that its stored record carries (the checksum and
 *  the kernel hash are kept in memory only). */
std::string StoredStakeFields(const CBlockIndex* pindex)
{
    return "flags=" + std::to_string(pindex->nFlags) + " modifier=" + std::to_string(pindex->nStakeModifier) +
           " stake=" + pindex->prevoutStake.ToString() + " time=" + std::to_string(pindex->nStakeTime);
}

class StakedChainTest : public ActivationTest
{
protected:
    StakingTestChain staker;

    void SetUp() override
    {
        ActivationTest::SetUp();
        // The mined coinbases pay test key 0, which stakes them.
        AddRegtestCoinKeys(staker.keystore);
        Extend(Params().LastProofOfWorkHeight());
    }

    /**
     * A block on pprev (the tip when null) staking the coinbase of the active chain's block
     * at nFundingHeight, the kernel searched from just after pprev's time; vtxExtra after
     * the coin-stake.
     */
    CBlock Stake(int nFundingHeight, const CBlockIndex* pprev = nullptr, const std::vector<CTransaction>& vtxExtra = {})
    {
        LOCK(cs_main);
        if (pprev == nullptr)
            pprev = chainActive.Tip();
        const CTransaction txFunding = ReadBlock(chainActive[nFundingHeight]).vtx[0];
        CBlock block;
        EXPECT_TRUE(staker.CreateStakedBlock(txFunding, 0, GetNextWorkRequired(pprev, nullptr), pprev->nTime + 1,
                                             block, 100, pprev, vtxExtra));
        return block;
    }

    /** Stakes and processes n blocks on the tip from the coinbases from nFirstFunding on. */
    void StakeOnTip(int n, int nFirstFunding)
    {
        for (int i = 0; i < n; i++) {
            const CBlock block = Stake(nFirstFunding + i);
            ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();
            ASSERT_EQ(Tip()->GetBlockHash(), block.GetHash());
        }
    }

    /** The kernel check of the block on the tip, as acceptance runs it. */
    static bool KernelHits(const CBlock& block)
    {
        LOCK(cs_main);
        CValidationState state;
        uint256 hashProofOfStake;
        std::unique_ptr<CStakeInput> stake;
        return CheckProofOfStake(block, hashProofOfStake, stake, chainActive.Height(), state);
    }

    /** The block with its merkle root rebuilt and the block signed again. */
    void Reseal(CBlock& block)
    {
        block.hashMerkleRoot = block.BuildMerkleTree();
        ASSERT_TRUE(SignBlock(block, staker.keystore));
    }

    /** The block with its coin-stake changed by fnEdit, then resealed. */
    void EditCoinStake(CBlock& block, const std::function<void(CMutableTransaction&)>& fnEdit)
    {
        CMutableTransaction tx(block.vtx[1]);
        fnEdit(tx);
        block.vtx[1] = CTransaction(tx);
        Reseal(block);
    }
};

} // namespace

TEST_F(StakedChainTest, StakedBlocksAreAcceptedSurviveARestartAndReorganiseToAHeavierBranch)
{
    const int nLastPow = Params().LastProofOfWorkHeight();
    StakeOnTip(10, 2);
    ASSERT_EQ(Height(), nLastPow + 10);
    std::vector<std::string> vFields;
    {
        LOCK(cs_main);
        for (int h = nLastPow + 1; h <= chainActive.Height(); h++) {
            const CBlockIndex* pindex = chainActive[h];
            EXPECT_TRUE(pindex->IsProofOfStake()) << h;
            EXPECT_NE(pindex->hashProofOfStake, uint256()) << h;
            vFields.push_back(StoredStakeFields(pindex));
        }
        // The staked coin and its reward are the staker's now.
        const CBlock blockTip = ReadBlock(chainActive.Tip());
        EXPECT_TRUE(blockTip.IsProofOfStake());
        EXPECT_TRUE(pcoinsTip->HaveCoins(blockTip.vtx[1].GetHash()));
    }

    const uint256 hashTip = Tip()->GetBlockHash();
    Restart();
    ASSERT_EQ(Tip()->GetBlockHash(), hashTip);
    {
        LOCK(cs_main);
        for (int h = nLastPow + 1; h <= chainActive.Height(); h++)
            EXPECT_EQ(StoredStakeFields(chainActive[h]), vFields[h - nLastPow - 1]) << h;
    }
    // Staking goes on over the reloaded index.
    StakeOnTip(1, 12);
    ASSERT_EQ(Height(), nLastPow + 11);

    // A branch from five blocks up staking other coins: as heavy at equal length (the
    // first one seen stays), heavier one block later.
    const CBlockIndex* pindexFork = nullptr;
    {
        LOCK(cs_main);
        pindexFork = chainActive[nLastPow + 5];
    }
    const uint256 hashOldTip = Tip()->GetBlockHash();
    const CBlockIndex* pprev = pindexFork;
    std::vector<uint256> vBranch;
    for (int i = 0; i < 7; i++) {
        const CBlock block = Stake(30 + i, pprev);
        ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();
        pprev = Lookup(block.GetHash());
        ASSERT_NE(pprev, nullptr);
        vBranch.push_back(block.GetHash());
        if (i < 6) {
            EXPECT_EQ(Tip()->GetBlockHash(), hashOldTip) << i;
        }
    }
    EXPECT_EQ(Tip()->GetBlockHash(), vBranch.back());
    EXPECT_EQ(Height(), nLastPow + 12);
    {
        LOCK(cs_main);
        EXPECT_EQ(chainActive[nLastPow + 6]->GetBlockHash(), vBranch.front());
        // The coin-stakes of the branch left are spent no more; those of the branch taken are.
        const CBlock blockOld = ReadBlock(mapBlockIndex.at(hashOldTip));
        EXPECT_FALSE(pcoinsTip->HaveCoins(blockOld.vtx[1].GetHash()));
    }

    // The reorganised chain survives a restart too.
    Restart();
    EXPECT_EQ(Tip()->GetBlockHash(), vBranch.back());
}

TEST_F(StakedChainTest, CraftedStakeBlocksAreRefusedWithTheirReasonsAndScores)
{
    StakeOnTip(2, 2);
    const uint256 hashTip = Tip()->GetBlockHash();
    CNode* pnode = network.AddPeer(3);
    peers.AddPeer(3);

    // A failed proof of stake is answered with code 0 and no reason; the log, the score's
    // line too, says why.
    struct Case {
        std::string strName;
        std::function<void(CBlock&)> fnCraft;
        unsigned char chRejectCode;
        std::string strReason;
        std::string strLog;
        std::string strLogReason;
    };
    const Case vCases[] = {
        {"wrong kernel",
         [&](CBlock& block) {
             // A time at which this coin's kernel misses the target.
             do {
                 block.nTime++;
                 Reseal(block);
             } while (KernelHits(block));
         },
         0, "", "check kernel failed on coinstake", "proof of stake check failed: bad-cs-kernel"},
        {"stale modifier",
         [&](CBlock& block) {
             // The kernel searched with a modifier other than the one the chain holds for
             // the coin's block: it hits there and misses with the chain's.
             LOCK(cs_main);
             CBlockIndex* pindexFrom = chainActive[4];
             const uint64_t nModifier = pindexFrom->nStakeModifier;
             const CTransaction txFunding = ReadBlock(pindexFrom).vtx[0];
             uint32_t nSearchFrom = chainActive.Tip()->nTime + 1;
             do {
                 pindexFrom->nStakeModifier = nModifier ^ 1;
                 const bool fFound =
                     staker.CreateStakedBlock(txFunding, 0, chainActive.Tip()->nBits, nSearchFrom, block);
                 pindexFrom->nStakeModifier = nModifier;
                 ASSERT_TRUE(fFound);
                 nSearchFrom = block.nTime + 1;
             } while (KernelHits(block));
         },
         0, "", "check kernel failed on coinstake", "proof of stake check failed: bad-cs-kernel"},
        {"bad block signature", [&](CBlock& block) { block.vchBlockSig[10] ^= 1; }, REJECT_INVALID,
         "bad-block-signature", "ProcessNewBlock() : bad proof-of-stake block signature", "bad-block-signature"},
        {"wrong target",
         [&](CBlock& block) {
             block.nBits ^= 1;
             Reseal(block);
         },
         REJECT_INVALID, "bad-diffbits", "CheckWork : incorrect proof of work at", "bad-diffbits"},
        {"out-of-range input",
         [&](CBlock& block) { EditCoinStake(block, [](CMutableTransaction& tx) { tx.vin[0].prevout.n = 5; }); }, 0,
         "", "spends output 5 of", "proof of stake check failed: bad-cs-prevout-index"},
        {"made-up stake",
         [&](CBlock& block) {
             EditCoinStake(block, [](CMutableTransaction& tx) { tx.vin[0].prevout.hash = uint256(123); });
         },
         0, "", "read txPrev failed, tx id prev: " + uint256(123).GetHex(),
         "proof of stake check failed: bad-cs-prevtx-not-found"},
    };
    for (const Case& c : vCases) {
        CBlock block = Stake(5);
        c.fnCraft(block);
        const std::string strLog = CaptureLog([&] { EXPECT_FALSE(Process(block, pnode)) << c.strName; });
        int nDoS = 0;
        EXPECT_TRUE(stateLast.IsInvalid(nDoS)) << c.strName;
        EXPECT_EQ(nDoS, 100) << c.strName;
        EXPECT_EQ(stateLast.GetRejectCode(), c.chRejectCode) << c.strName;
        EXPECT_EQ(stateLast.GetRejectReason(), c.strReason) << c.strName;
        EXPECT_NE(strLog.find(c.strLog), std::string::npos) << c.strName << ": " << strLog;
        EXPECT_EQ(stateLast.GetLogReason(), c.strLogReason) << c.strName;
        // Refused before the block got an index entry: nothing stored, the tip unmoved.
        EXPECT_EQ(Lookup(block.GetHash()), nullptr) << c.strName;
        EXPECT_EQ(Tip()->GetBlockHash(), hashTip) << c.strName;
    }

    // A wrong target in a block of this node's own making or an RPC submission (no peer)
    // is refused with the state untouched, as the block-submission command reports it.
    CBlock blockWrongTarget = Stake(5);
    blockWrongTarget.nBits ^= 1;
    Reseal(blockWrongTarget);
    EXPECT_FALSE(Process(blockWrongTarget));
    EXPECT_TRUE(stateLast.IsValid());

    // The honest block staking the same coin still goes in.
    const CBlock block = Stake(5);
    ASSERT_TRUE(Process(block, pnode)) << stateLast.GetRejectReason();
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
}

// A fork block staking a coin that an earlier block of its own branch spends: the stake
// check passes (the coin is unspent where the branch leaves the active chain), the walk of
// the branch refuses it, and the sender, told no reason, gets a score line that says why.
TEST_F(StakedChainTest, AStakeItsOwnBranchSpentScoresWithItsReason)
{
    StakeOnTip(2, 2);
    CNode* pnode = network.AddPeer(3);
    peers.AddPeer(3);
    const CBlockIndex* pindexFork = nullptr;
    CTransaction txCoinbase;
    {
        LOCK(cs_main);
        pindexFork = chainActive.Tip()->pprev;
        txCoinbase = ReadBlock(chainActive[6]).vtx[0];
    }
    const CTransaction txSpend = SignSpend(staker.keystore, {SpentOutput(txCoinbase, 0)},
                                           {CTxOut(txCoinbase.vout[0].nValue - COIN, RegtestCoinScript(0))});
    const CBlock blockBranch = Stake(20, pindexFork, {txSpend});
    ASSERT_TRUE(Process(blockBranch, pnode)) << stateLast.GetRejectReason();
    const CBlock blockRestake = Stake(6, Lookup(blockBranch.GetHash()));

    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(Process(blockRestake, pnode)); });
    EXPECT_NE(strLog.find("ERROR: AcceptBlock: input already spent on a previous block"), std::string::npos)
        << strLog;
    int nDoS = 0;
    EXPECT_TRUE(stateLast.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);
    EXPECT_EQ(stateLast.GetRejectCode(), 0);
    EXPECT_EQ(stateLast.GetRejectReason(), "");
    EXPECT_EQ(stateLast.GetLogReason(), "stake input already spent on a previous block of the fork");
}

TEST_F(StakedChainTest, AStakeThisNodeCannotJudgeIsRefusedUnscoredAndItsRepeatsCostNothing)
{
    StakeOnTip(2, 2);
    CNode* pnode = network.AddPeer(3);
    peers.AddPeer(3);
    // Without a transaction index this node cannot tell what a block off its tip stakes.
    fTxIndex = false;
    const CBlockIndex* pprev = nullptr;
    {
        LOCK(cs_main);
        pprev = chainActive.Tip()->pprev;
    }
    CBlock block = Stake(5, pprev);
    EditCoinStake(block, [](CMutableTransaction& tx) { tx.vin[0].prevout.hash = uint256(123); });

    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Process(block, pnode)); });
    EXPECT_TRUE(stateLast.IsError());
    EXPECT_EQ(stateLast.GetRejectReason(), "cs-prevtx-not-found");
    EXPECT_NE(strLog.find("read txPrev failed"), std::string::npos) << strLog;
    // A repeat is refused at once: no check, no log line, the state untouched.
    for (int i = 0; i < 3; i++) {
        strLog = CaptureLog([&] { EXPECT_FALSE(Process(block, pnode)); });
        EXPECT_TRUE(stateLast.IsValid());
        EXPECT_EQ(strLog, "");
    }
    // A new tip may change what this node holds: the block is checked again.
    StakeOnTip(1, 6);
    strLog = CaptureLog([&] { EXPECT_FALSE(Process(block, pnode)); });
    EXPECT_TRUE(stateLast.IsError());
    EXPECT_NE(strLog.find("read txPrev failed"), std::string::npos) << strLog;

    // With the index the same block is broken, and its sender is scored.
    fTxIndex = true;
    StakeOnTip(1, 7);
    strLog = CaptureLog([&] { EXPECT_FALSE(Process(block, pnode)); });
    int nDoS = 0;
    EXPECT_TRUE(stateLast.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);
}
