#ifndef ZELQUENT_BENCH_VALIDATIONBENCHSTATE_H
#define ZELQUENT_BENCH_VALIDATIONBENCHSTATE_H

// A synthetic active chain with an in-memory coins cache and one signing key, for the
// memory-pool benchmarks.

#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "curve_contexts.h"
#include "key.h"
#include "keystore.h"
#include "primitives/transaction.h"
#include "script/sign.h"
#include "script/standard.h"
#include "test/util/tempdir.h"
#include "txmempool.h"
#include "util.h"

#include <memory>
#include <vector>

const int CHAIN_HEIGHT = 100;

// The unit-test network with a chain of CHAIN_HEIGHT + 1 entries and an in-memory coins
// cache as the tip's coins, for one run of a benchmark: it leaves no block index, coins
// or pool entries behind, so the benchmarks that follow find the process as they would
// alone. Logs go to a data directory of its own.
struct ValidationBenchState {
    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coins;
    CBasicKeyStore keystore;
    CScript scriptKey;
    uint32_t nFunding = 0;
    TemporaryDirectory dir{"zelq-bench"};

    ValidationBenchState()
    {
        EnsureCurveContexts();
        SetArgValue("-datadir", dir.Path().string());
        ResetDataDirectoryCache();
        SelectParams(CBaseChainParams::UNITTEST);
        CKey key;
        key.MakeNewKey(true);
        keystore.AddKey(key);
        scriptKey = GetScriptForDestination(key.GetPubKey().GetID());
        LOCK(cs_main);
        coins.reset(new CCoinsViewCache(&viewEmpty));
        pcoinsTip = coins.get();
        for (int h = 0; h <= CHAIN_HEIGHT; h++) {
            uint256 hash;
            *(hash.begin()) = static_cast<unsigned char>(h);
            *(hash.begin() + 1) = static_cast<unsigned char>(h >> 8);
            *(hash.begin() + 31) = 0xbe;
            CBlockIndex* pindex = InsertBlockIndex(hash);
            pindex->pprev = chainActive.Tip();
            pindex->nHeight = h;
            pindex->nTime = 1600000000 + 60 * h;
            pindex->nVersion = 4;
            pindex->BuildSkip();
            chainActive.SetTip(pindex);
        }
        pindexBestHeader = chainActive.Tip();
        coins->SetBestBlock(chainActive.Tip()->GetBlockHash());
    }

    ~ValidationBenchState()
    {
        mempool.Clear();
        UnloadBlockIndex();
        {
            LOCK(cs_main);
            pcoinsTip = nullptr;
        }
        ResetDataDirectoryCache();
    }

    ValidationBenchState(const ValidationBenchState&) = delete;
    ValidationBenchState& operator=(const ValidationBenchState&) = delete;

    // A chain transaction at height 1 with n key outputs of nValue each.
    CTransaction Fund(size_t n, CAmount nValue)
    {
        CMutableTransaction mtx;
        uint256 hash;
        *(hash.begin()) = 0xf0;
        *(hash.begin() + 1) = static_cast<unsigned char>(nFunding);
        *(hash.begin() + 2) = static_cast<unsigned char>(nFunding >> 8);
        mtx.vin.emplace_back(hash, nFunding++);
        mtx.vout.assign(n, CTxOut(nValue, scriptKey));
        const CTransaction tx(mtx);
        LOCK(cs_main);
        coins->ModifyCoins(tx.GetHash())->FromTx(tx, 1);
        return tx;
    }

    // Spends each given output of funding with one signed input, paying nFee; the output
    // pays the key, or scriptTo when one is given.
    CTransaction Spend(const CTransaction& funding, const std::vector<uint32_t>& vOutputs, CAmount nFee,
                       const CScript& scriptTo = CScript())
    {
        CMutableTransaction mtx;
        CAmount nIn = 0;
        for (uint32_t n : vOutputs) {
            mtx.vin.emplace_back(funding.GetHash(), n);
            nIn += funding.vout[n].nValue;
        }
        mtx.vout.emplace_back(nIn - nFee, scriptTo.empty() ? scriptKey : scriptTo);
        for (unsigned int i = 0; i < mtx.vin.size(); i++)
            SignSignature(keystore, funding, mtx, i);
        return CTransaction(mtx);
    }
};

#endif // ZELQUENT_BENCH_VALIDATIONBENCHSTATE_H
