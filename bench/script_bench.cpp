/*
 * Measures script verification and signature hashing on transactions built in memory. The
 * verification benchmarks prepare a SignedSpend before their loop, then give its two scripts to
 * VerifyScript with a checker that points at its transaction, so the spend has to outlive the
 * checkers. Signing and key setup thus stay outside the measured loops. The signature hash
 * benchmark needs no keys, since nothing verifies its input scripts.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "hash.h"
#include "key.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "random.h"
#include "script/interpreter.h"
#include "script/script.h"
#include "script/sigcache.h"
#include "curve_contexts.h"

namespace {

const unsigned int BENCH_FLAGS = 0xd7; // the memory pool's first pass

// Repeats one byte 32 times as the secret, so each run of the program works with the same keys.
CKey KeyFromByte(unsigned char b)
{
    EnsureCurveContexts();
    const std::vector<unsigned char> secret(32, b);
    CKey key;
    key.Set(secret.begin(), secret.end(), true);
    return key;
}

std::vector<unsigned char> PubBytes(const CKey& key)
{
    const CPubKey pub = key.GetPubKey();
    return std::vector<unsigned char>(pub.begin(), pub.end());
}

// One input spending scriptPubKey, signed by the given keys over scriptPubKey.
struct SignedSpend {
    CScript scriptPubKey;
    CScript scriptSig;
    CTransaction tx;

    // Keys must be given in the order of their public keys in spk, because OP_CHECKMULTISIG
    // matches signatures to keys in one pass. With fPushKey set, keys must not be empty.
    SignedSpend(const CScript& spk, const std::vector<CKey>& keys, bool fMultisig, bool fPushKey)
        : scriptPubKey(spk)
    {
        EnsureCurveContexts();
        CMutableTransaction mtx;
        mtx.vin.resize(1);
        // A random outpoint gives each spend its own signature hash, so a cached signature of one
        // spend does not match another.
        mtx.vin[0].prevout = COutPoint(GetRandUint256(), 0);
        mtx.vout.resize(1);
        mtx.vout[0].nValue = 1;
        // Signed while the input script is still empty. The signature hash puts spk in its place,
        // so filling in scriptSig afterwards leaves the signature valid.
        const uint256 hash = ComputeSignatureHash(spk, CTransaction(mtx), 0, SIGHASH_ALL);
        // OP_CHECKMULTISIG pops one element more than it uses; without this placeholder the script
        // would fail.
        if (fMultisig) scriptSig << OP_0;
        for (const CKey& key : keys) {
            std::vector<unsigned char> sig;
            key.Sign(hash, sig);
            // The hash type travels as the last byte after the DER signature, and the checker
            // reads it from there.
            sig.push_back(SIGHASH_ALL);
            scriptSig << sig;
        }
        if (fPushKey) scriptSig << PubBytes(keys[0]);
        mtx.vin[0].scriptSig = scriptSig;
        tx = CTransaction(mtx);
    }
};

SignedSpend MakeP2PKH()
{
    const CKey key = KeyFromByte(0x01);
    const CKeyID id = key.GetPubKey().GetID();
    const CScript spk = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(id.begin(), id.end())
                                  << OP_EQUALVERIFY << OP_CHECKSIG;
    return SignedSpend(spk, {key}, false, true);
}

void VerifyP2PKHCacheMiss(benchmark::State& state)
{
    const SignedSpend s = MakeP2PKH();
    for (auto _ : state) {
        // The plain checker never consults the cache: every run does the curve work.
        const CachingTransactionSignatureChecker checker(&s.tx, 0, false);
        ScriptError err;
        benchmark::DoNotOptimize(VerifyScript(s.scriptSig, s.scriptPubKey, BENCH_FLAGS, checker, &err));
    }
}

void VerifyP2PKHCacheHit(benchmark::State& state)
{
    const SignedSpend s = MakeP2PKH();
    {
        // One run before the loop, with the flag set to true. It uses the same transaction as the
        // loop's checkers, and so the same signature, key and hash.
        const CachingTransactionSignatureChecker storer(&s.tx, 0, true);
        ScriptError err;
        VerifyScript(s.scriptSig, s.scriptPubKey, BENCH_FLAGS, storer, &err);
    }
    for (auto _ : state) {
        const CachingTransactionSignatureChecker checker(&s.tx, 0, false);
        ScriptError err;
        benchmark::DoNotOptimize(VerifyScript(s.scriptSig, s.scriptPubKey, BENCH_FLAGS, checker, &err));
    }
}

void VerifyMultisig2of3(benchmark::State& state)
{
    // Matching starts from the last key: the signature of k3 passes with k3, that of k1 fails with
    // k2 and then passes with k1. Each run thus makes three signature checks.
    const CKey k1 = KeyFromByte(0x11), k2 = KeyFromByte(0x12), k3 = KeyFromByte(0x13);
    const CScript spk = CScript() << OP_2 << PubBytes(k1) << PubBytes(k2) << PubBytes(k3) << OP_3
                                  << OP_CHECKMULTISIG;
    // Keys 1 and 3: the checker also tries key 2 against the second signature.
    const SignedSpend s(spk, {k1, k3}, true, false);
    for (auto _ : state) {
        const TransactionSignatureChecker checker(&s.tx, 0);
        ScriptError err;
        benchmark::DoNotOptimize(VerifyScript(s.scriptSig, s.scriptPubKey, BENCH_FLAGS, checker, &err));
    }
}

void SignatureHash100Inputs(benchmark::State& state)
{
    CMutableTransaction mtx;
    mtx.vin.resize(100);
    for (unsigned int i = 0; i < mtx.vin.size(); ++i) {
        mtx.vin[i].prevout = COutPoint(GetRandUint256(), i);
        // Filler with the sizes of a DER signature with its hash type and of a compressed public
        // key. Each script takes 1 + 72 + 1 + 33 = 107 bytes.
        mtx.vin[i].scriptSig = CScript() << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
    }
    mtx.vout.resize(2);
    mtx.vout[0].nValue = 1;
    mtx.vout[1].nValue = 2;
    const CTransaction tx(mtx);
    const CScript scriptCode = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 0x11)
                                         << OP_EQUALVERIFY << OP_CHECKSIG;
    unsigned int nIn = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeSignatureHash(scriptCode, tx, nIn, SIGHASH_ALL));
        // Goes round the inputs 0 to 99, so the result is not tied to one position. The modulus
        // has to match the number of inputs set above.
        nIn = (nIn + 1) % 100;
    }
}

} // namespace

BENCHMARK(VerifyP2PKHCacheMiss);
BENCHMARK(VerifyP2PKHCacheHit);
BENCHMARK(VerifyMultisig2of3);
BENCHMARK(SignatureHash100Inputs);
