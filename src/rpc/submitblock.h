#ifndef ZELQUENT_RPC_SUBMITBLOCK_H
#define ZELQUENT_RPC_SUBMITBLOCK_H

#include "chainlocks.h"
#include "sync.h"
#include "uint256.h"
#include "validationinterface.h"
#include "validationstate.h"

#include <univalue.h>

#include <boost/signals2/connection.hpp>

#include <memory>

class CBlock;

/**
 * Block submission: submitblock hands a block to block processing and answers in the
 * BIP 22 form (null when the block was accepted and its connection checked out,
 * otherwise a reason text).
 */

/**
 * Null for a valid state, the reject reason ("rejected" when empty) for an invalid one;
 * an error state throws -25 with its reason. Any other mode gives "valid?".
 */
UniValue ValidationStateToBIP22Result(const CValidationState& state);

/**
 * Hears the check of one block: the validation signal may report it on any thread, and
 * submitblock reads what was caught on its own, so the two fields are guarded.
 */
class submitblock_StateCatcher : public CValidationInterface
{
public:
    const uint256 hashAwaited;

    explicit submitblock_StateCatcher(const uint256& hashIn) : hashAwaited(hashIn) {}

    /** Records the state of a check of the awaited block; other blocks are ignored. */
    void BlockChecked(const CBlock& block, const CValidationState& stateIn) override;

    /** Whether a check was heard; its state into stateOut when one was. */
    bool GetCaught(CValidationState& stateOut) const;

private:
    // Taken under cs_main by the block check (doc/lockorder.md).
    mutable CMutex cs ACQUIRED_AFTER(cs_main);
    bool fFound GUARDED_BY(cs) = false;
    CValidationState stateCaught GUARDED_BY(cs);
};

/**
 * A catcher listening while this object lives: connected to the block-checked signal at
 * construction and disconnected at destruction, so every way out of a submission ends
 * the listening. The catcher is tracked by the signal: a check being reported on another
 * thread at that moment keeps it alive until the report is done. Only BlockChecked is
 * connected, the one notification the catcher handles.
 */
class CScopedStateCatcher
{
public:
    explicit CScopedStateCatcher(const uint256& hashAwaited);
    CScopedStateCatcher(const CScopedStateCatcher&) = delete;
    CScopedStateCatcher& operator=(const CScopedStateCatcher&) = delete;

    bool GetCaught(CValidationState& stateOut) const { return catcher->GetCaught(stateOut); }

private:
    const std::shared_ptr<submitblock_StateCatcher> catcher;
    const boost::signals2::scoped_connection connection;
};

/**
 * The answer to a submission: fAlreadyKnown, the block had an index entry that neither
 * failed nor was connected; fAccepted, what ProcessNewBlock returned with its state;
 * fCaught, whether the block's check was heard, with stateCaught. A refused block always
 * answers with a reason ("rejected" when the state holds none), and so does a check that
 * failed, also for a block known before.
 */
UniValue SubmitBlockResult(bool fAlreadyKnown, bool fAccepted, const CValidationState& state, bool fCaught,
                           const CValidationState& stateCaught);

UniValue submitblock(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_SUBMITBLOCK_H
