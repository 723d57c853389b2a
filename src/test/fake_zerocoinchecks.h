/*
 * Two switches, one for mints and one for spends, decide the verdict of the checks, whatever
 * transaction is passed in. A test sets them on a live object, runs the code that asks for checks,
 * then reads the recorded fields.
 */
#ifndef ZELQUENT_TEST_FAKE_ZEROCOINCHECKS_H
#define ZELQUENT_TEST_FAKE_ZEROCOINCHECKS_H

#include "hash.h"
#include "primitives/transaction.h"
#include "validationstate.h"
#include "zerocoin/bignum.h"
#include "zzelq/zerocoinchecks.h"

// Zerocoin checks that accept or refuse as told and record how they were asked.
// Installed for its lifetime.
class FakeZerocoinChecks : public CZerocoinChecks
{
public:
    bool fAcceptMints = true;
    bool fAcceptSpends = true;
    // Counts CheckZerocoinSpend calls only; the per-input check leaves it alone.
    int nSpendChecks = 0;
    // Both flags keep the latest call's arguments and are also false before any call, so read them
    // together with nSpendChecks.
    bool fLastVerifySpends = false;
    bool fLastSerialExempt = false;

    FakeZerocoinChecks() { SetZerocoinChecks(this); }
    // Passes null, not the checks installed earlier, so two instances should not overlap.
    ~FakeZerocoinChecks() override { SetZerocoinChecks(nullptr); }

    bool CheckZerocoinMint(const CTransaction&, const CTxOut&, CValidationState& state) override
    {
        // Acceptance short-circuits and leaves state untouched; a refusal scores 100 and returns
        // the false given to DoS.
        return fAcceptMints || state.DoS(100, false);
    }
    bool CheckZerocoinSpend(const CTransaction&, bool fVerifySpends, CValidationState& state,
                            bool fSerialExempt) override
    {
        // Recorded before the verdict, so refused calls count too.
        nSpendChecks++;
        fLastVerifySpends = fVerifySpends;
        fLastSerialExempt = fSerialExempt;
        return fAcceptSpends || state.DoS(100, false);
    }
    bool CheckPublicCoinSpendEnforced(int, bool) override { return fAcceptSpends; }
    ZerocoinSpendInputCheck CheckZerocoinSpendInput(const CTransaction&, const CTxIn&, CValidationState&,
                                                    const CBlockIndex*) override
    {
        // Unlike CheckZerocoinSpend, a refusal here leaves the validation state unmarked.
        return fAcceptSpends ? ZerocoinSpendInputCheck::VALID : ZerocoinSpendInputCheck::REFUSED;
    }
    ZerocoinMintOutputCheck CheckZerocoinMintOutput(const CTransaction&, const CTxOut&, CValidationState&,
                                                    const CBlockIndex*) override
    {
        return fAcceptMints ? ZerocoinMintOutputCheck::VALID : ZerocoinMintOutputCheck::REFUSED;
    }
    bool GetZerocoinSpendSerial(const CTransaction&, const CTxIn& txin, CValidationState&, CBigNum& bnSerial) override
    {
        // Inputs with equal signature scripts spend the same serial.
        bnSerial = CBigNum(Hash(txin.scriptSig.begin(), txin.scriptSig.end()));
        // Succeeds even while fAcceptSpends is false.
        return true;
    }
};

#endif // ZELQUENT_TEST_FAKE_ZEROCOINCHECKS_H
