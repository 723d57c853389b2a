#ifndef ZELQUENT_INPUTCHECKS_H
#define ZELQUENT_INPUTCHECKS_H

// A transaction against a coins view: whether its inputs exist, are mature and pay for
// its outputs, whether its scripts verify (at once or as deferred checks for the
// script-check queue), and applying it to the view.

#include <vector>

#include "chainlocks.h"
#include "script/interpreter.h"
#include "scriptcheck.h"

class CCoinsViewCache;
class CTransaction;
class CTxUndo;
class CValidationState;

/** Always enforced: a script failing these is invalid and its sender misbehaved. */
static const unsigned int MANDATORY_SCRIPT_VERIFY_FLAGS = SCRIPT_FLAG_P2SH;
/** What the memory pool verifies; the extra rules are policy. */
static const unsigned int STANDARD_SCRIPT_VERIFY_FLAGS =
    MANDATORY_SCRIPT_VERIFY_FLAGS | SCRIPT_FLAG_STRICT_ENCODING | SCRIPT_FLAG_STRICT_DER | SCRIPT_FLAG_NULL_DUMMY |
    SCRIPT_FLAG_MINIMAL_DATA | SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS;
/** A script failing only these is refused by policy, not as invalid. */
static const unsigned int STANDARD_NOT_MANDATORY_VERIFY_FLAGS =
    STANDARD_SCRIPT_VERIFY_FLAGS & ~MANDATORY_SCRIPT_VERIFY_FLAGS;

/**
 * Checks tx's inputs against inputs, whose best block is the block tx will be connected
 * on top of: every input available, coinbase and coinstake outputs mature at that height,
 * amounts in range and, unless tx is a coinstake, covering the outputs. Only when all of
 * that holds and fScriptChecks is set are the scripts verified: at once, or, with
 * pvChecks, by appending one check per input for the caller to run. A script failure
 * under flags with policy bits is retried without them, to tell a policy refusal (code
 * 0x40, no score) from an invalid script (score 100).
 *
 * A coinbase or a zerocoin spend passes at once: neither spends plain coins.
 */
bool CheckInputs(const CTransaction& tx, CValidationState& state, const CCoinsViewCache& inputs, bool fScriptChecks,
                 unsigned int flags, bool cacheStore, std::vector<CScriptCheck>* pvChecks = nullptr)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Spends tx's inputs in inputs (recording what restores them in txundo, one entry per
 * input) and adds its outputs as coins at nHeight. The inputs must have been checked:
 * a spend that fails stops the process.
 */
void UpdateCoins(const CTransaction& tx, CCoinsViewCache& inputs, CTxUndo& txundo, int nHeight);

#endif // ZELQUENT_INPUTCHECKS_H
