#ifndef ZELQUENT_TEST_HEADERCHAIN_H
#define ZELQUENT_TEST_HEADERCHAIN_H

// An in-memory chain on the regression-test network (or the unit-test network where a test
// asks for it) whose entries enter the block index through header acceptance, as blocks
// from peers do: the genesis block, then blocks built on any entry with a coinbase that
// carries its height and any further transactions. There are no block files; the coins
// view is an empty cache, the memory pool the process-wide one. The clock is mocked well
// after every block, and the masternode payment rules and instant-lock table are fakes
// that accept everything until a test says otherwise.

#include "blocktree.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "headeraccept.h"
#include "logging.h"
#include "masternode/instantlocks.h"
#include "masternode/masternodepayments.h"
#include "pow.h"
#include "primitives/block.h"
#include "test/util/options.h"
#include "txmempool.h"
#include "utiltime.h"
#include "validationstate.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

class FakePaymentRules : public CMasternodePaymentRules
{
public:
    bool fPayeeValid = true;
    bool fValueValid = true;
    int nPayeeChecks = 0;
    int nLastPayeeHeight = -1;

    bool IsBlockValueValid(const CBlock&, CAmount, CAmount) override { return fValueValid; }
    bool IsBlockPayeeValid(const CBlock&, int nBlockHeight) override
    {
        nPayeeChecks++;
        nLastPayeeHeight = nBlockHeight;
        return fPayeeValid;
    }
};

class FakeLockedOutpoints : public CLockedOutpoints
{
public:
    std::map<COutPoint, uint256> mapLocks;

    bool FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking) const override
    {
        auto it = mapLocks.find(outpoint);
        if (it == mapLocks.end())
            return false;
        txidLocking = it->second;
        return true;
    }
};

class HeaderChainTest : public ::testing::Test
{
protected:
    // Every block lies in the past of this clock (blocks are a minute apart).
    static constexpr int64_t CLOCK_BLOCKS_AHEAD = 100000;

    FakePaymentRules payments;
    FakeLockedOutpoints locks;
    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;
    CBlockIndex* pindexGenesis = nullptr;
    uint32_t nTxCounter = 0;
    uint32_t nBlocksMade = 0;

    virtual CBaseChainParams::Network Network() const { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        // Category lines are off unless a test turns them on (DebugLogging).
        ParseArgs({});
        SetLogCategories({});
        SelectParams(Network());
        if (Network() == CBaseChainParams::UNITTEST)
            ModifiableParams()->SetSkipProofOfWorkCheck(true);
        UnloadBlockIndex();
        SetMockedTime(static_cast<int64_t>(Params().GenesisBlock().nTime) + 60 * CLOCK_BLOCKS_AHEAD);
        SetMasternodePaymentRules(&payments);
        SetLockedOutpoints(&locks);
        mempool.Clear();

        LOCK(cs_main);
        coinsTip.reset(new CCoinsViewCache(&viewEmpty));
        pcoinsTip = coinsTip.get();
        CValidationState state;
        ASSERT_TRUE(AcceptBlockHeader(Params().GenesisBlock(), state, &pindexGenesis));
        chainActive.SetTip(pindexGenesis);
    }

    void TearDown() override
    {
        UnloadBlockIndex();
        {
            LOCK(cs_main);
            pcoinsTip = nullptr;
            mapProofOfStake.clear();
            mapRejectedBlocks.clear();
        }
        mempool.Clear();
        SetMasternodePaymentRules(nullptr);
        SetLockedOutpoints(nullptr);
        if (Network() == CBaseChainParams::UNITTEST)
            ModifiableParams()->SetSkipProofOfWorkCheck(false);
        SetMockedTime(0);
        SetLogCategories({});
        ParseArgs({});
    }

    // Every debug category on (-debug without a value).
    static void DebugLogging() { SetLogCategories({""}); }

    // A transaction spending an outpoint made up for it, paying nValue to OP_TRUE.
    CMutableTransaction MakeSpend(CAmount nValue = COIN)
    {
        CMutableTransaction mtx;
        uint256 hashFunding;
        *reinterpret_cast<uint32_t*>(hashFunding.begin()) = ++nTxCounter;
        *(hashFunding.begin() + 31) = 0x77;
        mtx.vin.emplace_back(COutPoint(hashFunding, 0));
        mtx.vout.emplace_back(nValue, CScript() << OP_TRUE);
        return mtx;
    }

    // The coinbase of a block at nHeight: the height first in its script, the block value
    // of the previous height to OP_TRUE.
    static CMutableTransaction MakeCoinbase(int nHeight)
    {
        CMutableTransaction coinbase;
        coinbase.vin.resize(1);
        coinbase.vin[0].scriptSig.PushInt64(nHeight);
        coinbase.vin[0].scriptSig << OP_0;
        coinbase.vout.emplace_back(1000 * COIN, CScript() << OP_TRUE);
        return coinbase;
    }

    // A block of version 5 on pprev, a minute later, with the required target and a nonce
    // of its own (so blocks on one parent differ); the merkle root is made after the
    // transactions (coinbase first).
    CBlock MakeBlock(const CBlockIndex* pprev, const std::vector<CMutableTransaction>& vtxExtra = {})
    {
        CBlock block;
        block.nVersion = 5;
        block.nNonce = ++nBlocksMade;
        block.hashPrevBlock = pprev->GetBlockHash();
        block.nTime = pprev->nTime + 60;
        block.nBits = GetNextWorkRequired(pprev, &block);
        block.vtx.push_back(CTransaction(MakeCoinbase(pprev->nHeight + 1)));
        for (const CMutableTransaction& mtx : vtxExtra)
            block.vtx.push_back(CTransaction(mtx));
        block.hashMerkleRoot = block.BuildMerkleTree();
        return block;
    }

    // A proof-of-stake block on pprev: an empty coinbase, then a coinstake.
    CBlock MakeStakeBlock(const CBlockIndex* pprev)
    {
        CBlock block = MakeBlock(pprev);
        CMutableTransaction coinbase(block.vtx[0]);
        coinbase.vout.assign(1, CTxOut(0, CScript()));
        CMutableTransaction coinstake = MakeSpend();
        coinstake.vout.insert(coinstake.vout.begin(), CTxOut(0, CScript()));
        block.vtx = {CTransaction(coinbase), CTransaction(coinstake)};
        block.hashMerkleRoot = block.BuildMerkleTree();
        return block;
    }

    static CBlockIndex* Accept(const CBlock& block) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CValidationState state;
        CBlockIndex* pindex = nullptr;
        EXPECT_TRUE(AcceptBlockHeader(block, state, &pindex)) << state.GetRejectReason();
        return pindex;
    }

    // n blocks on pfrom (the tip when null); the last entry. With fActivate it becomes the tip.
    CBlockIndex* Extend(int n, CBlockIndex* pfrom = nullptr, bool fActivate = true) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlockIndex* pindex = pfrom != nullptr ? pfrom : chainActive.Tip();
        for (int i = 0; i < n; i++)
            pindex = Accept(MakeBlock(pindex));
        if (fActivate)
            chainActive.SetTip(pindex);
        return pindex;
    }
};

// The same chain on the unit-test network: the main network's rules (no regression-test
// exemptions) without the proof of work.
class UnitTestHeaderChainTest : public HeaderChainTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::UNITTEST; }
};

#endif // ZELQUENT_TEST_HEADERCHAIN_H
