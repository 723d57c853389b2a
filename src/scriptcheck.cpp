/*
 * Packages the verification of one input as a job holding its own copy of the spent script, which
 * worker threads take from a shared queue and run.
 */
#include "scriptcheck.h"

#include <utility>

#include "coins.h"
#include "logging.h"
#include "primitives/transaction.h"
#include "script/interpreter.h"
#include "script/sigcache.h"
#include "threadname.h"

CCheckQueue<CScriptCheck> scriptcheckqueue(SCRIPT_CHECK_BATCH_SIZE);

// The input's prevout picks the output, so nInIn and that output index must both be in range.
CScriptCheck::CScriptCheck(const CCoins& txFromIn, const CTransaction& txToIn, unsigned int nInIn,
                           unsigned int nFlagsIn, bool cacheIn)
    : scriptPubKey(txFromIn.vout[txToIn.vin[nInIn].prevout.n].scriptPubKey), ptxTo(&txToIn), nIn(nInIn),
      nFlags(nFlagsIn), cacheStore(cacheIn), error(SCRIPT_ERR_UNKNOWN)
{
}

bool CScriptCheck::operator()()
{
    const CScript& scriptSig = ptxTo->vin[nIn].scriptSig;
    // The verifier writes its reason into the member, so GetScriptError() can still report it
    // after the job has run.
    if (!VerifyScript(scriptSig, scriptPubKey, nFlags, CachingTransactionSignatureChecker(ptxTo, nIn, cacheStore),
                      &error))
        return LogError("CScriptCheck(): %s:%d VerifySignature failed: %s", ptxTo->GetHash().ToString(), nIn,
                        ScriptErrorString(error));
    return true;
}

void CScriptCheck::swap(CScriptCheck& check)
{
    // Every member has to be exchanged, or two jobs would end up with mixed state.
    scriptPubKey.swap(check.scriptPubKey);
    std::swap(ptxTo, check.ptxTo);
    std::swap(nIn, check.nIn);
    std::swap(nFlags, check.nFlags);
    std::swap(cacheStore, check.cacheStore);
    std::swap(error, check.error);
}

void ThreadScriptCheck()
{
    SetThreadName("zelquent-scriptch");
    scriptcheckqueue.Thread();
}
