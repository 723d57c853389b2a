#include "txchecks.h"

#include <set>

#include "chainparams.h"
#include "chainrules.h"
#include "coins.h"
#include "logging.h"
#include "primitives/transaction.h"
#include "serialize.h"
#include "networkclock.h"
#include "utiltime.h"
#include "validationstate.h"
#include "version.h"
#include "zzelq/zerocoinchecks.h"
#include "chainstate.h"

namespace {

bool IsZerocoinInput(const CTxIn& txin) { return txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend(); }

} // namespace

bool CheckTransaction(const CTransaction& tx, bool fZerocoinActive, CValidationState& state, bool fSpendFlag)
{
    // Blocks always verify private spends: a node catching up would otherwise accept a
    // forged spend that a synchronised node refuses.
    const bool fVerify = fZerocoinActive && tx.HasZerocoinSpendInputs();
    return CheckTransaction(tx, fZerocoinActive, state, fSpendFlag, fVerify);
}

bool CheckTransaction(const CTransaction& tx, bool fZerocoinActive, CValidationState& state, bool fSpendFlag,
                      bool fVerifyZerocoinSpends)
{
    if (tx.vin.empty())
        return state.DoS(10, LogError("CheckTransaction() : vin empty"), REJECT_INVALID, "bad-txns-vin-empty");
    if (tx.vout.empty())
        return state.DoS(10, LogError("CheckTransaction() : vout empty"), REJECT_INVALID, "bad-txns-vout-empty");
    if (::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) > MAX_TRANSACTION_SIZE)
        return state.DoS(100, LogError("CheckTransaction() : size limits failed"), REJECT_INVALID, "bad-txns-oversize");

    const CAmount nMaxMoney = Params().MaxMoneyOut();
    CAmount nValueOut = 0;
    for (const CTxOut& txout : tx.vout) {
        if (txout.IsEmpty() && !tx.IsCoinBase() && !tx.IsCoinStake())
            return state.DoSUntold(100, LogError("CheckTransaction(): txout empty for user transaction"),
                                   "txout empty for user transaction");
        if (txout.nValue < 0)
            return state.DoS(100, LogError("CheckTransaction() : txout.nValue negative"), REJECT_INVALID,
                             "bad-txns-vout-negative");
        if (txout.nValue > nMaxMoney)
            return state.DoS(100, LogError("CheckTransaction() : txout.nValue too high"), REJECT_INVALID,
                             "bad-txns-vout-toolarge");
        // Both terms are at most nMaxMoney here, so the sum cannot wrap.
        nValueOut += txout.nValue;
        if (!MoneyRange(nValueOut))
            return state.DoS(100, LogError("CheckTransaction() : txout total out of range"), REJECT_INVALID,
                             "bad-txns-txouttotal-toolarge");
        if (fZerocoinActive && txout.IsZerocoinMint() && !CheckZerocoinMint(tx, txout, state))
            return state.DoSUntold(100, LogError("CheckTransaction() : invalid zerocoin mint"),
                                   "invalid zerocoin mint: " + state.GetLogReason());
    }

    std::set<COutPoint> vInOutPoints;
    int nZerocoinSpendCount = 0;
    for (const CTxIn& txin : tx.vin) {
        // Every input is held against the plain outpoints before it, zerocoin ones too.
        if (vInOutPoints.count(txin.prevout))
            return state.DoS(100, LogError("CheckTransaction() : duplicate inputs"), REJECT_INVALID,
                             "bad-txns-inputs-duplicate");
        // A zerocoin spend's own outpoint is not recorded: its serial is judged below.
        if (IsZerocoinInput(txin)) {
            if (!txin.IsZerocoinPublicSpend())
                nZerocoinSpendCount++;
            continue;
        }
        vInOutPoints.insert(txin.prevout);
    }

    const bool fZerocoinSpends = tx.HasZerocoinSpendInputs();
    if (fZerocoinActive) {
        if (nZerocoinSpendCount > Params().ZerocoinMaxSpendsPerTransaction())
            return state.DoSUntold(100,
                                   LogError("CheckTransaction() : there are more zerocoin spends than are allowed in "
                                            "one transaction"),
                                   "more zerocoin spends than are allowed in one transaction");
        if (fZerocoinSpends) {
            for (const CTxIn& txin : tx.vin)
                if (!IsZerocoinInput(txin))
                    return state.DoSUntold(100,
                                           LogError("CheckTransaction() : zerocoinspend contains inputs that are "
                                                    "not zerocoins"),
                                           "zerocoinspend contains inputs that are not zerocoins");
            if (!CheckZerocoinSpend(tx, fVerifyZerocoinSpends, state, fSpendFlag))
                return state.DoSUntold(100, LogError("CheckTransaction() : invalid zerocoin spend"),
                                       "invalid zerocoin spend: " + state.GetLogReason());
        }
    }

    if (tx.IsCoinBase()) {
        const size_t nScriptSize = tx.vin[0].scriptSig.size();
        if (nScriptSize < MIN_COINBASE_SCRIPT_SIZE || nScriptSize > MAX_COINBASE_SCRIPT_SIZE)
            return state.DoS(100, LogError("CheckTransaction() : coinbase script size=%d", nScriptSize),
                             REJECT_INVALID, "bad-cb-length");
    } else if (fZerocoinActive && fZerocoinSpends) {
        const int nMaxInputs = tx.HasZerocoinPublicSpendInputs() ? Params().ZerocoinMaxPublicSpendsPerTransaction()
                                                                 : Params().ZerocoinMaxSpendsPerTransaction();
        if (static_cast<int64_t>(tx.vin.size()) > nMaxInputs)
            return state.DoS(10, LogError("CheckTransaction() : Zerocoin Spend has more than allowed txin's"),
                             REJECT_INVALID, "bad-zerocoinspend");
    } else if (fZerocoinActive) {
        for (const CTxIn& txin : tx.vin)
            if (txin.prevout.IsNull() && !txin.IsZerocoinSpend())
                return state.DoS(10, LogError("CheckTransaction() : prevout is null"), REJECT_INVALID,
                                 "bad-txns-prevout-null");
    }

    return true;
}

bool IsFinalTx(const CTransaction& tx, int nBlockHeight, int64_t nBlockTime)
{
    if (tx.nLockTime == 0)
        return true;
    if (nBlockHeight == 0) {
        LOCK(cs_main);
        nBlockHeight = chainActive.Height();
    }
    if (nBlockTime == 0)
        nBlockTime = GetAdjustedTime();
    const int64_t nLimit = tx.nLockTime < LOCKTIME_THRESHOLD ? static_cast<int64_t>(nBlockHeight) : nBlockTime;
    if (static_cast<int64_t>(tx.nLockTime) < nLimit)
        return true;
    for (const CTxIn& txin : tx.vin)
        if (txin.nSequence != 0xFFFFFFFF)
            return false;
    return true;
}

bool CheckFinalTx(const CTransaction& tx, int flags)
{
    AssertLockHeld(cs_main);
    if (flags < 0)
        flags = 0;
    const int nBlockHeight = chainActive.Height() + 1;
    const int64_t nBlockTime = (flags & LOCKTIME_MEDIAN_TIME_PAST) && chainActive.Tip() != nullptr
                                   ? chainActive.Tip()->GetPastMedianTime()
                                   : GetAdjustedTime();
    return IsFinalTx(tx, nBlockHeight, nBlockTime);
}

unsigned int GetLegacySigOpCount(const CTransaction& tx)
{
    unsigned int nSigOps = 0;
    for (const CTxIn& txin : tx.vin)
        nSigOps += txin.scriptSig.GetSigOpCount(false);
    for (const CTxOut& txout : tx.vout)
        nSigOps += txout.scriptPubKey.GetSigOpCount(false);
    return nSigOps;
}

unsigned int GetP2SHSigOpCount(const CTransaction& tx, const CCoinsViewCache& inputs)
{
    if (tx.IsCoinBase() || tx.HasZerocoinSpendInputs())
        return 0;
    unsigned int nSigOps = 0;
    for (const CTxIn& txin : tx.vin) {
        const CTxOut& prevout = inputs.GetOutputFor(txin);
        if (prevout.scriptPubKey.IsPayToScriptHash())
            nSigOps += prevout.scriptPubKey.GetSigOpCount(txin.scriptSig);
    }
    return nSigOps;
}
