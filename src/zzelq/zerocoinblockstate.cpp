/*
 * Routes questions about mint values, chain membership, supply and recounts to whichever
 * CZerocoinBlockState is installed, through one process-wide slot. The free functions at the end
 * fetch the state from the slot on each call, so a newly installed state answers from the next
 * call on. Until one is installed, a default object answers: it carries the supply forward for
 * blocks without zerocoin transactions and refuses or logs the rest.
 */
#include "zzelq/zerocoinblockstate.h"

#include <stdexcept>

#include "chain.h"
#include "chainparams.h"
#include "logging.h"
#include "primitives/block.h"
#include "seam.h"
#include "validationstate.h"
#include "zerocoin/denominations.h"

namespace {

// Mints count as well as spends, since either would change the supply that the default state can
// only copy.
bool HasZerocoinTransactions(const CBlock& block)
{
    for (const CTransaction& tx : block.vtx)
        if (tx.HasZerocoinSpendInputs() || tx.HasZerocoinMintOutputs())
            return true;
    return false;
}

// A chain state that holds no zerocoin (see the header).
class CZerocoinBlockStateUnavailable : public CZerocoinBlockState
{
public:
    bool GetZerocoinMintValue(const CTxOut&, CValidationState& state, CBigNum&) override
    {
        // The coin value is not written on this path, so a caller may read it only after a true
        // answer.
        return state.DoSUntold(100, LogError("TxOutToPublicCoin : zerocoin chain state is not available"),
                               "zerocoin chain state is not available");
    }

    bool IsTransactionInChain(const uint256& txid, int& nHeightTx) override
    {
        // Answered as found, at no height, so that a spend it cannot place is refused.
        nHeightTx = -1;
        LogError("IsTransactionInChain() : zerocoin chain state is not available, txid %s", txid.ToString());
        return true;
    }

    // The unnamed flag is fJustCheck. It can be ignored because it only governs telling the wallet
    // about its mints, and a block with mints is refused here.
    bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool) override
    {
        const CChainParams& params = Params();
        // The main network adds the wrapped-serial supply one block after that height.
        const bool fWrappedSerials =
            params.NetworkID() == CBaseChainParams::MAIN && pindex->nHeight == params.FakeSerialEndHeight() + 1;
        // This refusal comes before any write to pindex, so a refused entry keeps the counts it
        // had. With FakeSerialEndHeight() at 1000, block 1001 of the main network is refused even
        // if it has no zerocoin transaction.
        if (HasZerocoinTransactions(block) || fWrappedSerials)
            return LogError("UpdateZZELQSupply() : zerocoin chain state is not available, height=%d",
                            pindex->nHeight);
        // Without mints or spends the counts carry over unchanged.
        if (pindex->pprev != nullptr && pindex->pprev->nVersion >= 4)
            for (ZerocoinDenomination denom : zerocoinDenomList)
                pindex->mapZerocoinSupply[denom] = pindex->pprev->mapZerocoinSupply.at(denom);
        // A block that gets this far has no mints, so the list must end up empty even if the entry
        // was filled before.
        pindex->vMintDenominationsInBlock.clear();
        for (ZerocoinDenomination denom : zerocoinDenomList)
            LogIfCategory("zero", "%s coins for denomination %d pubcoin %s\n", "UpdateZZELQSupply",
                          ZerocoinDenominationToInt(denom), pindex->mapZerocoinSupply[denom]);
        return true;
    }

    void RecalculateZZELQMinted() override
    {
        LogError("RecalculateZZELQMinted() : zerocoin chain state is not available");
    }

    void RecalculateZZELQSpent() override
    {
        LogError("RecalculateZZELQSpent() : zerocoin chain state is not available");
    }

    void RecordInvalidZerocoinSpends(const CBlock& block) override
    {
        // Mints alone do not throw, as there is no spend to record. The method has no return
        // value, so the exception is what tells the caller that a spend went unrecorded.
        for (const CTransaction& tx : block.vtx)
            if (tx.HasZerocoinSpendInputs())
                throw std::runtime_error("RecordInvalidZerocoinSpends() : zerocoin chain state is not available");
    }
};

CZerocoinBlockStateUnavailable defaultState;
// The default is defined ahead of the slot because objects in one source file are constructed in
// order of definition, and the slot refers to it.
CSeamSlot<CZerocoinBlockState> zerocoinBlockStateSlot(defaultState);

} // namespace

CZerocoinBlockState& GetZerocoinBlockState() { return zerocoinBlockStateSlot.Get(); }
void SetZerocoinBlockState(CZerocoinBlockState* pState) { zerocoinBlockStateSlot.Set(pState); }

bool GetZerocoinMintValue(const CTxOut& txout, CValidationState& state, CBigNum& bnValue)
{
    return GetZerocoinBlockState().GetZerocoinMintValue(txout, state, bnValue);
}

bool IsTransactionInChain(const uint256& txid, int& nHeightTx)
{
    return GetZerocoinBlockState().IsTransactionInChain(txid, nHeightTx);
}

bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool fJustCheck)
{
    return GetZerocoinBlockState().UpdateZZELQSupply(block, pindex, fJustCheck);
}

void RecalculateZZELQMinted() { GetZerocoinBlockState().RecalculateZZELQMinted(); }
void RecalculateZZELQSpent() { GetZerocoinBlockState().RecalculateZZELQSpent(); }
void RecordInvalidZerocoinSpends(const CBlock& block) { GetZerocoinBlockState().RecordInvalidZerocoinSpends(block); }
