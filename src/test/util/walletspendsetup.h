#ifndef ZELQUENT_TEST_UTIL_WALLETSPENDSETUP_H
#define ZELQUENT_TEST_UTIL_WALLETSPENDSETUP_H

// Header-only: the ground of the spending tests. A wallet on its own file over a
// synthetic active chain of 300 blocks, with coins that pay the wallet's keys at chosen
// depths. A confirmed coin's outputs are also in the tip's coins view (over an empty
// view), so the memory pool can accept a spend of it. A coin's transaction spends an
// outpoint nobody knows, so the wallet did not fund it.

#include "blocktree.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "coins.h"
#include "script/standard.h"
#include "test/util/walletdbsetup.h"
#include "txmempool.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class WalletSpendTestingSetup : public WalletDbTestingSetup
{
protected:
    static const int CHAIN_LENGTH = 300;

    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        {
            LOCK(cs_main);
            UnloadBlockIndex();
            CBlockIndex* pprev = nullptr;
            for (int i = 0; i < CHAIN_LENGTH; i++)
                pprev = AddBlock(pprev);
            chainActive.SetTip(pprev);
            coinsTip.reset(new CCoinsViewCache(&viewEmpty));
            coinsTip->SetBestBlock(pprev->GetBlockHash());
            pcoinsTip = coinsTip.get();
        }
        CWalletDB("wallet.dat", "cr+");
        wallet.reset(new CWallet("wallet.dat"));
        wallet->TopUpKeyPool();
    }

    void TearDown() override
    {
        wallet.reset();
        {
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
            UnloadBlockIndex();
            pcoinsTip = nullptr;
            coinsTip.reset();
        }
        mempool.Clear();
        bSpendZeroConfChange = false;
        nTimeBestReceived = 0;
        SetMockedTime(0);
        WalletDbTestingSetup::TearDown();
    }

    /** A small key pool keeps the set-up quick. */
    std::vector<std::string> ExtraArgs() const override { return {"-keypool=3"}; }

    CBlockIndex* AddBlock(CBlockIndex* pprev) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        const uint256 hash = uint256(++nBlocks) | (uint256(0xEE) << 248);
        CBlockIndex* pindex = InsertBlockIndex(hash);
        pindex->pprev = pprev;
        pindex->nHeight = pprev != nullptr ? pprev->nHeight + 1 : 0;
        pindex->nTime = 1600000000 + pindex->nHeight * 60;
        pindex->BuildSkip();
        return pindex;
    }

    CScript MyScript() { return GetScriptForDestination(wallet->GenerateNewKey().GetID()); }

    /**
     * A wallet transaction paying the outputs; nDepth confirmations (0: in the memory
     * pool; -1: nowhere). The transaction's first output is the coin.
     */
    const CWalletTx& AddTx(const std::vector<CTxOut>& vout, int nDepth, bool fCoinStake = false)
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(uint256(++nUnique) | (uint256(0xAB) << 248), 0));
        if (fCoinStake)
            mtx.vout.emplace_back(0, CScript());
        mtx.vout.insert(mtx.vout.end(), vout.begin(), vout.end());
        const CTransaction tx(mtx);
        CWalletTx wtx(wallet.get(), tx);
        {
            LOCK(cs_main);
            if (nDepth > 0) {
                CBlockIndex* pindex = chainActive[chainActive.Height() - nDepth + 1];
                pindex->hashMerkleRoot = tx.GetHash();
                wtx.hashBlock = pindex->GetBlockHash();
                wtx.nIndex = 0;
                pcoinsTip->ModifyCoins(tx.GetHash())->FromTx(tx, pindex->nHeight);
                // Verified now: a later coin at the same depth takes the block's root.
                EXPECT_EQ(wtx.GetDepthInMainChain(false), nDepth);
            } else if (nDepth == 0) {
                mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 0, 0, 0, 1));
            }
        }
        EXPECT_TRUE(wallet->AddToWallet(wtx));
        return *wallet->GetWalletTx(tx.GetHash());
    }

    /** One coin of nValue paying a new key of the wallet. */
    const CWalletTx& AddCoin(CAmount nValue, int nDepth = 10)
    {
        return AddTx({CTxOut(nValue, MyScript())}, nDepth);
    }

    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;
    std::unique_ptr<CWallet> wallet;
    int nBlocks = 0;
    int nUnique = 0;
};

#endif // ZELQUENT_TEST_UTIL_WALLETSPENDSETUP_H
