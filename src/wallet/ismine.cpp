/*
 * Classifies a script by asking the key store about the script itself first, and by its solved
 * shape only after that. Destinations are turned into scripts, so both IsMine overloads follow one
 * set of rules, and a script hash goes back through the same function with its redeem script.
 * HeldKeyCollector descends into redeem scripts in the same way, but gathers key ids for its
 * caller instead of giving a verdict.
 */
#include "wallet/ismine.h"

#include "keystore.h"

IsMineType IsMine(const CKeyStore& keystore, const CDestination& dest)
{
    return IsMine(keystore, GetScriptForDestination(dest));
}

// Counts entries, not distinct keys: a key listed twice counts twice, so the comparison with
// vKeys.size() in IsMine still holds for a script that repeats a key.
unsigned int CountHeldKeys(const std::vector<std::vector<unsigned char>>& vPubKeys, const CKeyStore& keystore)
{
    unsigned int nResult = 0;
    for (const std::vector<unsigned char>& vchPubKey : vPubKeys) {
        const CPubKey pubkey(vchPubKey);
        if (pubkey.IsValid() && keystore.HaveKey(pubkey.GetID()))
            ++nResult;
    }
    return nResult;
}

IsMineType IsMine(const CKeyStore& keystore, const CScript& scriptPubKey)
{
    if (keystore.HaveWatchOnly(scriptPubKey))
        return ISMINE_WATCH_ONLY;
    if (keystore.HaveMultiSig(scriptPubKey))
        return ISMINE_MULTISIG;

    TxnOutType whichType;
    std::vector<std::vector<unsigned char>> vSolutions;
    if (!Solver(scriptPubKey, whichType, vSolutions))
        return ISMINE_NO;

    switch (whichType) {
    case TX_NONSTANDARD:
    case TX_NULL_DATA:
        break;
    case TX_PUBKEY:
    case TX_ZEROCOINMINT: {
        const CPubKey pubkey(vSolutions[0]);
        if (pubkey.IsValid() && keystore.HaveKey(pubkey.GetID()))
            return ISMINE_SPENDABLE;
        break;
    }
    case TX_PUBKEYHASH:
        if (keystore.HaveKey(CKeyID(uint160(vSolutions[0]))))
            return ISMINE_SPENDABLE;
        break;
    case TX_SCRIPTHASH: {
        CScript subscript;
        if (keystore.GetCScript(CScriptID(uint160(vSolutions[0])), subscript)) {
            // The redeem script gets the full test, so a watched or known multisig redeem script
            // passes its own class up.
            const IsMineType ret = IsMine(keystore, subscript);
            if (ret != ISMINE_NO)
                return ret;
        }
        break;
    }
    // A 2-of-3 script solves to five entries (2, three keys, 3), and all three keys must be held.
    case TX_MULTISIG: {
        // Only the keys: the first and last solutions are the counts. A multisig of which
        // the store holds some keys only is not spendable.
        const std::vector<std::vector<unsigned char>> vKeys(vSolutions.begin() + 1, vSolutions.end() - 1);
        if (CountHeldKeys(vKeys, keystore) == vKeys.size())
            return ISMINE_SPENDABLE;
        break;
    }
    }
    return ISMINE_NO;
}

void HeldKeyCollector::Process(const CScript& script)
{
    TxnOutType type;
    std::vector<CDestination> vDest;
    int nRequired;
    if (!ExtractDestinations(script, type, vDest, nRequired))
        return;
    // A destination that is neither a key nor a script hash is passed over. Ids are appended after
    // whatever the caller's vector already holds.
    for (const CDestination& dest : vDest) {
        if (const CKeyID* pkeyID = boost::get<CKeyID>(&dest)) {
            if (keystore.HaveKey(*pkeyID))
                vKeys.push_back(*pkeyID);
        } else if (const CScriptID* pscriptID = boost::get<CScriptID>(&dest)) {
            CScript subscript;
            if (keystore.GetCScript(*pscriptID, subscript))
                Process(subscript);
        }
    }
}
