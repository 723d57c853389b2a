/*
 * Judges a transaction against a coins view and then applies it to that view. CheckInputs goes
 * from cheap to costly: availability, maturity and amounts for all inputs first, scripts last. It
 * takes the view as const and leaves its verdict in the validation state. UpdateCoins makes the
 * change and relies on those checks having passed, since it can only assert.
 */
#include "inputchecks.h"

#include <cassert>

#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "coins.h"
#include "logging.h"
#include "primitives/transaction.h"
#include "textformat.h"
#include "undo.h"
#include "utilmoneystr.h"
#include "validationstate.h"

bool CheckInputs(const CTransaction& tx, CValidationState& state, const CCoinsViewCache& inputs, bool fScriptChecks,
                 unsigned int flags, bool cacheStore, std::vector<CScriptCheck>* pvChecks)
{
    AssertLockHeld(cs_main);
    if (tx.IsCoinBase() || tx.HasZerocoinSpendInputs())
        return true;

    if (pvChecks)
        pvChecks->reserve(tx.vin.size());

    // The loops below depend on this: they assert that the coins exist and index vout without a
    // further test. Missing inputs are refused without the score that DoS would give.
    if (!inputs.HaveInputs(tx))
        return state.Invalid(LogError("CheckInputs() : %s inputs unavailable", tx.GetHash().ToString()), 0, "");

    // The view's best block is the one tx goes on top of; every caller's view has one
    // the block index knows.
    const CBlockIndex* pindexBest = LookupBlockIndex(inputs.GetBestBlock());
    assert(pindexBest != nullptr && "the coins view's best block is in the block index");
    // One above the view's best block, since tx can be connected there at the earliest.
    const int nSpendHeight = pindexBest->nHeight + 1;

    const int nMaturity = Params().CoinbaseMaturity();
    CAmount nValueIn = 0;
    for (const CTxIn& txin : tx.vin) {
        const COutPoint& prevout = txin.prevout;
        const CCoins* coins = inputs.AccessCoins(prevout.hash);
        assert(coins);

        if (coins->IsCoinBase() || coins->IsCoinStake()) {
            // With a maturity of 100, an output created at height 100 has depth 99 at spend height
            // 199 and is refused; at spend height 200 it passes.
            const int nDepth = nSpendHeight - coins->nHeight;
            if (nDepth < nMaturity)
                return state.Invalid(LogError("CheckInputs() : tried to spend coinbase at depth %d, coinstake=%d",
                                              nDepth, coins->IsCoinStake()),
                                     REJECT_INVALID, "bad-txns-premature-spend-of-coinbase");
        }

        // The value is range-checked before it is added, so the total cannot wrap.
        const CAmount nValue = coins->vout[prevout.n].nValue;
        // The order of the tests matters: the sum is formed only once nValue is known to be in
        // range, and nValueIn is in range from the previous turn.
        if (!MoneyRange(nValue) || !MoneyRange(nValueIn + nValue))
            return state.DoS(100, LogError("CheckInputs() : txin values out of range"), REJECT_INVALID,
                             "bad-txns-inputvalues-outofrange");
        nValueIn += nValue;
    }

    // A coinstake's reward is judged when its block is connected.
    if (!tx.IsCoinStake()) {
        const CAmount nValueOut = tx.GetValueOut();
        // Equality passes: 10 in and 10 out is a transaction without a fee, while 9 in and 10 out
        // is refused.
        if (nValueIn < nValueOut)
            return state.DoS(100,
                             LogError("CheckInputs() : %s value in (%s) < value out (%s)", tx.GetHash().ToString(),
                                      FormatAmount(nValueIn), FormatAmount(nValueOut)),
                             REJECT_INVALID, "bad-txns-in-belowout");
    }

    if (!fScriptChecks)
        return true;

    // A separate loop, so that no script is run for a transaction that a later input's maturity or
    // amount would refuse.
    for (unsigned int i = 0; i < tx.vin.size(); i++) {
        const CCoins* coins = inputs.AccessCoins(tx.vin[i].prevout.hash);
        CScriptCheck check(*coins, tx, i, flags, cacheStore);
        // Swapped into a fresh slot instead of copied. With pvChecks, a true result means only
        // that the checks were handed over; the caller must still run them, and the retry below
        // does not apply to them.
        if (pvChecks) {
            pvChecks->emplace_back();
            check.swap(pvChecks->back());
            continue;
        }
        if (check())
            continue;
        // With flags of P2SH and NULL_DUMMY, the second run uses P2SH alone. With P2SH alone from
        // the start there is nothing to drop, and the failure is scored directly.
        if (flags & STANDARD_NOT_MANDATORY_VERIFY_FLAGS) {
            // Passing without the policy bits means the script is valid, only not standard.
            CScriptCheck checkMandatory(*coins, tx, i, flags & ~STANDARD_NOT_MANDATORY_VERIFY_FLAGS, cacheStore);
            if (checkMandatory())
                return state.Invalid(false, REJECT_NONSTANDARD,
                                     FormatToString("non-mandatory-script-verify-flag (%s)",
                                                    ScriptErrorString(check.GetScriptError())));
        }
        // The text quotes the first run's error, even when the second run failed as well.
        return state.DoS(100, false, REJECT_INVALID,
                         FormatToString("mandatory-script-verify-flag-failed (%s)",
                                        ScriptErrorString(check.GetScriptError())));
    }
    return true;
}

void UpdateCoins(const CTransaction& tx, CCoinsViewCache& inputs, CTxUndo& txundo, int nHeight)
{
    // The same exemption as in CheckInputs: such a transaction leaves txundo without entries, yet
    // its outputs are still added below.
    if (!tx.IsCoinBase() && !tx.HasZerocoinSpendInputs()) {
        txundo.vprevout.reserve(tx.vin.size());
        for (const CTxIn& txin : tx.vin) {
            txundo.vprevout.emplace_back();
            // The new slot is filled in place, so entry i of vprevout belongs to input i. Spend is
            // called outside the assert, so it would run even where asserts are compiled out.
            const bool ret = inputs.ModifyCoins(txin.prevout.hash)->Spend(txin.prevout, txundo.vprevout.back());
            assert(ret);
        }
    }
    inputs.ModifyCoins(tx.GetHash())->FromTx(tx, nHeight);
}
