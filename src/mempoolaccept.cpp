#include "mempoolaccept.h"

#include <algorithm>
#include <string>
#include <vector>

#include "blockrecords.h"
#include "chainparams.h"
#include "coins.h"
#include "coinsviewmempool.h"
#include "coinsviewpoolinputs.h"
#include "freerelaylimiter.h"
#include "inputchecks.h"
#include "logging.h"
#include "masternode/instantlocks.h"
#include "masternode/mixingbroadcasts.h"
#include "masternode/spork.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "chainrules.h"
#include "relaypolicy.h"
#include "networkclock.h"
#include "txchecks.h"
#include "txmempool.h"
#include "util.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"
#include "zzelq/zerocoinblockstate.h"
#include "zzelq/zerocoinchecks.h"
#include "chainstate.h"

namespace {

// The version from which the lock-time check applies, once a super-majority mines it.
const int LOCK_TIME_BLOCK_VERSION = 5;

// The script flags the pool verifies with: base plus the lock-time check once enforced.
unsigned int PoolScriptFlags(unsigned int nBaseFlags) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (CBlockIndex::IsSuperMajority(LOCK_TIME_BLOCK_VERSION, chainActive.Tip(),
                                     Params().EnforceBlockUpgradeMajority()))
        nBaseFlags |= SCRIPT_FLAG_CHECK_LOCK_TIME;
    return nBaseFlags;
}

// An input of tx holds an instant lock for another transaction.
bool ConflictsWithTxLock(const CTransaction& tx)
{
    for (const CTxIn& txin : tx.vin) {
        uint256 txidLocked;
        if (FindLockedOutpoint(txin.prevout, txidLocked) && txidLocked != tx.GetHash())
            return true;
    }
    return false;
}

// An input of tx is already spent by a pool transaction (which is never replaced).
bool SpendsPoolOutput(const CTxMemPool& pool, const CTransaction& tx)
{
    LOCK(pool.cs);
    for (const CTxIn& txin : tx.vin)
        if (pool.mapNextTx.count(txin.prevout))
            return true;
    return false;
}

/** A mint output that is no coin: the coin check has scored it, and its words stay the
 *  log reason. */
bool RefuseNotACoin(CValidationState& state, const char* pszFunc, const uint256& hash)
{
    const std::string strWhy = state.GetLogReason();
    state.Invalid(LogError("%s: failed final check of zerocoinmint for tx %s", pszFunc, hash.GetHex()), 0, "");
    return state.SetLogReason(strWhy);
}

/**
 * Appends the coin value of a mint output of tx to vMints, unless an earlier output of tx
 * or a pool transaction mints it already: then it is refused as the mint rules refuse.
 * The chain's mint rule looks only at mints on the chain: a second pending copy of a coin
 * would be mined beside the first, and the supply would count the coin twice.
 */
bool CollectPoolMint(const CTxMemPool& pool, const CTransaction& tx, const CTxOut& txout, const char* pszFunc,
                     std::vector<CBigNum>& vMints, CValidationState& state)
{
    CBigNum bnValue;
    if (!GetZerocoinMintValue(txout, state, bnValue))
        return RefuseNotACoin(state, pszFunc, tx.GetHash());
    const bool fTwiceInTx = std::find(vMints.begin(), vMints.end(), bnValue) != vMints.end();
    uint256 hashMinter;
    if (!fTwiceInTx && !pool.LookupMint(bnValue, hashMinter)) {
        vMints.push_back(bnValue);
        return true;
    }
    const std::string strValue = bnValue.GetHex().substr(0, 10);
    if (fTwiceInTx)
        LogError("%s: pubcoin %s is minted twice in tx %s", pszFunc, strValue, tx.GetHash().GetHex());
    else
        LogError("%s: pubcoin %s is already minted by tx %s in the pool", pszFunc, strValue, hashMinter.GetHex());
    return state.Invalid(LogError("%s: zerocoin mint failed contextual check", pszFunc), 0, "");
}

/**
 * Pulls the coins tx spends from the tip's coins and pool into view, each record with only
 * the outputs tx spends, and takes the input value. Under the pool lock for the whole
 * lookup; view ends back on viewDummy, holding the coins it fetched, so the later checks
 * need no lock. False on a refusal, with the state filled where the rules say so.
 * A pvMints adds the zerocoin mint rules and receives the coin values tx mints.
 */
bool FetchPoolInputs(CTxMemPool& pool, const CTransaction& tx, const char* pszFunc, std::vector<CBigNum>* pvMints,
                     CCoinsView& viewDummy, CCoinsViewCache& view, CValidationState& state, bool* pfMissingInputs,
                     CAmount& nValueIn) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const int nHeight = chainActive.Height();
    const CBlockIndex* pindexTip = chainActive.Tip();
    const uint256 hash = tx.GetHash();
    LOCK(pool.cs);
    CCoinsViewPoolInputs viewInputs(*pcoinsTip, pool, tx);
    view.SetBackend(viewInputs);
    const bool fOk = [&]() {
        // Already known: in the pool, or with unspent outputs in the chain. Whether a
        // record has outputs left is the whole record's answer, not that of the outputs
        // view holds.
        if (viewInputs.HaveCoins(hash))
            return false;
        for (const CTxIn& txin : tx.vin) {
            if (!viewInputs.HaveCoins(txin.prevout.hash)) {
                if (pfMissingInputs)
                    *pfMissingInputs = true;
                return false;
            }
            if (!ValidOutPoint(txin.prevout, nHeight))
                return state.Invalid(LogError("%s : tried to spend invalid input %s in tx %s", pszFunc,
                                              txin.prevout.ToString(), hash.GetHex()),
                                     REJECT_INVALID, "bad-txns-invalid-inputs");
        }
        if (pvMints != nullptr) {
            for (const CTxOut& txout : tx.vout) {
                if (!txout.IsZerocoinMint())
                    continue;
                switch (GetZerocoinChecks().CheckZerocoinMintOutput(tx, txout, state, pindexTip)) {
                case ZerocoinMintOutputCheck::VALID:
                    break;
                case ZerocoinMintOutputCheck::NOT_A_COIN:
                    return RefuseNotACoin(state, pszFunc, hash);
                case ZerocoinMintOutputCheck::REFUSED:
                    return state.Invalid(LogError("%s: zerocoin mint failed contextual check", pszFunc), 0, "");
                }
                if (!CollectPoolMint(pool, tx, txout, pszFunc, *pvMints, state))
                    return false;
            }
        }
        if (!view.HaveInputs(tx))
            return state.Invalid(LogError("%s : inputs already spent", pszFunc), REJECT_DUPLICATE,
                                 "bad-txns-inputs-spent");
        view.GetBestBlock();
        nValueIn = view.GetValueIn(tx);
        return true;
    }();
    view.SetBackend(viewDummy);
    return fOk;
}

/**
 * The zerocoin side of acceptance for a transaction whose inputs are zerocoin spends:
 * in no stored block (one that left the active chain too: its spend stays out of the pool
 * whether it comes back at a reorganisation or at a restart), every input a spend of a
 * kind allowed at this height, each valid against the tip.
 */
bool CheckPoolZerocoinSpends(const CTxMemPool& pool, const CTransaction& tx, CValidationState& state,
                             std::vector<CBigNum>& vSerials) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const uint256 hash = tx.GetHash();
    int nHeightTx = 0;
    if (FindTransactionInChain(hash, nHeightTx))
        return state.Invalid(LogError("AcceptToMemoryPool : zZELQ spend tx %s already in block %d", hash.GetHex(),
                                      nHeightTx),
                             REJECT_DUPLICATE, "bad-txns-inputs-spent");
    for (const CTxIn& txin : tx.vin) {
        if (!txin.IsZerocoinSpend() && !txin.IsZerocoinPublicSpend())
            return state.Invalid(LogError("%s: AcceptToMemoryPool failed for tx %s, every input must be a zcspend or "
                                          "zcpublicspend",
                                          "AcceptToMemoryPool", hash.GetHex()),
                                 REJECT_INVALID, "bad-txns-invalid-zzelq");
        if (!CheckPublicCoinSpendEnforced(chainActive.Height(), txin.IsZerocoinPublicSpend()))
            return state.Invalid(LogError("%s: AcceptToMemoryPool failed for tx %s", "AcceptToMemoryPool",
                                          hash.GetHex()),
                                 REJECT_INVALID, "bad-txns-invalid-zzelq");
        switch (GetZerocoinChecks().CheckZerocoinSpendInput(tx, txin, state, chainActive.Tip())) {
        case ZerocoinSpendInputCheck::VALID:
            break;
        case ZerocoinSpendInputCheck::UNPARSABLE:
            return false;
        case ZerocoinSpendInputCheck::REFUSED:
            return state.Invalid(LogError("%s: ContextualCheckZerocoinSpend failed for tx %s", "AcceptToMemoryPool",
                                          hash.GetHex()),
                                 REJECT_INVALID, "bad-txns-invalid-zzelq");
        }
        // One pool spend per serial: a second one would be a double spend in the next block.
        CBigNum bnSerial;
        if (!GetZerocoinSpendSerial(tx, txin, state, bnSerial))
            return false;
        uint256 hashSpender;
        if (pool.LookupSerial(bnSerial, hashSpender))
            return state.Invalid(LogError("%s: serial %s is already spent by tx %s in the pool", "AcceptToMemoryPool",
                                          bnSerial.GetHex(), hashSpender.GetHex()),
                                 REJECT_DUPLICATE, "bad-txns-inputs-spent");
        vSerials.push_back(bnSerial);
    }
    return true;
}

/** What a transaction's zerocoin spends redeem: each input's denomination (its sequence,
 *  which the spend checks tie to the spend and, for a public spend, to the minted output). */
CAmount ZerocoinSpendInputValue(const CTransaction& tx)
{
    CAmount nTotal = 0;
    for (const CTxIn& txin : tx.vin)
        if (txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend())
            nTotal += ZerocoinDenominationToAmount(ZerocoinDenominationFromInt(txin.nSequence));
    return nTotal;
}

// The relay-priority rule: a fee below the relay fee needs a priority above the free
// threshold at the next block, unless -relaypriority is off.
bool MeetsRelayPriority(const CCoinsViewCache& view, const CTransaction& tx, CAmount nFees, unsigned int nSize)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (!GetArgBool("-relaypriority", true) || nFees >= minRelayTxFee.GetFee(nSize))
        return true;
    return view.GetPriority(tx, chainActive.Height() + 1) > FREE_TX_PRIORITY;
}

// The fee rules both acceptance paths share: the minimum fee, then (after the caller's
// own rules in between) the free-transaction limiter.
bool CheckMinimumFee(const CTxMemPool& pool, CValidationState& state, const CTransaction& tx, const char* pszFunc,
                     bool fLimitFree, CAmount nFees, unsigned int nSize)
{
    const CAmount txMinFee = GetMinRelayFee(pool, tx, nSize, true);
    if (fLimitFree && !tx.HasZerocoinSpendInputs() && nFees < txMinFee)
        return state.DoS(0, LogError("%s : not enough fees %s, %d < %d", pszFunc, tx.GetHash().ToString(), nFees,
                                     txMinFee),
                         REJECT_INSUFFICIENTFEE, "insufficient fee");
    return true;
}

bool CheckFreeRelayLimit(CFreeRelayLimiter& limiter, CValidationState& state, const CTransaction& tx,
                         const char* pszFunc, bool fLimitFree, CAmount nFees, unsigned int nSize)
{
    if (fLimitFree && nFees < minRelayTxFee.GetFee(nSize) && !tx.HasZerocoinSpendInputs() && !limiter.Admit(nSize))
        return state.DoS(0, LogError("%s : free transaction rejected by rate limiter", pszFunc),
                         REJECT_INSUFFICIENTFEE, "rate limited free transaction");
    return true;
}

} // namespace

CAmount GetAbsurdFeeLimit(unsigned int nSize)
{
    return minRelayTxFee.GetFee(nSize) * ABSURD_FEE_MULTIPLE;
}

std::vector<CBigNum> BlockZerocoinSerials(const CBlock& block)
{
    std::vector<CBigNum> vSerials;
    for (const CTransaction& tx : block.vtx) {
        if (!tx.HasZerocoinSpendInputs())
            continue;
        for (const CTxIn& txin : tx.vin) {
            if (!txin.IsZerocoinSpend() && !txin.IsZerocoinPublicSpend())
                continue;
            CValidationState state;
            CBigNum bnSerial;
            if (GetZerocoinSpendSerial(tx, txin, state, bnSerial))
                vSerials.push_back(bnSerial);
        }
    }
    return vSerials;
}

std::vector<CBigNum> BlockZerocoinMints(const CBlock& block)
{
    std::vector<CBigNum> vMints;
    for (const CTransaction& tx : block.vtx) {
        for (const CTxOut& txout : tx.vout) {
            if (!txout.IsZerocoinMint())
                continue;
            CValidationState state;
            CBigNum bnValue;
            if (GetZerocoinMintValue(txout, state, bnValue))
                vMints.push_back(bnValue);
        }
    }
    return vMints;
}

bool AcceptToMemoryPool(CTxMemPool& pool, CValidationState& state, const CTransaction& tx, bool fLimitFree,
                        bool* pfMissingInputs, bool fRejectInsaneFee, bool ignoreFees)
{
    AssertLockHeld(cs_main);
    if (pfMissingInputs)
        *pfMissingInputs = false;

    const uint256 hash = tx.GetHash();
    const int nHeight = chainActive.Height();
    const bool fZerocoinSpends = tx.HasZerocoinSpendInputs();

    if (GetAdjustedTime() > GetSporkValue(SPORK_16_ZEROCOIN_MAINTENANCE_MODE) &&
        (fZerocoinSpends || tx.HasZerocoinMintOutputs()))
        return state.DoS(10, LogError("AcceptToMemoryPool : Zerocoin transactions are temporarily disabled for "
                                      "maintenance"),
                         REJECT_INVALID, "bad-tx");

    // The height refuses mints before their costly primality tests: the next block could
    // not hold one from the public-spend height on. As the mint rules' own refusal it
    // blames nobody: a node that took the mint before the height relays it in good faith.
    if (tx.HasZerocoinMintOutputs() && nHeight + 1 >= Params().ZerocoinPublicSpendHeight())
        return state.Invalid(LogError("AcceptToMemoryPool : zerocoin mints are disabled at height %d", nHeight + 1),
                             0, "");

    // Loose transactions always get their zerocoin spends verified.
    if (!CheckTransaction(tx, nHeight >= Params().ZerocoinStartHeight(), state, IsBlockInSerialExemptRange(nHeight),
                          true))
        return state.DoS(100, LogError("AcceptToMemoryPool: : CheckTransaction failed"), REJECT_INVALID, "bad-tx");

    if (tx.IsCoinBase())
        return state.DoS(100, LogError("AcceptToMemoryPool: : coinbase as individual tx"), REJECT_INVALID,
                         "coinbase");
    if (tx.IsCoinStake())
        return state.DoS(100, LogError("AcceptToMemoryPool: coinstake as individual tx. txid=%s", hash.GetHex()),
                         REJECT_INVALID, "coinstake");

    if (!CheckFinalTx(tx, STANDARD_LOCKTIME_VERIFY_FLAGS))
        return state.DoS(0, false, REJECT_NONSTANDARD, "non-final");

    std::string reason;
    if (Params().RequireStandard() && !IsStandardTx(tx, reason))
        return state.DoS(0, LogError("AcceptToMemoryPool : nonstandard transaction: %s", reason), REJECT_NONSTANDARD,
                         reason);

    if (pool.Exists(hash)) {
        LogFormatted("%s tx already in mempool\n", "AcceptToMemoryPool");
        return false;
    }

    if (ConflictsWithTxLock(tx))
        return state.DoS(0, LogError("AcceptToMemoryPool : conflicts with existing transaction lock: %s", ""),
                         REJECT_INVALID, "tx-lock-conflict");

    if (!fZerocoinSpends && SpendsPoolOutput(pool, tx))
        return false;

    CCoinsView viewDummy;
    CCoinsViewCache view(&viewDummy);
    CAmount nValueIn = 0;
    std::vector<CBigNum> vSerials;
    std::vector<CBigNum> vMints;
    if (fZerocoinSpends) {
        nValueIn = ZerocoinSpendInputValue(tx);
        if (!CheckPoolZerocoinSpends(pool, tx, state, vSerials))
            return false;
        // The mints of a spend's change: no contextual check here, but one copy per pool.
        for (const CTxOut& txout : tx.vout)
            if (txout.IsZerocoinMint() && !CollectPoolMint(pool, tx, txout, "AcceptToMemoryPool", vMints, state))
                return false;
    } else if (!FetchPoolInputs(pool, tx, "AcceptToMemoryPool", &vMints, viewDummy, view, state, pfMissingInputs,
                                nValueIn)) {
        return false;
    }

    if (Params().RequireStandard() && !AreInputsStandard(tx, view))
        return LogError("AcceptToMemoryPool: : nonstandard transaction input");

    if (!fZerocoinSpends) {
        const unsigned int nSigOps = GetLegacySigOpCount(tx) + GetP2SHSigOpCount(tx, view);
        if (nSigOps > MAX_TX_SIGOPS)
            return state.DoS(0, LogError("AcceptToMemoryPool : too many sigops %s, %d > %d", hash.ToString(), nSigOps,
                                         MAX_TX_SIGOPS),
                             REJECT_NONSTANDARD, "bad-txns-too-many-sigops");
    }

    const CAmount nFees = nValueIn - tx.GetValueOut();
    const double dPriority = fZerocoinSpends ? 0.0 : view.GetPriority(tx, nHeight);
    const CTxMemPoolEntry entry(tx, nFees, GetTimeOrMock(), dPriority, static_cast<unsigned int>(nHeight));
    const unsigned int nSize = static_cast<unsigned int>(entry.GetTxSize());

    if (IsMixingBroadcastTx(hash)) {
        // Broadcast by a masternode for the mixing pool: relayed whatever its fee.
        pool.PrioritiseTransaction(hash, hash.ToString(), MIXING_PRIORITY_DELTA, MIXING_FEE_DELTA);
    } else if (!ignoreFees) {
        if (!CheckMinimumFee(pool, state, tx, "AcceptToMemoryPool", fLimitFree, nFees, nSize))
            return false;
        if (tx.HasZerocoinMintOutputs()) {
            if (nFees < Params().ZerocoinMintFee() * tx.CountZerocoinMintOutputs())
                return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "insufficient fee for zerocoinmint");
        } else if (!fZerocoinSpends && !MeetsRelayPriority(view, tx, nFees, nSize)) {
            return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "insufficient priority");
        }
        if (!CheckFreeRelayLimit(GetPoolFreeRelayLimiter(), state, tx, "AcceptToMemoryPool", fLimitFree, nFees,
                                 nSize))
            return false;
    }

    if (fRejectInsaneFee && nFees > GetAbsurdFeeLimit(nSize)) {
        LogError("AcceptToMemoryPool: : insane fees %s, %d > %d", hash.ToString(), nFees, GetAbsurdFeeLimit(nSize));
        return state.Decline(ABSURD_FEE_REASON);
    }

    if (!CheckInputs(tx, state, view, true, PoolScriptFlags(STANDARD_SCRIPT_VERIFY_FLAGS), true))
        return LogError("AcceptToMemoryPool: : ConnectInputs failed %s", hash.ToString());

    // Passing the standard flags implies passing the mandatory ones; a failure here is a
    // bug in the flag sets, and the transaction must not be taken then.
    if (!CheckInputs(tx, state, view, true, PoolScriptFlags(MANDATORY_SCRIPT_VERIFY_FLAGS), true))
        return LogError("AcceptToMemoryPool: : BUG! PLEASE REPORT THIS! ConnectInputs failed against MANDATORY but "
                        "not STANDARD flags %s",
                        hash.ToString());

    pool.AddUnchecked(hash, entry, vSerials, vMints);
    SyncWithWallets(tx, nullptr);
    if (fZerocoinSpends)
        mapZerocoinspends[hash] = GetAdjustedTime();
    return true;
}

bool AcceptableInputs(CTxMemPool& pool, CValidationState& state, const CTransaction& tx, bool fLimitFree,
                      bool* pfMissingInputs, bool fRejectInsaneFee, bool fIsMixingBroadcast)
{
    AssertLockHeld(cs_main);
    if (pfMissingInputs)
        *pfMissingInputs = false;

    const uint256 hash = tx.GetHash();
    const int nHeight = chainActive.Height();

    if (!CheckTransaction(tx, nHeight >= Params().ZerocoinStartHeight(), state, false, true))
        return LogError("AcceptableInputs: : CheckTransaction failed");

    if (tx.IsCoinBase())
        return state.DoS(100, LogError("AcceptableInputs: : coinbase as individual tx"), REJECT_INVALID, "coinbase");

    if (pool.Exists(hash))
        return false;

    if (ConflictsWithTxLock(tx))
        return state.DoS(0, LogError("AcceptableInputs : conflicts with existing transaction lock: %s", ""),
                         REJECT_INVALID, "tx-lock-conflict");

    if (!tx.HasZerocoinSpendInputs() && SpendsPoolOutput(pool, tx))
        return false;

    CCoinsView viewDummy;
    CCoinsViewCache view(&viewDummy);
    CAmount nValueIn = 0;
    if (!FetchPoolInputs(pool, tx, "AcceptableInputs", nullptr, viewDummy, view, state, pfMissingInputs, nValueIn))
        return false;

    const unsigned int nSigOps = GetLegacySigOpCount(tx) + GetP2SHSigOpCount(tx, view);
    if (nSigOps > MAX_TX_SIGOPS)
        return state.DoS(0, LogError("AcceptableInputs : too many sigops %s, %d > %d", hash.ToString(), nSigOps,
                                     MAX_TX_SIGOPS),
                         REJECT_NONSTANDARD, "bad-txns-too-many-sigops");

    const CAmount nFees = nValueIn - tx.GetValueOut();
    const double dPriority = view.GetPriority(tx, nHeight);
    const CTxMemPoolEntry entry(tx, nFees, GetTimeOrMock(), dPriority, static_cast<unsigned int>(nHeight));
    const unsigned int nSize = static_cast<unsigned int>(entry.GetTxSize());

    if (fIsMixingBroadcast) {
        pool.PrioritiseTransaction(hash, hash.ToString(), MIXING_PRIORITY_DELTA, MIXING_FEE_DELTA);
    } else {
        if (!CheckMinimumFee(pool, state, tx, "AcceptableInputs", fLimitFree, nFees, nSize))
            return false;
        if (!MeetsRelayPriority(view, tx, nFees, nSize))
            return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "insufficient priority");
        if (!CheckFreeRelayLimit(GetInputsFreeRelayLimiter(), state, tx, "AcceptableInputs", fLimitFree, nFees, nSize))
            return false;
    }

    if (fRejectInsaneFee && nFees > GetAbsurdFeeLimit(nSize)) {
        LogError("AcceptableInputs: : insane fees %s, %d > %d", hash.ToString(), nFees, GetAbsurdFeeLimit(nSize));
        return state.Decline(ABSURD_FEE_REASON);
    }

    // Scripts are not verified here, so the flags only keep the call's shape.
    if (!CheckInputs(tx, state, view, false, PoolScriptFlags(STANDARD_SCRIPT_VERIFY_FLAGS), true))
        return LogError("AcceptableInputs: : ConnectInputs failed %s", hash.ToString());
    return true;
}

CAmount GetMinRelayFee(const CTransaction& tx, unsigned int nBytes, bool fAllowFree)
{
    return GetMinRelayFee(mempool, tx, nBytes, fAllowFree);
}

CAmount GetMinRelayFee(const CTxMemPool& pool, const CTransaction& tx, unsigned int nBytes, bool fAllowFree)
{
    double dPriorityDelta = 0;
    CAmount nFeeDelta = 0;
    pool.ApplyDeltas(tx.GetHash(), dPriorityDelta, nFeeDelta);
    if (dPriorityDelta > 0 || nFeeDelta > 0)
        return 0;

    CAmount nMinFee = minRelayTxFee.GetFee(nBytes);
    if (fAllowFree && nBytes < FREE_TX_MAX_SIZE)
        nMinFee = 0;
    if (!MoneyRange(nMinFee))
        nMinFee = Params().MaxMoneyOut();
    return nMinFee;
}

int GetInputAge(const CTxIn& txin)
{
    AssertLockHeld(cs_main);
    CCoinsView viewDummy;
    CCoinsViewCache view(&viewDummy);
    const CCoins* coins = nullptr;
    {
        LOCK(mempool.cs);
        CCoinsViewMemPool viewMempool(pcoinsTip, mempool);
        view.SetBackend(viewMempool);
        coins = view.AccessCoins(txin.prevout.hash);
        view.SetBackend(viewDummy);
    }
    if (coins == nullptr)
        return -1;
    return (chainActive.Height() + 1) - coins->nHeight;
}
