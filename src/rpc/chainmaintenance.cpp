/*
 * Checks the stored chain on request and lets an operator change the validity of single blocks.
 * The check runs under cs_main from start to end, so the chain state cannot change beneath it.
 * invalidateblock and reconsiderblock share ChangeBlockValidity and differ only in the function
 * they pass to it: the change is made under the lock, then activation chooses the best chain again
 * with the lock released. Failures leave as JSON-RPC errors.
 */
#include "rpc/chainmaintenance.h"

#include "blocktree.h"
#include "chain.h"
#include "chainactivation.h"
#include "chainlocks.h"
#include "coins.h"
#include "reorg.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "util.h"
#include "validationstate.h"
#include "verifydb.h"

#include <stdexcept>

namespace {

/**
 * Runs the change on the entry of the hash under cs_main, then, while the state stays
 * valid, best-chain activation without it; -20 with the reason when either fails.
 */
template <typename Change>
void ChangeBlockValidity(const UniValue& param, Change fnChange)
{
    // The hash is parsed before the lock is taken, so a parameter that is not a string throws
    // without touching cs_main.
    uint256 hash;
    hash.SetHex(param.get_str());
    CValidationState state;
    {
        // The inner block exists to end the lock before ActivateBestChain is called below. The
        // index pointer is used only inside it.
        LOCK(cs_main);
        // Called only for its exception: without a tip the command ends with the warm-up error,
        // and the returned pointer is not needed.
        RequireChainTip();
        // RequireBlockIndex is evaluated before fnChange is entered, so an unknown hash ends in -5
        // with nothing changed.
        fnChange(state, RequireBlockIndex(hash));
    }
    // The same state object carries the outcome of both steps. If the change failed, activation is
    // skipped and its reject reason reaches the client unaltered.
    if (state.IsValid())
        ActivateBestChain(state);
    // Reached after either step, so this one test reports a failed change as well as a failed
    // activation. In the second case the change to the block has already been made.
    if (!state.IsValid())
        throw JSONRPCError(RPC_DATABASE_ERROR, state.GetRejectReason());
}

} // namespace

UniValue verifychain(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "verifychain ( numblocks )\n"
            "\nVerifies blockchain database.\n"
            "\nArguments:\n"
            "1. numblocks    (numeric, optional, default=288, 0=all) The number of blocks to check.\n"
            "\nResult:\n"
            "true|false       (boolean) Verified or not\n"
            "\nExamples:\n" +
            HelpExampleCli("verifychain", "") + HelpExampleRpc("verifychain", ""));

    // Level 4 is the only one the daemon supports.
    const int nCheckLevel = 4;
    // The depth comes from the argument if there is one, then from -checkblocks, then from the
    // default 288. An explicit 0 is passed on as 0 and does not fall back to the default.
    int nCheckDepth = static_cast<int>(GetArgInt64("-checkblocks", 288));
    if (params.size() > 0)
        nCheckDepth = params[0].get_int();

    // Held until the function returns, because the verification works directly on the live coins
    // cache fetched on the next line.
    LOCK(cs_main);
    CCoinsViewCache& coinsTip = RequireCoinsTip();
    // Declared outside the inner block so that the result outlives the scope object, which lowers
    // the flag before the shutdown test below.
    bool fVerified;
    {
        // Cleared again on every way out, an exception included; a flag that start-up
        // raised stays raised.
        CVerifyingBlocksScope verifying;
        CVerifyDB verify;
        fVerified = verify.VerifyDB(&coinsTip, nCheckLevel, nCheckDepth);
    }
    // The verification counts a walk stopped for a shutdown as consistent; it proved nothing.
    ThrowIfShuttingDown();
    return fVerified;
}

// Marks the block first and only then activates a chain, so that the new choice takes the mark
// into account.
UniValue invalidateblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "invalidateblock \"hash\"\n"
            "\nPermanently marks a block as invalid, as if it violated a consensus rule.\n"
            "\nArguments:\n"
            "1. hash   (string, required) the hash of the block to mark as invalid\n"
            "\nResult:\n"
            "\nExamples:\n" +
            HelpExampleCli("invalidateblock", "\"blockhash\"") + HelpExampleRpc("invalidateblock", "\"blockhash\""));

    // Clang's thread-safety analysis treats a lambda as a function of its own, so the annotation
    // has to state that ChangeBlockValidity holds cs_main when it makes this call.
    ChangeBlockValidity(params[0], [](CValidationState& state, CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        InvalidateBlock(state, pindex);
    });
    // Success is a JSON null; every failure has already left as an exception.
    return NullUniValue;
}

// The counterpart of invalidateblock, with the same order of steps: the marks are cleared under
// cs_main, then activation may move to the chain that has become eligible again.
UniValue reconsiderblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "reconsiderblock \"hash\"\n"
            "\nRemoves invalidity status of a block and its descendants, reconsider them for activation.\n"
            "This can be used to undo the effects of invalidateblock.\n"
            "\nArguments:\n"
            "1. hash   (string, required) the hash of the block to reconsider\n"
            "\nResult:\n"
            "\nExamples:\n" +
            HelpExampleCli("reconsiderblock", "\"blockhash\"") + HelpExampleRpc("reconsiderblock", "\"blockhash\""));

    ChangeBlockValidity(params[0], [](CValidationState& state, CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        ReconsiderBlock(state, pindex);
    });
    return NullUniValue;
}
