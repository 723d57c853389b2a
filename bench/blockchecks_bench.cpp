/*
 * Times the context-free block checks on a block of nearly 1,000,000 bytes, and beside them the
 * bare Merkle hashing of the same block as a lower limit. Both benchmarks build the block before
 * the clock starts, and the second compares its root with the one the block carries.
 */
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "blockchecks.h"
#include "chainparams.h"
#include "primitives/block.h"
#include "script/script.h"
#include "uint256.h"
#include "validationstate.h"
#include "version.h"

namespace {

// A block of about 1,000,000 bytes of two-in, two-out key-hash spends (372 bytes each),
// dated after the zerocoin start. Signatures are placeholders of the usual size: the
// context-free checks do not verify them.
CBlock MakeOneMegabyteBlock()
{
    SelectParams(CBaseChainParams::UNITTEST);
    CBlock block;
    block.nVersion = 5;
    block.nTime = static_cast<uint32_t>(Params().ZerocoinStartTime() + 1000);
    block.nBits = 0x207fffff;

    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << OP_1 << OP_0;
    coinbase.vout.emplace_back(500 * COIN, CScript() << OP_TRUE);
    block.vtx.push_back(CTransaction(coinbase));

    const std::vector<unsigned char> vchSig(72, 0x30);
    const std::vector<unsigned char> vchPubKey(33, 0x02);
    const CScript scriptKeyHash = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 0x11)
                                            << OP_EQUALVERIFY << OP_CHECKSIG;
    uint32_t nCounter = 0;
    // A spend is under 400 bytes, so one added below 999,600 bytes still leaves the block under
    // 1,000,000.
    while (block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) < 1000000 - 400) {
        CMutableTransaction mtx;
        for (int i = 0; i < 2; i++) {
            // The counter gives every input its own previous output (1 and 2 in the first spend, 3
            // and 4 in the next), so nothing is spent twice within the block.
            uint256 hashPrev;
            *reinterpret_cast<uint32_t*>(hashPrev.begin()) = ++nCounter;
            *(hashPrev.begin() + 31) = 0x5c;
            mtx.vin.emplace_back(COutPoint(hashPrev, 0), CScript() << vchSig << vchPubKey);
        }
        mtx.vout.assign(2, CTxOut(COIN, scriptKeyHash));
        block.vtx.push_back(CTransaction(mtx));
    }
    block.hashMerkleRoot = block.BuildMerkleTree();
    return block;
}

void CheckBlockOneMegabyte(benchmark::State& state)
{
    const CBlock block = MakeOneMegabyteBlock();
    for (auto _ : state) {
        CValidationState validation;
        // A refused block may have skipped later checks, so it is reported as an error and not as
        // a time.
        if (!CheckBlock(block, validation, false, true))
            state.SkipWithError(validation.GetRejectReason().c_str());
    }
    state.counters["bytes"] = static_cast<double>(block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    state.counters["transactions"] = static_cast<double>(block.vtx.size());
}
BENCHMARK(CheckBlockOneMegabyte)->Unit(benchmark::kMillisecond);

// The limit beside it: the same block's Merkle tree (from its cached transaction ids) with
// the crypto library's SHA-256, each node two one-shot digests.
void MerkleTreeOneMegabyteOpenSSL(benchmark::State& state)
{
    const CBlock block = MakeOneMegabyteBlock();
    // Fetched once here, so the timed loop does not pay for looking up the algorithm; released
    // after the loop.
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (md == nullptr) {
        state.SkipWithError("EVP digest unavailable");
        return;
    }
    std::vector<unsigned char> level, next;
    uint256 root;
    for (auto _ : state) {
        level.clear();
        for (const CTransaction& tx : block.vtx)
            level.insert(level.end(), tx.GetHash().begin(), tx.GetHash().end());
        while (level.size() > 32) {
            // An odd level pairs its last hash with itself.
            if (level.size() % 64) level.insert(level.end(), level.end() - 32, level.end());
            // Each 64-byte pair at i yields 32 bytes at i / 2. Five transactions give 160 bytes,
            // padded to 192, then 96 padded to 128, then 64, then 32, the root.
            next.resize(level.size() / 2);
            for (size_t i = 0; i < level.size(); i += 64) {
                unsigned char first[32];
                EVP_Digest(&level[i], 64, first, nullptr, md, nullptr);
                EVP_Digest(first, 32, &next[i / 2], nullptr, md, nullptr);
            }
            level.swap(next);
        }
        std::memcpy(root.begin(), level.data(), 32);
        benchmark::DoNotOptimize(root);
    }
    // Checked outside the timed loop; a mismatch means the limit was measured on a different tree.
    if (root != block.hashMerkleRoot) state.SkipWithError("root differs from the block's");
    EVP_MD_free(md);
    state.counters["transactions"] = static_cast<double>(block.vtx.size());
}
BENCHMARK(MerkleTreeOneMegabyteOpenSSL)->Unit(benchmark::kMillisecond);

} // namespace
