/*
 * Holds the slot for the zerocoin transaction checks and the default that refuses them all until
 * others are installed. The free functions forward to the object found in the slot at the time of
 * the call, so callers need not know which one answers. The default reports through the same
 * state, result codes and return values as the installed checks, which lets callers treat its
 * refusals like any other.
 */
#include "zzelq/zerocoinchecks.h"

#include "logging.h"
#include "seam.h"
#include "validationstate.h"

namespace {

// Refuses everything: without the zerocoin chain state no mint or spend can be judged.
class CZerocoinChecksUnavailable : public CZerocoinChecks
{
public:
    bool CheckZerocoinMint(const CTransaction&, const CTxOut&, CValidationState& state) override
    {
        // The second argument is evaluated first, so the line is logged before the state is marked
        // with score 100.
        return state.DoSUntold(100, LogError("CheckZerocoinMint() : zerocoin chain state is not available"),
                               "zerocoin chain state is not available");
    }
    bool CheckZerocoinSpend(const CTransaction&, bool, CValidationState& state, bool) override
    {
        return state.DoSUntold(100, LogError("CheckZerocoinSpend() : zerocoin chain state is not available"),
                               "zerocoin chain state is not available");
    }
    bool CheckPublicCoinSpendEnforced(int, bool) override
    {
        // There is no state to mark in this check, so the log line and the false answer are all
        // the caller gets.
        return LogError("CheckPublicCoinSpendEnforced() : zerocoin chain state is not available");
    }
    ZerocoinSpendInputCheck CheckZerocoinSpendInput(const CTransaction&, const CTxIn&, CValidationState& state,
                                                    const CBlockIndex*) override
    {
        LogError("CheckZerocoinSpendInput() : zerocoin chain state is not available");
        // An enum has to be returned, so the state is marked in a statement of its own. The reason
        // matches the one the installed checks give for an unreadable spend, but no score of 100
        // is passed with it.
        state.Invalid(false, REJECT_INVALID, "bad-txns-invalid-zzelq");
        return ZerocoinSpendInputCheck::UNPARSABLE;
    }
    ZerocoinMintOutputCheck CheckZerocoinMintOutput(const CTransaction&, const CTxOut&, CValidationState& state,
                                                    const CBlockIndex*) override
    {
        state.DoSUntold(100, LogError("CheckZerocoinMintOutput() : zerocoin chain state is not available"),
                        "zerocoin chain state is not available");
        // The code for an output that does not parse, so the caller stops before any contextual
        // result is expected.
        return ZerocoinMintOutputCheck::NOT_A_COIN;
    }
    bool GetZerocoinSpendSerial(const CTransaction&, const CTxIn&, CValidationState& state, CBigNum&) override
    {
        LogError("GetZerocoinSpendSerial() : zerocoin chain state is not available");
        // The serial is left unwritten; as in the check of a spend input, the mark carries the
        // reason but no score.
        return state.Invalid(false, REJECT_INVALID, "bad-txns-invalid-zzelq");
    }
};

CZerocoinChecksUnavailable zerocoinChecksUnavailable;
// Constructed after the default it refers to, as the order of definition in this file ensures.
CSeamSlot<CZerocoinChecks> zerocoinChecksSlot(zerocoinChecksUnavailable);

} // namespace

CZerocoinChecks& GetZerocoinChecks() { return zerocoinChecksSlot.Get(); }
// The slot keeps the bare pointer, so pChecks must stay alive while installed; null brings the
// refusing default back.
void SetZerocoinChecks(CZerocoinChecks* pChecks) { zerocoinChecksSlot.Set(pChecks); }

bool CheckZerocoinMint(const CTransaction& tx, const CTxOut& txout, CValidationState& state)
{
    return GetZerocoinChecks().CheckZerocoinMint(tx, txout, state);
}

bool CheckZerocoinSpend(const CTransaction& tx, bool fVerifySpends, CValidationState& state, bool fSerialExempt)
{
    return GetZerocoinChecks().CheckZerocoinSpend(tx, fVerifySpends, state, fSerialExempt);
}

bool CheckPublicCoinSpendEnforced(int nHeight, bool fPublicSpend)
{
    return GetZerocoinChecks().CheckPublicCoinSpendEnforced(nHeight, fPublicSpend);
}

bool GetZerocoinSpendSerial(const CTransaction& tx, const CTxIn& txin, CValidationState& state, CBigNum& bnSerial)
{
    return GetZerocoinChecks().GetZerocoinSpendSerial(tx, txin, state, bnSerial);
}
