#ifndef ZELQUENT_TEST_VALIDATION_FIXTURE_H
#define ZELQUENT_TEST_VALIDATION_FIXTURE_H

// An in-memory chain state for the transaction and pool tests: the unit-test network, an
// active chain of block index entries, a coins cache over an empty view installed as
// the tip's coins, one signing key, and helpers that fund and spend coins.

#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "key.h"
#include "logging.h"
#include "logsetup.h"
#include "keystore.h"
#include "primitives/transaction.h"
#include "script/sign.h"
#include "script/standard.h"
#include "test/util/eccenvironment.h"
#include "test/util/options.h"
#include "test/util/setup.h"
#include "txmempool.h"
#include "util.h"
#include "utiltime.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A distinct hash for every number.
inline uint256 ArithHash(uint64_t n)
{
    uint256 h;
    for (int i = 0; i < 8; i++)
        *(h.begin() + i) = static_cast<unsigned char>(n >> (8 * i));
    *(h.begin() + 31) = 0x5a;
    return h;
}

class ValidationFixture : public BasicTestingSetup
{
protected:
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
        BasicTestingSetup::SetUp();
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
        mempool.Clear();
        LOCK(mempool.cs);
        mempool.mapDeltas.clear();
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

    void TearDown() override
    {
        UnloadBlockIndex();
        {
            LOCK(cs_main);
            pcoinsTip = nullptr;
        }
        mempool.Clear();
        {
            LOCK(mempool.cs);
            mempool.mapDeltas.clear();
        }
        mempool.SetCheckPool(false);
        BasicTestingSetup::TearDown();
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

#endif // ZELQUENT_TEST_VALIDATION_FIXTURE_H
