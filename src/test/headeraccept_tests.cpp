#include "headeraccept.h"

#include "chainstate.h"
#include "stakemodifier.h"
#include "test/util/outputcapture.h"
#include "test/util/validationsetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HeaderAcceptTest : public HeaderChainTest
{
protected:
    static bool AcceptLogged(const CBlock& block, CValidationState& state, CBlockIndex** ppindex, std::string& strLog)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        bool fResult = false;
        strLog = CaptureLog([&] {
            LOCK(cs_main);
            fResult = AcceptBlockHeader(block, state, ppindex);
        });
        return fResult;
    }
};

TEST_F(HeaderAcceptTest, NewEntryIsLinkedAndCounted)
{
    LOCK(cs_main);
    CBlockIndex* pindexParent = Extend(5);
    setDirtyBlockIndex.clear();
    const CBlock block = MakeBlock(pindexParent);
    CBlockIndex* pindex = Accept(block);
    ASSERT_NE(pindex, nullptr);

    EXPECT_EQ(pindex->GetBlockHash(), block.GetHash());
    EXPECT_EQ(mapBlockIndex.at(block.GetHash()), pindex);
    EXPECT_EQ(pindex->pprev, pindexParent);
    EXPECT_EQ(pindexParent->pnext, pindex);
    EXPECT_EQ(pindex->nHeight, 6);
    EXPECT_EQ(pindex->pskip, pindexParent->GetAncestor(GetSkipHeight(6)));
    EXPECT_EQ(pindex->nChainWork, pindexParent->nChainWork + GetBlockProof(*pindex));
    EXPECT_EQ(pindex->nChainTrust, pindexParent->nChainTrust + GetBlockTrust(*pindex));
    EXPECT_EQ(pindex->nStatus, static_cast<uint32_t>(BLOCK_VALID_TREE));
    EXPECT_EQ(pindex->nSequenceId, 0u);
    EXPECT_EQ(pindex->nTx, 0u);
    EXPECT_EQ(pindex->nMoneySupply, 0);
    EXPECT_EQ(pindex->nMint, 0);
    EXPECT_EQ(pindex->nVersion, block.nVersion);
    EXPECT_EQ(pindex->hashMerkleRoot, block.hashMerkleRoot);
    EXPECT_EQ(pindex->nTime, block.nTime);
    EXPECT_EQ(pindex->nBits, block.nBits);
    EXPECT_TRUE(pindex->IsProofOfWork());
    EXPECT_TRUE(pindex->prevoutStake.IsNull());
    EXPECT_EQ(pindex->nStakeTime, 0u);
    // The entropy bit is the lowest bit of the block hash.
    const bool fEntropy = (*block.GetHash().begin() & 1) != 0;
    EXPECT_EQ((pindex->nFlags & BLOCK_STAKE_ENTROPY) != 0, fEntropy);
    EXPECT_EQ(setDirtyBlockIndex, std::set<CBlockIndex*>{pindex});
    EXPECT_EQ(pindexBestHeader, pindex);
}

TEST_F(HeaderAcceptTest, EntropyBitFollowsTheHash)
{
    LOCK(cs_main);
    // Blocks until both values of the bit were seen; each must match its hash.
    bool fSeen[2] = {false, false};
    CBlockIndex* pindex = chainActive.Tip();
    for (int i = 0; i < 64 && !(fSeen[0] && fSeen[1]); i++) {
        pindex = Accept(MakeBlock(pindex));
        const unsigned int nBit = *pindex->GetBlockHash().begin() & 1;
        EXPECT_EQ((pindex->nFlags & BLOCK_STAKE_ENTROPY) != 0, nBit == 1) << pindex->GetBlockHash().ToString();
        fSeen[nBit] = true;
    }
    EXPECT_TRUE(fSeen[0] && fSeen[1]);
}

TEST_F(HeaderAcceptTest, BestHeaderMovesOnlyToMoreWork)
{
    LOCK(cs_main);
    CBlockIndex* pindexLong = Extend(4);
    ASSERT_EQ(pindexBestHeader, pindexLong);
    // A shorter branch leaves the best header alone.
    CBlockIndex* pindexShort = Extend(2, pindexGenesis, false);
    EXPECT_EQ(pindexBestHeader, pindexLong);
    // Longer than the first branch, it takes over.
    CBlockIndex* pindexLonger = Extend(3, pindexShort, false);
    EXPECT_EQ(pindexBestHeader, pindexLonger);
}

TEST_F(HeaderAcceptTest, KnownHeaderHandsOutItsEntry)
{
    LOCK(cs_main);
    const CBlock block = MakeBlock(chainActive.Tip());
    CBlockIndex* pindex = Accept(block);
    const size_t nEntries = mapBlockIndex.size();

    CValidationState state;
    CBlockIndex* pindexAgain = nullptr;
    EXPECT_TRUE(AcceptBlockHeader(block, state, &pindexAgain));
    EXPECT_EQ(pindexAgain, pindex);
    EXPECT_EQ(mapBlockIndex.size(), nEntries);
    EXPECT_EQ(AddToBlockIndex(block), pindex);

    // Once it failed, it is a refused duplicate, still handed out.
    pindex->nStatus |= BLOCK_FAILED_VALID;
    pindexAgain = nullptr;
    std::string strLog;
    EXPECT_FALSE(AcceptLogged(block, state, &pindexAgain, strLog));
    EXPECT_EQ(pindexAgain, pindex);
    int nScore = -1;
    EXPECT_TRUE(state.IsInvalid(nScore));
    EXPECT_EQ(nScore, 0);
    EXPECT_EQ(state.GetRejectReason(), "duplicate");
    EXPECT_EQ(state.GetRejectCode(), 0);
    EXPECT_NE(strLog.find("ERROR: AcceptBlockHeader : block is marked invalid\n"), std::string::npos);
}

TEST_F(HeaderAcceptTest, ParentMustBeKnownAndNotFailed)
{
    LOCK(cs_main);
    CBlockIndex* pindexParent = Extend(2);
    CBlock orphan = MakeBlock(pindexParent);
    orphan.hashPrevBlock = uint256(12345);
    CValidationState state;
    std::string strLog;
    int nScore = -1;
    EXPECT_FALSE(AcceptLogged(orphan, state, nullptr, strLog));
    EXPECT_TRUE(state.IsInvalid(nScore));
    EXPECT_EQ(nScore, 0);
    EXPECT_EQ(state.GetRejectReason(), "bad-prevblk");
    EXPECT_EQ(state.GetRejectCode(), 0);
    EXPECT_NE(strLog.find("ERROR: AcceptBlockHeader : prev block " + uint256(12345).ToString() + " not found\n"),
              std::string::npos);
    EXPECT_EQ(mapBlockIndex.count(orphan.GetHash()), 0u);

    pindexParent->nStatus |= BLOCK_FAILED_CHILD;
    const CBlock child = MakeBlock(pindexParent);
    CValidationState stateChild;
    EXPECT_FALSE(AcceptLogged(child, stateChild, nullptr, strLog));
    EXPECT_TRUE(stateChild.IsInvalid(nScore));
    EXPECT_EQ(nScore, 100);
    EXPECT_EQ(stateChild.GetRejectReason(), "bad-prevblk");
    EXPECT_EQ(stateChild.GetRejectCode(), REJECT_INVALID);
    EXPECT_NE(
        strLog.find("ERROR: AcceptBlockHeader : prev block height=2 hash=" + pindexParent->GetBlockHash().ToString() +
                    " is invalid, unable to add block " + child.GetHash().ToString() + "\n"),
        std::string::npos);
    EXPECT_EQ(mapBlockIndex.count(child.GetHash()), 0u);
}

TEST_F(HeaderAcceptTest, HeaderChecksComeFirst)
{
    LOCK(cs_main);
    // Dated at the zerocoin start with a new version: the context-free header rule fails.
    CBlock block = MakeBlock(chainActive.Tip());
    block.nTime = static_cast<uint32_t>(Params().ZerocoinStartTime());
    CValidationState state;
    std::string strLog;
    EXPECT_FALSE(AcceptLogged(block, state, nullptr, strLog));
    EXPECT_EQ(state.GetRejectReason(), "block-version");
    EXPECT_NE(strLog.find("AcceptBlockHeader(): CheckBlockHeader failed \n"), std::string::npos);

    // Then the contextual ones: nothing enters the index.
    block = MakeBlock(chainActive.Tip());
    block.nVersion = 4;
    CValidationState stateContextual;
    EXPECT_FALSE(AcceptLogged(block, stateContextual, nullptr, strLog));
    EXPECT_EQ(stateContextual.GetRejectReason(), "bad-version");
    EXPECT_EQ(mapBlockIndex.count(block.GetHash()), 0u);
}

TEST_F(HeaderAcceptTest, ProofOfStakeHeaderTakesItsRecordedKernelHash)
{
    LOCK(cs_main);
    // Accepted alone, before any stake check recorded a kernel hash: zero, logged, and
    // the zero is now in the map.
    const CBlock alone = MakeStakeBlock(chainActive.Tip());
    CBlockIndex* pindex = nullptr;
    std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        pindex = Accept(alone);
    });
    ASSERT_NE(pindex, nullptr);
    EXPECT_TRUE(pindex->IsProofOfStake());
    EXPECT_EQ(pindex->prevoutStake, alone.vtx[1].vin[0].prevout);
    EXPECT_EQ(pindex->nStakeTime, alone.nTime);
    EXPECT_EQ(pindex->hashProofOfStake, uint256());
    EXPECT_NE(strLog.find("AddToBlockIndex() : hashProofOfStake not found in map \n"), std::string::npos);
    EXPECT_EQ(mapProofOfStake.count(alone.GetHash()), 1u);

    const CBlock checked = MakeStakeBlock(pindex);
    mapProofOfStake[checked.GetHash()] = uint256(777);
    strLog = CaptureLog([&] {
        LOCK(cs_main);
        pindex = Accept(checked);
    });
    EXPECT_EQ(pindex->hashProofOfStake, uint256(777));
    EXPECT_EQ(strLog.find("hashProofOfStake not found"), std::string::npos);
}

TEST_F(HeaderAcceptTest, EveryEntryCarriesItsStakeModifier)
{
    LOCK(cs_main);
    CBlockIndex* pindexFirst = Extend(1);
    EXPECT_EQ(pindexFirst->nStakeModifier, STAKE_MODIFIER_START_VALUE);
    EXPECT_TRUE(pindexFirst->GeneratedStakeModifier());
    EXPECT_EQ(pindexFirst->nStakeModifierChecksum, StakeModifierChecksum(pindexFirst));

    // Later proof-of-work entries: what the stake modifier gives for their parents, chained
    // into the checksum.
    for (int i = 0; i < 40; i++) {
        CBlockIndex* pindexParent = chainActive.Tip();
        uint64_t nExpected = 0;
        bool fGenerated = false;
        ASSERT_TRUE(ComputeNextStakeModifier(pindexParent, nExpected, fGenerated));
        CBlockIndex* pindex = Extend(1);
        EXPECT_EQ(pindex->nStakeModifier, nExpected);
        EXPECT_EQ(pindex->GeneratedStakeModifier(), fGenerated);
        EXPECT_EQ(pindex->nStakeModifierChecksum, StakeModifierChecksum(pindex));
    }
    // The genesis entry has no parent to take one from.
    EXPECT_EQ(pindexGenesis->nStakeModifier, 0u);
}

TEST_F(HeaderAcceptTest, FailedStakeModifierIsLoggedOnly)
{
    LOCK(cs_main);
    Extend(3);
    // No entry generated a modifier: the next one cannot be derived.
    for (CBlockIndex* pindex = chainActive.Tip(); pindex != nullptr; pindex = pindex->pprev)
        pindex->nFlags &= ~BLOCK_STAKE_MODIFIER;
    CBlockIndex* pindex = nullptr;
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        pindex = Accept(MakeBlock(chainActive.Tip()));
    });
    ASSERT_NE(pindex, nullptr);
    EXPECT_NE(strLog.find("AddToBlockIndex() : ComputeNextStakeModifier() failed \n"), std::string::npos) << strLog;
    EXPECT_TRUE(pindex->IsValid(BLOCK_VALID_TREE));
    EXPECT_EQ(pindex->nStakeModifier, 0u);
}

} // namespace
