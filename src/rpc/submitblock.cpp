/*
 * Takes a hex-encoded block, hands it to ProcessNewBlock and turns the outcome into a BIP 22
 * result. Acceptance alone does not settle the answer, so a catcher listens to the BlockChecked
 * signal during the call for the verdict on this hash. SubmitBlockResult then weighs that verdict,
 * the acceptance and what the block index knew beforehand. The catcher must be connected before
 * ProcessNewBlock runs and read before its scope ends.
 */
#include "rpc/submitblock.h"

#include "blockaccept.h"
#include "chain.h"
#include "chainstate.h"
#include "core_io.h"
#include "primitives/block.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"

#include <boost/bind/bind.hpp>

#include <stdexcept>

// Null means success. An error state is thrown as an RPC error rather than returned as a result,
// while an invalid block gives its reject reason, or "rejected" when that is empty.
UniValue ValidationStateToBIP22Result(const CValidationState& state)
{
    if (state.IsValid())
        return NullUniValue;
    if (state.IsError())
        throw JSONRPCError(RPC_TRANSACTION_ERROR, state.GetRejectReason());
    if (state.IsInvalid()) {
        const std::string& strRejectReason = state.GetRejectReason();
        if (strRejectReason.empty())
            return "rejected";
        return strRejectReason;
    }
    return "valid?";
}

void submitblock_StateCatcher::BlockChecked(const CBlock& block, const CValidationState& stateIn)
{
    // Verdicts on other blocks are ignored; a later verdict on the awaited hash replaces the
    // earlier one.
    if (block.GetHash() != hashAwaited)
        return;
    LOCK(cs);
    fFound = true;
    stateCaught = stateIn;
}

bool submitblock_StateCatcher::GetCaught(CValidationState& stateOut) const
{
    LOCK(cs);
    // With nothing caught, stateOut stays as the caller passed it, so the return value must be
    // looked at first.
    if (fFound)
        stateOut = stateCaught;
    return fFound;
}

namespace {

typedef decltype(CMainSignals::BlockChecked) BlockCheckedSignal;

boost::signals2::connection ConnectCatcher(const std::shared_ptr<submitblock_StateCatcher>& catcher)
{
    using boost::placeholders::_1;
    using boost::placeholders::_2;
    // The slot binds a raw pointer and tracks the owner separately: signals2 keeps the catcher
    // alive while the slot runs and drops the slot once the catcher is gone. Binding the
    // shared_ptr itself would keep the catcher alive for as long as it stays connected.
    BlockCheckedSignal::slot_type slot(&submitblock_StateCatcher::BlockChecked, catcher.get(), _1, _2);
    return GetMainSignals().BlockChecked.connect(slot.track_foreign(catcher));
}

} // namespace

// ConnectCatcher needs the finished catcher, so the class must declare catcher ahead of
// connection: members are built in declaration order.
CScopedStateCatcher::CScopedStateCatcher(const uint256& hashAwaited)
    : catcher(std::make_shared<submitblock_StateCatcher>(hashAwaited)), connection(ConnectCatcher(catcher))
{
}

UniValue SubmitBlockResult(bool fAlreadyKnown, bool fAccepted, const CValidationState& state, bool fCaught,
                           const CValidationState& stateCaught)
{
    // A refusal is never a success, whatever the state says.
    if (!fAccepted)
        return state.IsValid() ? UniValue("rejected") : ValidationStateToBIP22Result(state);
    // The caught verdict outranks acceptance: an accepted block whose verdict is invalid yields
    // its reject reason, even if it was already known.
    if (fCaught && !stateCaught.IsValid())
        return ValidationStateToBIP22Result(stateCaught);
    // A caught verdict is valid from here on. An accepted block whose header was known gives
    // "duplicate" with a verdict and "duplicate-inconclusive" without; a new one gives null or
    // "inconclusive".
    if (fAlreadyKnown)
        return fCaught ? "duplicate" : "duplicate-inconclusive";
    if (fCaught)
        return NullUniValue;
    return "inconclusive";
}

UniValue submitblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "submitblock \"hexdata\" ( \"jsonparametersobject\" )\n"
            "\nAttempts to submit new block to network.\n"
            "The 'jsonparametersobject' parameter is currently ignored.\n"
            "The result texts are those of BIP 22.\n"
            "\nArguments\n"
            "1. \"hexdata\"    (string, required) the hex-encoded block data to submit\n"
            "2. \"jsonparametersobject\"     (string, optional) object of optional parameters\n"
            "    {\n"
            "      \"workid\" : \"id\"    (string, optional) if the server provided a workid, it MUST be included "
            "with submissions\n"
            "    }\n"
            "\nResult:\n"
            "\nExamples:\n" +
            HelpExampleCli("submitblock", "\"mydata\"") + HelpExampleRpc("submitblock", "\"mydata\""));

    CBlock block;
    if (!DecodeHexBlk(block, params[0].get_str()))
        throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "Block decode failed");
    if (block.vtx.empty() || !block.vtx[0].IsCoinBase())
        throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "Block does not start with a coinbase");

    const uint256 hash = block.GetHash();
    bool fAlreadyKnown = false;
    {
        // Held for the index lookup only; this scope releases it before ProcessNewBlock is called.
        LOCK(cs_main);
        RequireChainTip();
        const CBlockIndex* pindex = LookupBlockIndex(hash);
        if (pindex != nullptr) {
            if (pindex->nStatus & BLOCK_FAILED_MASK)
                return "duplicate-invalid";
            if (pindex->IsValid(BLOCK_VALID_SCRIPTS))
                return "duplicate";
            // Only the header, or the data without a connection, is known: submission goes on.
            fAlreadyKnown = true;
        }
    }

    CValidationState state;
    CValidationState stateCaught;
    bool fAccepted;
    bool fCaught;
    {
        CScopedStateCatcher catcher(hash);
        fAccepted = ProcessNewBlock(state, nullptr, &block);
        fCaught = catcher.GetCaught(stateCaught);
    }
    return SubmitBlockResult(fAlreadyKnown, fAccepted, state, fCaught, stateCaught);
}
