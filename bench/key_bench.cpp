// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "hash.h"
#include "key.h"
#include "pubkey.h"
#include "curve_contexts.h"

#include <secp256k1.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each member is derived from the one before it: the key pair, the hash of a fixed message, then
// the DER signature over that hash. The message is constant but the key is new for each object, so
// signatures differ from run to run.
struct SignedMessage {
    CKey key;
    CPubKey pubkey;
    uint256 hash;
    std::vector<unsigned char> vchSig;

    explicit SignedMessage(bool fCompressed)
    {
        // Must come before the first key operation. The benchmarks that build a SignedMessage rely
        // on this call and make none themselves.
        EnsureCurveContexts();
        key.MakeNewKey(fCompressed);
        pubkey = key.GetPubKey();
        const std::string msg = "benchmark message";
        hash = Hash(msg.begin(), msg.end());
        key.Sign(hash, vchSig);
    }
};

void PubKeyVerifyDer(benchmark::State& state)
{
    const SignedMessage m(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.pubkey.Verify(m.hash, m.vchSig));
    }
}

// The same work done straight on the library: parse the key, parse the DER signature
// strictly, verify. The wrapper above should cost little beyond this.
void RawLibraryParseAndVerify(benchmark::State& state)
{
    const SignedMessage m(true);
    // Created outside the loop, so building the context is not part of the measured time.
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    for (auto _ : state) {
        secp256k1_pubkey pubkey;
        secp256k1_ecdsa_signature sig;
        // Each library call returns 1 on success, and &= gathers the three results without an
        // early exit, so ok ends as 1 only if both parses and the verification succeed.
        int ok = secp256k1_ec_pubkey_parse(ctx, &pubkey, m.pubkey.begin(), m.pubkey.size());
        ok &= secp256k1_ecdsa_signature_parse_der(ctx, &sig, m.vchSig.data(), m.vchSig.size());
        ok &= secp256k1_ecdsa_verify(ctx, &sig, m.hash.begin(), &pubkey);
        benchmark::DoNotOptimize(ok);
    }
    secp256k1_context_destroy(ctx);
}

void KeyMakeNewKey(benchmark::State& state)
{
    EnsureCurveContexts();
    for (auto _ : state) {
        CKey key;
        key.MakeNewKey(true);
        benchmark::DoNotOptimize(key.begin());
    }
}

void KeySign(benchmark::State& state)
{
    // Not const, unlike in the verify benchmarks, because the loop replaces the hash.
    SignedMessage m(true);
    std::vector<unsigned char> vchSig;
    for (auto _ : state) {
        m.key.Sign(m.hash, vchSig);
        benchmark::DoNotOptimize(vchSig.data());
        // Sign another hash each time so no work can be shared between iterations.
        m.hash = Hash(vchSig.begin(), vchSig.end());
    }
}

void KeySignCompact(benchmark::State& state)
{
    SignedMessage m(true);
    std::vector<unsigned char> vchSig;
    for (auto _ : state) {
        m.key.SignCompact(m.hash, vchSig);
        benchmark::DoNotOptimize(vchSig.data());
        // The next hash depends on this signature, which chains the iterations as in KeySign. The
        // hashing is inside the timed loop.
        m.hash = Hash(vchSig.begin(), vchSig.end());
    }
}

void PubKeyRecoverCompact(benchmark::State& state)
{
    SignedMessage m(true);
    std::vector<unsigned char> vchSig;
    // Signed once before timing. The loop then rebuilds the public key from the hash and the
    // signature alone and does not read m.pubkey.
    m.key.SignCompact(m.hash, vchSig);
    for (auto _ : state) {
        CPubKey pubkey;
        benchmark::DoNotOptimize(pubkey.RecoverCompact(m.hash, vchSig));
    }
}

} // namespace

BENCHMARK(PubKeyVerifyDer);
BENCHMARK(RawLibraryParseAndVerify);
BENCHMARK(KeyMakeNewKey);
BENCHMARK(KeySign);
BENCHMARK(KeySignCompact);
BENCHMARK(PubKeyRecoverCompact);
