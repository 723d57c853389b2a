#ifndef ZELQUENT_TEST_UTIL_SPENDCHAIN_H
#define ZELQUENT_TEST_UTIL_SPENDCHAIN_H

// Header-only: a synthetic active chain of 300 blocks for the spending tests and
// benchmarks, with coins that pay a wallet at chosen depths. A confirmed coin's outputs
// are also in the tip's coins view (over an empty view), so the memory pool can accept a
// spend of it. A coin's transaction spends an outpoint nobody knows, so the wallet did
// not fund it.

#include "blocktree.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "coins.h"
#include "txmempool.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include <memory>
#include <stdexcept>
#include <vector>

/**
 * The synthetic chain and the coins. Set up under a data directory and the curve contexts
 * (a fixture's SetUp), taken down before they go.
 */
class SpendChain
{
public:
    static const int CHAIN_LENGTH = 300;

    void SetUp()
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

    void TearDown()
    {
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
    }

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

    /**
     * A wallet transaction of wallet paying the outputs; nDepth confirmations (0: in the
     * memory pool; -1: nowhere), its record written through pwalletdb when given. Throws
     * when the record is not written.
     */
    const CWalletTx& AddTx(CWallet& wallet, const std::vector<CTxOut>& vout, int nDepth, bool fCoinStake = false,
                           CWalletDB* pwalletdb = nullptr)
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(uint256(++nUnique) | (uint256(0xAB) << 248), 0));
        if (fCoinStake)
            mtx.vout.emplace_back(0, CScript());
        mtx.vout.insert(mtx.vout.end(), vout.begin(), vout.end());
        return AddMutableTx(wallet, mtx, nDepth, pwalletdb);
    }

    /** As AddTx, of a transaction made by the caller (a spend of the wallet's coins, say). */
    const CWalletTx& AddMutableTx(CWallet& wallet, const CMutableTransaction& mtx, int nDepth,
                                  CWalletDB* pwalletdb = nullptr)
    {
        const CTransaction tx(mtx);
        CWalletTx wtx(&wallet, tx);
        {
            LOCK(cs_main);
            if (nDepth > 0) {
                CBlockIndex* pindex = chainActive[chainActive.Height() - nDepth + 1];
                pindex->hashMerkleRoot = tx.GetHash();
                wtx.hashBlock = pindex->GetBlockHash();
                wtx.nIndex = 0;
                pcoinsTip->ModifyCoins(tx.GetHash())->FromTx(tx, pindex->nHeight);
                // Verified now: a later coin at the same depth takes the block's root.
                if (wtx.GetDepthInMainChain(false) != nDepth)
                    throw std::logic_error("SpendChain: the coin is not at its depth");
            } else if (nDepth == 0) {
                mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 0, 0, 0, 1));
            }
        }
        if (!wallet.AddToWallet(wtx, false, pwalletdb))
            throw std::runtime_error("SpendChain: the coin's record was not written");
        return *wallet.GetWalletTx(tx.GetHash());
    }

    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;
    int nBlocks = 0;
    int nUnique = 0;
};

#endif // ZELQUENT_TEST_UTIL_SPENDCHAIN_H
