#ifndef ZELQUENT_TEST_UTIL_VALIDATIONSETUP_H
#define ZELQUENT_TEST_UTIL_VALIDATIONSETUP_H

// The in-memory validation members of the chain fixtures (chainsetup.h):
//
//   ValidationFixture  for the transaction and pool tests: the unit-test network, an
//                      active chain of block index entries, a coins cache over an empty
//                      view installed as the tip's coins, one signing key, and helpers
//                      that fund and spend coins.
//   HeaderChainTest    a chain on the regression-test network (or the unit-test network,
//                      UnitTestHeaderChainTest) whose entries enter the block index through
//                      header acceptance, as blocks from peers do: the genesis block, then
//                      blocks built on any entry with a coinbase that carries its height
//                      and any further transactions. There are no block files; the coins
//                      view is an empty cache, the memory pool the process-wide one. The
//                      clock is mocked well after every block, and the masternode payment
//                      rules and instant-lock table are fakes that accept everything until
//                      a test says otherwise.

#include "blockconnect.h"
#include "blockimport.h"
#include "blockrefusals.h"
#include "blocktree.h"
#include "chain.h"
#include "chainparams.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "coins.h"
#include "freerelaylimiter.h"
#include "headeraccept.h"
#include "initialblockdownload.h"
#include "key.h"
#include "keystore.h"
#include "logging.h"
#include "logsetup.h"
#include "masternode/instantlocks.h"
#include "masternode/masternodepayments.h"
#include "payeerefusals.h"
#include "pow.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "reorg.h"
#include "script/sign.h"
#include "script/standard.h"
#include "test/util/chainsetup.h"
#include "test/util/eccenvironment.h"
#include "test/util/options.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/stakingsetup.h"
#include "test/util/storagesetup.h"
#include "tipupdate.h"
#include "txmempool.h"
#include "unjudgedblocks.h"
#include "util.h"
#include "utiltime.h"
#include "validationstate.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

/**
 * The validation layer's process-wide state as at start: the memory pool as built, no
 * invalid zerocoin spend found, both free-relay limiters empty, the initial-download latch
 * open, the obsolete-version warning not given, no block awaiting its parent, no operator
 * invalidation and no refused block remembered, the payee view at its start.
 */
inline void ResetValidationState()
{
    mempool.Reset();
    {
        LOCK(cs_main);
        mapInvalidSerials.clear();
        mapInvalidOutPoints.clear();
        unjudgedBlocks.Clear();
    }
    GetPoolFreeRelayLimiter().Reset();
    GetInputsFreeRelayLimiter().Reset();
    ResetInitialBlockDownloadLatch();
    ResetObsoleteVersionWarning();
    ClearBlocksAwaitingParent();
    ForgetOperatorInvalidations();
    ForgetBlockRefusals();
    ResetPayeeView();
}

/** Adds the resets of the layers from the seams up to validation. */
inline void AddValidationStateResets()
{
    AddProcessStateReset(&ResetSeams);
    AddProcessStateReset(&ResetStorageState);
    AddProcessStateReset(&ResetStakeState);
    AddProcessStateReset(&ResetValidationState);
}

// A distinct hash for every number.
inline uint256 ArithHash(uint64_t n)
{
    uint256 h;
    for (int i = 0; i < 8; i++)
        *(h.begin() + i) = static_cast<unsigned char>(n >> (8 * i));
    *(h.begin() + 31) = 0x5a;
    return h;
}

class ValidationFixture : public ChainTestingSetup
{
protected:
    ValidationFixture() { AddValidationStateResets(); }

    // Far enough in the past that block times are never in the future.
    static constexpr int64_t GENESIS_TIME = 1600000000;
    static constexpr int CHAIN_HEIGHT = 100;

    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;
    uint64_t nBlocksMade = 0;
    CBasicKeyStore keystore;
    CKey key;
    CScript scriptKey; // pays to key's id
    // A pay-to-script-hash output whose redeem script needs no signature, and the
    // signature script that spends it; sizes of spends are then exact.
    CScript redeemTrue;
    CScript scriptP2SHTrue;
    uint32_t nFundingCounter = 0;

    // A data directory of its own (BasicTestingSetup's), so nothing is written where a node
    // keeps its data.
    boost::filesystem::path pathDataDir;

    // Every log category on, so that category lines can be looked for.
    std::vector<std::string> ExtraArgs() const override { return {"-debug"}; }

    void SetUp() override
    {
        ChainTestingSetup::SetUp();
        pathDataDir = DataDirRoot();
        SetLogCategories(DebugCategoriesFromOptions());
        SetMockedTime(GENESIS_TIME + 60 * (CHAIN_HEIGHT + 10));
        key.MakeNewKey(true);
        keystore.AddKey(key);
        scriptKey = GetScriptForDestination(key.GetPubKey().GetID());
        redeemTrue = CScript() << OP_NOP << OP_TRUE;
        scriptP2SHTrue = GetScriptForDestination(CScriptID(redeemTrue));

        LOCK(cs_main);
        coinsTip.reset(new CCoinsViewCache(&viewEmpty));
        pcoinsTip = coinsTip.get();
        ExtendChain(CHAIN_HEIGHT + 1);
    }

    static int TipHeight()
    {
        LOCK(cs_main);
        return chainActive.Height();
    }

    static int64_t TipTime()
    {
        LOCK(cs_main);
        return chainActive.Tip()->GetBlockTime();
    }

    // For a death test's statement: the process will not reach TearDown, so the data
    // directory goes now and the log goes to the console.
    void RemoveDataDirectoryBeforeDying()
    {
        fLogToConsole = true;
        RemoveDataDirectory();
    }

    // Sets an option for this test, keeping the data directory.
    void SetOption(const std::string& name, const std::string& value) { SetArgValue(name, value); }

    // Appends n entries to the active chain; the coins' best block follows the tip.
    void ExtendChain(int n, int nVersion = 4) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        for (int i = 0; i < n; i++) {
            CBlockIndex* pprev = chainActive.Tip();
            CBlockIndex* pindex = InsertBlockIndex(ArithHash(++nBlocksMade));
            pindex->pprev = pprev;
            pindex->nHeight = pprev ? pprev->nHeight + 1 : 0;
            pindex->nTime = static_cast<unsigned int>(GENESIS_TIME + 60 * pindex->nHeight);
            pindex->nVersion = nVersion;
            pindex->BuildSkip();
            chainActive.SetTip(pindex);
        }
        pindexBestHeader = chainActive.Tip();
        coinsTip->SetBestBlock(chainActive.Tip()->GetBlockHash());
    }

    // A transaction of the chain at nHeight with the given outputs, entered into the tip's
    // coins; distinct on every call.
    CTransaction Fund(const std::vector<CTxOut>& vout, int nHeight, bool fCoinBase = false)
    {
        CMutableTransaction mtx;
        if (fCoinBase) {
            mtx.vin.emplace_back(COutPoint(), CScript() << CScriptNum(static_cast<int64_t>(nFundingCounter++) + 17) << OP_0);
        } else {
            mtx.vin.emplace_back(COutPoint(ArithHash(1000000 + nFundingCounter++), 0));
        }
        mtx.vout = vout;
        const CTransaction tx(mtx);
        LOCK(cs_main);
        pcoinsTip->ModifyCoins(tx.GetHash())->FromTx(tx, nHeight);
        return tx;
    }

    CTransaction FundKey(CAmount nValue, int nHeight = 1) { return Fund({CTxOut(nValue, scriptKey)}, nHeight); }
    CTransaction FundTrue(CAmount nValue, int nHeight = 1) { return Fund({CTxOut(nValue, scriptP2SHTrue)}, nHeight); }

    // Spends output n of each funding transaction to the outputs, signed with the key
    // (key outputs) or with the redeem script (pay-to-script-hash outputs).
    CMutableTransaction Spend(const std::vector<std::pair<CTransaction, uint32_t>>& inputs,
                              const std::vector<CTxOut>& vout, int nHashType = SIGHASH_ALL) const
    {
        CMutableTransaction mtx;
        for (const auto& in : inputs)
            mtx.vin.emplace_back(in.first.GetHash(), in.second);
        mtx.vout = vout;
        SignInputs(mtx, inputs, nHashType);
        return mtx;
    }

    void SignInputs(CMutableTransaction& mtx, const std::vector<std::pair<CTransaction, uint32_t>>& inputs,
                    int nHashType = SIGHASH_ALL) const
    {
        for (size_t i = 0; i < inputs.size(); i++) {
            const CTxOut& prevout = inputs[i].first.vout[inputs[i].second];
            if (prevout.scriptPubKey == scriptP2SHTrue) {
                mtx.vin[i].scriptSig = CScript() << std::vector<unsigned char>(redeemTrue.begin(), redeemTrue.end());
            } else if (!SignSignature(keystore, inputs[i].first, mtx, static_cast<unsigned int>(i), nHashType)) {
                // The signer verifies under the standard flags, which refuse undefined hash types.
                EXPECT_EQ(nHashType & 0x1f, 0) << "input " << i << " not signed";
            }
        }
    }

    static std::vector<std::pair<CTransaction, uint32_t>> Outputs(const CTransaction& tx)
    {
        std::vector<std::pair<CTransaction, uint32_t>> v;
        for (uint32_t i = 0; i < tx.vout.size(); i++)
            v.emplace_back(tx, i);
        return v;
    }

    static CTxMemPoolEntry Entry(const CTransaction& tx, CAmount nFee = 1000, unsigned int nHeight = 1)
    {
        return CTxMemPoolEntry(tx, nFee, GetTimeOrMock(), 0.0, nHeight);
    }
};

class HeaderChainTest : public ChainTestingSetup
{
protected:
    // Every block lies in the past of this clock (blocks are a minute apart).
    static constexpr int64_t CLOCK_BLOCKS_AHEAD = 100000;

    FakePaymentRules payments;
    FakeLockedOutpoints locks;
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    ScopedSeam<CLockedOutpoints> installLocks{SetLockedOutpoints, locks};
    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;
    CBlockIndex* pindexGenesis = nullptr;
    uint32_t nTxCounter = 0;
    uint32_t nBlocksMade = 0;

    HeaderChainTest() { AddValidationStateResets(); }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    // Category lines are off unless a test turns them on (DebugLogging).
    void SetUp() override
    {
        ChainTestingSetup::SetUp();
        if (Network() == CBaseChainParams::UNITTEST)
            ModifiableParams()->SetSkipProofOfWorkCheck(true);
        SetMockedTime(static_cast<int64_t>(Params().GenesisBlock().nTime) + 60 * CLOCK_BLOCKS_AHEAD);

        LOCK(cs_main);
        coinsTip.reset(new CCoinsViewCache(&viewEmpty));
        pcoinsTip = coinsTip.get();
        CValidationState state;
        ASSERT_TRUE(AcceptBlockHeader(Params().GenesisBlock(), state, &pindexGenesis));
        chainActive.SetTip(pindexGenesis);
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

#endif // ZELQUENT_TEST_UTIL_VALIDATIONSETUP_H
