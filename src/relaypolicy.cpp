/*
 * Screens a transaction in two separate passes that stop at the first failure. IsStandardTx judges
 * the transaction on its own, with IsDust for output values, and names the failed check in reason.
 * AreInputsStandard compares signature scripts with the outputs they spend, looked up in the coins
 * view, and gives only a yes or no.
 */
#include "relaypolicy.h"

#include <vector>

#include "chainstate.h"
#include "coins.h"
#include "primitives/transaction.h"
#include "script/interpreter.h"
#include "script/standard.h"
#include "serialize.h"
#include "txchecks.h"

bool IsDust(const CTxOut& txout, const CFeeRate& relayFee)
{
    // A 34-byte output counts as 34 + 148 = 182 bytes; if GetFee(182) returns 182, a value of 545
    // is dust and 546 is not.
    const size_t nSize = ::GetSerializeSize(txout, SER_TYPE_DISK, 0) + DUST_SPEND_INPUT_SIZE;
    return txout.nValue < DUST_FEE_MULTIPLE * relayFee.GetFee(nSize);
}

bool IsStandardTx(const CTransaction& tx, std::string& reason)
{
    AssertLockHeld(cs_main);
    if (tx.nVersion != CTransaction::CURRENT_VERSION) {
        reason = "version";
        return false;
    }
    // Judged for the next block, the earliest that could hold the transaction: with the tip at 500
    // the height passed is 501.
    if (!IsFinalTx(tx, chainActive.Height() + 1)) {
        reason = "non-final";
        return false;
    }

    const bool fZerocoin = tx.HasZerocoinSpendInputs() || tx.HasZerocoinMintOutputs();
    const uint64_t nSize = ::GetSerializeSize(tx, SER_TYPE_NETWORK, CTransaction::CURRENT_VERSION);
    // The limit itself is already too large: without zerocoin parts 99999 bytes pass and 100000
    // fail.
    if (nSize >= (fZerocoin ? MAX_STANDARD_ZEROCOIN_TX_SIZE : MAX_STANDARD_TX_SIZE)) {
        reason = "tx-size";
        return false;
    }

    for (const CTxIn& txin : tx.vin) {
        // A zerocoin input skips both script checks, but the other inputs of the same transaction
        // still face them.
        if (txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend())
            continue;
        if (txin.scriptSig.size() > MAX_STANDARD_SCRIPTSIG_SIZE) {
            reason = "scriptsig-size";
            return false;
        }
        // A script of pushes alone leaves on the stack just what it pushes, which is what
        // AreInputsStandard counts.
        if (!txin.scriptSig.IsPushOnly()) {
            reason = "scriptsig-not-pushonly";
            return false;
        }
    }

    unsigned int nDataOut = 0;
    for (const CTxOut& txout : tx.vout) {
        TxnOutType whichType;
        if (!::IsStandard(txout.scriptPubKey, whichType)) {
            reason = "scriptpubkey";
            return false;
        }
        // Null-data outputs skip the dust check, so they may carry no value. Their number is
        // judged only after the loop, so a bad script or dust in any output is reported before
        // "multi-op-return".
        if (whichType == TX_NULL_DATA) {
            nDataOut++;
            continue;
        }
        if (whichType == TX_MULTISIG && !fIsBareMultisigStd) {
            reason = "bare-multisig";
            return false;
        }
        if (IsDust(txout, minRelayTxFee)) {
            reason = "dust";
            return false;
        }
    }
    if (nDataOut > 1) {
        reason = "multi-op-return";
        return false;
    }
    return true;
}

bool AreInputsStandard(const CTransaction& tx, const CCoinsViewCache& mapInputs)
{
    // A coinbase spends no earlier output, so there is no script to look up. The zerocoin test
    // exempts the whole transaction, its ordinary inputs included.
    if (tx.IsCoinBase() || tx.HasZerocoinSpendInputs())
        return true;

    for (const CTxIn& txin : tx.vin) {
        const CScript& prevScript = mapInputs.GetOutputFor(txin).scriptPubKey;
        std::vector<std::vector<unsigned char>> vSolutions;
        TxnOutType whichType;
        if (!Solver(prevScript, whichType, vSolutions))
            return false;
        int nArgsExpected = CountExpectedSigArgs(whichType, vSolutions);
        // Refused while the count is still signed: cast to size_t for the comparison below, -1
        // would become a huge number.
        if (nArgsExpected < 0)
            return false;

        // The signature script alone, with a checker whose checks all fail: only what it
        // pushes matters here.
        std::vector<std::vector<unsigned char>> stack;
        if (!EvaluateScript(stack, txin.scriptSig, SCRIPT_FLAG_NONE, BaseSignatureChecker(), nullptr))
            return false;

        if (whichType == TX_SCRIPTHASH) {
            if (stack.empty())
                return false;
            // The last item pushed is the serialized redeem script. It is one of the items the
            // outer template expects, and the redeem script's own arguments are added to that: 1
            // expected outside and 3 inside require a stack of 4.
            const CScript subscript(stack.back().begin(), stack.back().end());
            std::vector<std::vector<unsigned char>> vSolutions2;
            TxnOutType whichType2;
            if (Solver(subscript, whichType2, vSolutions2)) {
                const int nArgsRedeem = CountExpectedSigArgs(whichType2, vSolutions2);
                if (nArgsRedeem < 0)
                    return false;
                nArgsExpected += nArgsRedeem;
            } else {
                // Any redeem script is allowed within a signature-operation budget; the
                // stack is not counted then.
                return subscript.GetSigOpCount(true) <= MAX_P2SH_SIGOPS;
            }
        }

        if (stack.size() != static_cast<size_t>(nArgsExpected))
            return false;
    }
    return true;
}
