#ifndef ZELQUENT_SCRIPTCHECK_H
#define ZELQUENT_SCRIPTCHECK_H

// One input's script verification as a job for the parallel script-check queue, the
// process-wide queue, and the body of its worker threads.

#include "checkqueue.h"
#include "script/script.h"
#include "script/script_error.h"

class CCoins;
class CTransaction;

/**
 * One deferred verification of one input. It refers to the spending transaction without
 * owning it: the transaction must outlive the check (the block being connected does).
 * Checks move by swap, never by copy, so queueing them copies no script.
 */
class CScriptCheck
{
private:
    CScript scriptPubKey;
    const CTransaction* ptxTo;
    unsigned int nIn;
    unsigned int nFlags;
    bool cacheStore;
    ScriptError error;

public:
    CScriptCheck() : ptxTo(nullptr), nIn(0), nFlags(0), cacheStore(false), error(SCRIPT_ERR_UNKNOWN) {}
    CScriptCheck(const CCoins& txFromIn, const CTransaction& txToIn, unsigned int nInIn, unsigned int nFlagsIn,
                 bool cacheIn);

    // Verifies the input's signature script against the spent script through the
    // signature cache (storing what verified when cacheStore); logs a failure.
    bool operator()();

    void swap(CScriptCheck& check);

    ScriptError GetScriptError() const { return error; }
};

/** Upper bound of the batch one thread takes from the script-check queue. */
static const unsigned int SCRIPT_CHECK_BATCH_SIZE = 128;

/**
 * The process-wide script-check queue. Built before main (empty, no threads); block
 * connection is its one master at a time (under cs_main); start-up runs its workers
 * (ThreadScriptCheck), which the thread group interrupts and joins at shutdown.
 */
extern CCheckQueue<CScriptCheck> scriptcheckqueue;

/**
 * The body of one "zelquent-scriptch" worker thread: serves scriptcheckqueue until the
 * thread is interrupted. Start-up runs one fewer than -par of them, none for 1 or less.
 */
void ThreadScriptCheck();

#endif // ZELQUENT_SCRIPTCHECK_H
