#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "key.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "random.h"
#include "script/interpreter.h"
#include "script/sigcache.h"
#include "test/util/eccenvironment.h"
#include "util.h"

namespace {


// Sets -maxsigcachesize for one test and restores the default afterwards.
class ScopedCacheLimit
{
public:
    explicit ScopedCacheLimit(int64_t n) { SetArgValue("-maxsigcachesize", std::to_string(n)); }
    ~ScopedCacheLimit() { SetArgValue("-maxsigcachesize", std::to_string(DEFAULT_MAX_SIG_CACHE_SIZE)); }
};

CKey KeyFromByte(unsigned char b)
{
    const std::vector<unsigned char> secret(32, b);
    CKey key;
    key.Set(secret.begin(), secret.end(), true);
    return key;
}

struct SignedHash {
    uint256 hash;
    std::vector<unsigned char> sig; // without the hash-type byte
    CPubKey pub;
};

SignedHash MakeSigned(const CKey& key)
{
    SignedHash s;
    s.hash = GetRandUint256();
    EXPECT_TRUE(key.Sign(s.hash, s.sig));
    s.pub = key.GetPubKey();
    return s;
}

std::vector<unsigned char> RandomBytes(size_t n)
{
    std::vector<unsigned char> v(n);
    GetRandBytes(v.data(), static_cast<int>(n));
    return v;
}

const CTransaction& DummyTx()
{
    static const CTransaction tx{CMutableTransaction()};
    return tx;
}

} // namespace

TEST(SigCache, StoresOnlyVerifiedTriplesAndOnlyWhenAsked)
{
    const ScopedCacheLimit limit(DEFAULT_MAX_SIG_CACHE_SIZE);
    const CKey key = KeyFromByte(0x01);
    const SignedHash s = MakeSigned(key);
    const CachingTransactionSignatureChecker reader(&DummyTx(), 0, false);
    const CachingTransactionSignatureChecker storer(&DummyTx(), 0, true);

    EXPECT_TRUE(reader.VerifySignature(s.sig, s.pub, s.hash));
    EXPECT_FALSE(GetSignatureCache().Get(s.hash, s.sig, s.pub)); // block connection does not store
    EXPECT_TRUE(storer.VerifySignature(s.sig, s.pub, s.hash));
    EXPECT_TRUE(GetSignatureCache().Get(s.hash, s.sig, s.pub));
    EXPECT_TRUE(reader.VerifySignature(s.sig, s.pub, s.hash));

    // The same signature and key over another hash is not a hit, and does not verify.
    const uint256 other = GetRandUint256();
    EXPECT_FALSE(GetSignatureCache().Get(other, s.sig, s.pub));
    EXPECT_FALSE(storer.VerifySignature(s.sig, s.pub, other));
    // Failures are never stored: each attempt fails again.
    EXPECT_FALSE(GetSignatureCache().Get(other, s.sig, s.pub));
    EXPECT_FALSE(storer.VerifySignature(s.sig, s.pub, other));

    // Another key with the same hash and signature is a different triple.
    EXPECT_FALSE(GetSignatureCache().Get(s.hash, s.sig, KeyFromByte(0x02).GetPubKey()));
}

TEST(SigCache, HitSkipsTheCurveWork)
{
    const ScopedCacheLimit limit(DEFAULT_MAX_SIG_CACHE_SIZE);
    // A triple that could never verify is accepted once it is in the cache, which shows
    // the lookup answers without verifying.
    const uint256 hash = GetRandUint256();
    const std::vector<unsigned char> bogus = RandomBytes(70);
    const CPubKey pub = KeyFromByte(0x03).GetPubKey();
    const CachingTransactionSignatureChecker reader(&DummyTx(), 0, false);
    EXPECT_FALSE(reader.VerifySignature(bogus, pub, hash));
    GetSignatureCache().Set(hash, bogus, pub);
    EXPECT_TRUE(reader.VerifySignature(bogus, pub, hash));
}

TEST(SigCache, ThroughTheInterpreter)
{
    const ScopedCacheLimit limit(DEFAULT_MAX_SIG_CACHE_SIZE);
    const CKey key = KeyFromByte(0x04);
    const CPubKey pub = key.GetPubKey();
    const CScript spk = CScript() << std::vector<unsigned char>(pub.begin(), pub.end()) << OP_CHECKSIG;
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    mtx.vin[0].prevout = COutPoint(GetRandUint256(), 0);
    mtx.vout.resize(1);
    mtx.vout[0].nValue = 1;
    const uint256 hash = ComputeSignatureHash(spk, CTransaction(mtx), 0, SIGHASH_ALL);
    std::vector<unsigned char> sig;
    ASSERT_TRUE(key.Sign(hash, sig));
    EXPECT_FALSE(GetSignatureCache().Get(hash, sig, key.GetPubKey()));
    sig.push_back(SIGHASH_ALL);
    const CTransaction tx(mtx);
    ScriptError err;
    EXPECT_TRUE(VerifyScript(CScript() << sig, spk, 0xd7, CachingTransactionSignatureChecker(&tx, 0, true), &err))
        << ScriptErrorString(err);
    sig.pop_back();
    EXPECT_TRUE(GetSignatureCache().Get(hash, sig, key.GetPubKey())); // stored without the hash type
}

TEST(SigCache, LimitZeroOrNegativeStoresNothing)
{
    for (const int64_t n : {0, -1, -50000}) {
        const ScopedCacheLimit limit(n);
        SignatureCache cache;
        const uint256 hash = GetRandUint256();
        const std::vector<unsigned char> sig = RandomBytes(8);
        cache.Set(hash, sig, CPubKey());
        EXPECT_FALSE(cache.Get(hash, sig, CPubKey())) << n;
    }
}

TEST(SigCache, EvictsBeforeInsertingSoLimitPlusOneRemain)
{
    const ScopedCacheLimit limit(1);
    SignatureCache cache;
    const CPubKey pub = KeyFromByte(0x05).GetPubKey();
    const std::vector<unsigned char> sig = {0x01};
    const uint256 a = GetRandUint256(), b = GetRandUint256(), c = GetRandUint256();
    cache.Set(a, sig, pub);
    cache.Set(b, sig, pub);
    EXPECT_TRUE(cache.Get(a, sig, pub));
    EXPECT_TRUE(cache.Get(b, sig, pub));
    cache.Set(c, sig, pub);
    EXPECT_TRUE(cache.Get(c, sig, pub));
    EXPECT_EQ(cache.Get(a, sig, pub) + cache.Get(b, sig, pub), 1);

    // Storing a present triple again still evicts down to the limit first.
    cache.Set(c, sig, pub);
    EXPECT_TRUE(cache.Get(c, sig, pub));

    // With a larger limit the set settles at limit + 1 entries, the newest always kept.
    const ScopedCacheLimit limit10(10);
    SignatureCache big;
    std::vector<uint256> hashes;
    for (int i = 0; i < 200; ++i) {
        hashes.push_back(GetRandUint256());
        big.Set(hashes.back(), sig, pub);
        ASSERT_TRUE(big.Get(hashes.back(), sig, pub));
    }
    int nPresent = 0;
    for (const uint256& h : hashes)
        nPresent += big.Get(h, sig, pub);
    EXPECT_EQ(nPresent, 11);
}

TEST(SigCache, ConcurrentLookupsAndStores)
{
    const ScopedCacheLimit limit(300);
    SignatureCache cache;
    const CPubKey pub = KeyFromByte(0x06).GetPubKey();

    // A few real signatures that every thread verifies through the process-wide cache,
    // so lookups, verifications and stores of the same triple race each other.
    std::vector<SignedHash> shared;
    for (unsigned char b = 0x10; b < 0x14; ++b)
        shared.push_back(MakeSigned(KeyFromByte(b)));

    const int nThreads = 8;
    const int nPerThread = 500;
    std::vector<std::vector<uint256>> stored(nThreads);
    std::atomic<int> nFailures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            const CachingTransactionSignatureChecker checker(&DummyTx(), 0, true);
            const std::vector<unsigned char> sig = {static_cast<unsigned char>(t)};
            for (int i = 0; i < nPerThread; ++i) {
                const uint256 h = GetRandUint256();
                cache.Set(h, sig, pub);
                stored[t].push_back(h);
                // Read back something this thread stored earlier; it may be evicted.
                (void)cache.Get(stored[t][i / 2], sig, pub);
                if (i % 25 == 0) {
                    const SignedHash& s = shared[(t + i) % shared.size()];
                    if (!checker.VerifySignature(s.sig, s.pub, s.hash)) nFailures++;
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();

    EXPECT_EQ(nFailures.load(), 0);
    int nPresent = 0;
    for (int t = 0; t < nThreads; ++t) {
        const std::vector<unsigned char> sig = {static_cast<unsigned char>(t)};
        for (const uint256& h : stored[t])
            nPresent += cache.Get(h, sig, pub);
    }
    EXPECT_EQ(nPresent, 301); // bounded by limit + 1 however the stores interleaved
    for (const SignedHash& s : shared)
        EXPECT_TRUE(GetSignatureCache().Get(s.hash, s.sig, s.pub));
}
