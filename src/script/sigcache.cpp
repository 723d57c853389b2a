#include "script/sigcache.h"

#include <mutex>

#include "random.h"
#include "util.h"

bool SignatureCache::Get(const uint256& hash, const std::vector<unsigned char>& vchSig, const CPubKey& pubKey) const
{
    const sigdata_type k(hash, vchSig, pubKey);
    READ_LOCK(cs_sigcache);
    return setValid.count(k) != 0;
}

void SignatureCache::Set(const uint256& hash, const std::vector<unsigned char>& vchSig, const CPubKey& pubKey)
{
    // Read outside the cache lock; a change takes effect on the next store.
    const int64_t nMaxCacheSize = GetArgInt64("-maxsigcachesize", DEFAULT_MAX_SIG_CACHE_SIZE);
    if (nMaxCacheSize <= 0) return;

    sigdata_type k(hash, vchSig, pubKey);
    LOCK(cs_sigcache);
    while (static_cast<int64_t>(setValid.size()) > nMaxCacheSize) {
        // Random eviction: the first entry whose hash is at least a random value,
        // wrapping to the start. Cheap, and an attacker cannot steer which entry goes.
        const sigdata_type probe(GetRandUint256(), std::vector<unsigned char>(), CPubKey());
        auto it = setValid.lower_bound(probe);
        if (it == setValid.end()) it = setValid.begin();
        setValid.erase(it);
    }
    setValid.insert(std::move(k));
}

SignatureCache& GetSignatureCache()
{
    static SignatureCache cache;
    return cache;
}

bool CachingTransactionSignatureChecker::VerifySignature(const std::vector<unsigned char>& vchSig,
                                                         const CPubKey& pubkey, const uint256& sighash) const
{
    SignatureCache& cache = GetSignatureCache();
    if (cache.Get(sighash, vchSig, pubkey)) return true;
    if (!TransactionSignatureChecker::VerifySignature(vchSig, pubkey, sighash)) return false;
    if (fStore) cache.Set(sighash, vchSig, pubkey);
    return true;
}
