#include "masternode/masternodekey.h"

#include "masternode/obfuscationsigner.h"
#include "sync.h"

#include <memory>

namespace {

/** A leaf lock: nothing is taken under it. */
CMutex csMasternodeKey;
/**
 * The kept key pair (CKey holds its secret in locked memory). Guarded by csMasternodeKey;
 * owner: start-up sets it, the tests between cases drop it.
 */
struct CKeptKey {
    CKey key;
    CPubKey pubkey;
};
std::unique_ptr<CKeptKey> pKeptKey GUARDED_BY(csMasternodeKey);

} // namespace

bool SetMasternodeKey(const char* pszSecret, std::string& strErrorRet)
{
    auto pkept = std::make_unique<CKeptKey>();
    const bool fOk = CObfuScationSigner::SetKey(pszSecret, strErrorRet, pkept->key, pkept->pubkey);
    LOCK(csMasternodeKey);
    pKeptKey = fOk ? std::move(pkept) : nullptr;
    return fOk;
}

bool GetMasternodeKey(CKey& keyRet, CPubKey& pubkeyRet)
{
    LOCK(csMasternodeKey);
    if (!pKeptKey)
        return false;
    keyRet = pKeptKey->key;
    pubkeyRet = pKeptKey->pubkey;
    return true;
}

void ClearMasternodeKey()
{
    LOCK(csMasternodeKey);
    pKeptKey.reset();
}
