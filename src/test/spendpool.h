#ifndef ZELQUENT_TEST_SPENDPOOL_H
#define ZELQUENT_TEST_SPENDPOOL_H

// A memory pool of many signed spends on a regression-test chain held in the process-wide
// chain state (genesis connected, blocks processed through ProcessNewBlock), for the block
// assembler's tests and benchmarks. The curve contexts must be running.

#include "blockaccept.h"
#include "blockrecords.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "mempoolaccept.h"
#include "primitives/block.h"
#include "test/regtestblocks.h"
#include "test/regtestchainfile.h"
#include "txmempool.h"
#include "utiltime.h"
#include "validationstate.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

/** The fan-out transactions each give this many outputs. */
static const size_t SPEND_POOL_FANOUT = 2500;

/** Processes a mined child of the tip with vtx; throws unless it becomes the tip. */
inline const CBlockIndex* ProcessChildOfTip(const std::vector<CTransaction>& vtx = {})
{
    const CBlockIndex* pprev = nullptr;
    {
        LOCK(cs_main);
        pprev = chainActive.Tip();
    }
    const CBlock block = MineRegtestChildBlock(pprev, vtx);
    CValidationState state;
    const bool fAccepted = ProcessNewBlock(state, nullptr, &block, nullptr);
    LOCK(cs_main);
    if (!fAccepted || chainActive.Tip()->GetBlockHash() != block.GetHash())
        throw std::runtime_error("block refused: " + state.GetRejectReason());
    return chainActive.Tip();
}

/**
 * Coins for nOutputs spends on a chain that has only its genesis block: blocks until
 * enough coinbases (paying test key 0) matured, then a block whose transactions fan each
 * of them out into up to 2,500 equal outputs to test key 0 (block 1's large reward first,
 * so small pools get high-priority coins). Returns the fan-out transactions; output i of
 * the set is output i % 2500 of fan-out i / 2500.
 */
inline std::vector<CTransaction> FundSpendPool(const CBasicKeyStore& keystore, size_t nOutputs)
{
    const size_t nFanouts = (nOutputs + SPEND_POOL_FANOUT - 1) / SPEND_POOL_FANOUT;
    std::vector<const CBlockIndex*> vFunding;
    for (size_t i = 0; i < nFanouts; i++)
        vFunding.push_back(ProcessChildOfTip());
    for (int i = 0; i < Params().CoinbaseMaturity(); i++)
        ProcessChildOfTip();

    std::vector<CTransaction> vFanouts;
    for (size_t i = 0; i < nFanouts; i++) {
        CBlock block;
        if (!ReadBlockFromDisk(block, vFunding[i]))
            throw std::runtime_error("funding block unreadable");
        const CTransaction& coinbase = block.vtx[0];
        const size_t nCount = std::min(SPEND_POOL_FANOUT, nOutputs - i * SPEND_POOL_FANOUT);
        const CAmount nValue = (coinbase.vout[0].nValue - COIN) / static_cast<CAmount>(nCount);
        std::vector<CTxOut> vout(nCount, CTxOut(nValue, RegtestCoinScript(0)));
        vFanouts.push_back(SignSpend(keystore, {SpentOutput(coinbase, 0)}, vout));
    }
    ProcessChildOfTip(vFanouts);
    return vFanouts;
}

/** Spend i of the pool: output i of the fan-outs to one of the test keys, nFee left. */
inline CTransaction SpendPoolTx(const CBasicKeyStore& keystore, const std::vector<CTransaction>& vFanouts, size_t i,
                                CAmount nFee)
{
    const CTransaction& txFanout = vFanouts[i / SPEND_POOL_FANOUT];
    const uint32_t n = static_cast<uint32_t>(i % SPEND_POOL_FANOUT);
    return SignSpend(keystore, {SpentOutput(txFanout, n)},
                     {CTxOut(txFanout.vout[n].nValue - nFee, RegtestCoinScript(i % RegtestCoinKeyCount()))});
}

/**
 * Puts the spends into the process-wide pool: through memory-pool acceptance (their
 * signatures verified and stored in the signature cache), or, with fAccept false, added
 * unchecked (the signature cache never sees them).
 */
inline void AddToSpendPool(const std::vector<CTransaction>& vtx, bool fAccept)
{
    LOCK(cs_main);
    const unsigned int nHeight = static_cast<unsigned int>(chainActive.Height());
    for (const CTransaction& tx : vtx) {
        if (fAccept) {
            CValidationState state;
            if (!AcceptToMemoryPool(mempool, state, tx, false, nullptr))
                throw std::runtime_error("pool refused a spend: " + state.GetRejectReason());
        } else {
            const CAmount nFee = pcoinsTip->GetValueIn(tx) - tx.GetValueOut();
            mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, nFee, GetTimeOrMock(), 0.0, nHeight));
        }
    }
}

#endif // ZELQUENT_TEST_SPENDPOOL_H
