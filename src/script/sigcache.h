#ifndef ZELQUENT_SCRIPT_SIGCACHE_H
#define ZELQUENT_SCRIPT_SIGCACHE_H

// Remembers signatures that already verified, so that checking a transaction again
// when its block connects costs a set lookup instead of elliptic-curve work.

#include <set>
#include <tuple>
#include <vector>

#include "pubkey.h"
#include "sync.h"
#include "script/interpreter.h"
#include "uint256.h"

// Entries above which storing evicts (-maxsigcachesize).
static const int64_t DEFAULT_MAX_SIG_CACHE_SIZE = 50000;

/**
 * A set of (signature hash, signature without hash type, public key) triples that
 * verified. The hash commits to the transaction and input, so nothing else is kept.
 * Lookups share the lock; a store takes it alone.
 */
class SignatureCache
{
public:
    // Ordered by hash first, so a random hash picks a random victim.
    typedef std::tuple<uint256, std::vector<unsigned char>, CPubKey> sigdata_type;

    bool Get(const uint256& hash, const std::vector<unsigned char>& vchSig, const CPubKey& pubKey) const;

    // Reads -maxsigcachesize on every call; a limit of 0 or less stores nothing. Evicts
    // random entries until at most the limit remain, then inserts, so the set can
    // hold limit + 1 entries.
    void Set(const uint256& hash, const std::vector<unsigned char>& vchSig, const CPubKey& pubKey);

private:
    // Lock order: doc/lockorder.md.
    mutable CSharedMutex cs_sigcache;
    std::set<sigdata_type> setValid GUARDED_BY(cs_sigcache);
};

// The process-wide cache, built on first use.
SignatureCache& GetSignatureCache();

/**
 * Verifies through the process-wide cache. Memory-pool acceptance stores what
 * verified; block connection only reads (fStore false), so a block profits only from
 * signatures the pool has already checked.
 */
class CachingTransactionSignatureChecker : public TransactionSignatureChecker
{
private:
    bool fStore;

public:
    CachingTransactionSignatureChecker(const CTransaction* txToIn, unsigned int nInIn, bool fStoreIn = true)
        : TransactionSignatureChecker(txToIn, nInIn), fStore(fStoreIn)
    {
    }

    bool VerifySignature(const std::vector<unsigned char>& vchSig, const CPubKey& vchPubKey,
                         const uint256& sighash) const override;
};

#endif // ZELQUENT_SCRIPT_SIGCACHE_H
