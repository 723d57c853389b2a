// Block processing on a regression-test node with its chain state on disk: connecting
// blocks, a reorganisation, and importing a block file.

#include "blockaccept.h"
#include "blockdbinit.h"
#include "blockfiles.h"
#include "blockimport.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainactivation.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "logging.h"
#include "txmempool.h"
#include "util.h"
#include "validationstate.h"
#include "zerocoindb.h"

#include "benchchainstate.h"
#include "curve_contexts.h"
#include "test/regtestchainfile.h"

#include "primitives/transaction.h"
#include "script/interpreter.h"
#include "script/script.h"
#include "streams.h"
#include "version.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <secp256k1.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

/** Every proof-of-work block the regression-test network allows, with spends. */
const std::vector<CBlock>& FullPowChain()
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(Params().LastProofOfWorkHeight());
    return vBlocks;
}

void AbortUnlessTipIs(const CBlock& block)
{
    LOCK(cs_main);
    if (chainActive.Tip() == nullptr || chainActive.Tip()->GetBlockHash() != block.GetHash())
        std::abort();
}

void ProcessOrAbort(const CBlock& block)
{
    CValidationState state;
    if (!ProcessNewBlock(state, nullptr, &block))
        std::abort();
}

/**
 * The floor under block processing: the work no implementation can skip, done straight on
 * the libraries, with everything serialized beforehand. The hashing is the crypto
 * library's double SHA-256 over each header, each transaction, the Merkle nodes and each
 * input's signature hash image; the signatures are libsecp256k1's parse and verify.
 */
class ChainFloor
{
    struct Signature {
        std::vector<unsigned char> vchSig;    // DER, without the hash-type byte
        std::vector<unsigned char> vchPubKey;
        std::vector<unsigned char> vchImage;  // what the signature hash hashes
    };
    std::vector<std::vector<unsigned char>> vHeaders;
    std::vector<std::vector<std::vector<unsigned char>>> vBlockTxs;
    std::vector<Signature> vSignatures;

public:
    explicit ChainFloor(const std::vector<CBlock>& vBlocks)
    {
        std::map<uint256, CTransaction> mapTx;
        for (const CBlock& block : vBlocks) {
            CDataStream header(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
            header << static_cast<const CBlockHeader&>(block);
            vHeaders.emplace_back(header.begin(), header.end());
            vBlockTxs.emplace_back();
            for (const CTransaction& tx : block.vtx) {
                CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
                ss << tx;
                vBlockTxs.back().emplace_back(ss.begin(), ss.end());
                mapTx[tx.GetHash()] = tx;
                if (tx.IsCoinBase()) continue;
                for (unsigned int i = 0; i < tx.vin.size(); i++)
                    vSignatures.push_back(SignatureOf(tx, i, mapTx.at(tx.vin[i].prevout.hash).vout[tx.vin[i].prevout.n].scriptPubKey));
            }
        }
    }

    /** A pay-to-key-hash input: its signature, key and signature hash image (checked against the node's hash). */
    static Signature SignatureOf(const CTransaction& tx, unsigned int nIn, const CScript& scriptCode)
    {
        std::vector<std::vector<unsigned char>> vPushes;
        CScript::const_iterator pc = tx.vin[nIn].scriptSig.begin();
        opcodetype opcode;
        std::vector<unsigned char> vch;
        while (tx.vin[nIn].scriptSig.ReadOp(pc, opcode, vch))
            vPushes.push_back(vch);
        if (vPushes.size() != 2 || vPushes[0].empty()) std::abort();
        Signature sig;
        const int nHashType = vPushes[0].back();
        sig.vchSig.assign(vPushes[0].begin(), vPushes[0].end() - 1);
        sig.vchPubKey = vPushes[1];
        CMutableTransaction mtx(tx);
        for (unsigned int i = 0; i < mtx.vin.size(); i++)
            mtx.vin[i].scriptSig = i == nIn ? scriptCode : CScript();
        CDataStream ss(SER_TYPE_HASH, 0);
        ss << CTransaction(mtx) << nHashType;
        sig.vchImage.assign(ss.begin(), ss.end());
        uint256 hash;
        DoubleSha256(sig.vchImage.data(), sig.vchImage.size(), hash.begin());
        if (hash != ComputeSignatureHash(scriptCode, tx, nIn, nHashType)) std::abort();
        return sig;
    }

    static void DoubleSha256(const unsigned char* data, size_t len, unsigned char out[32])
    {
        unsigned char first[32];
        EVP_Digest(data, len, first, nullptr, EVP_sha256(), nullptr);
        EVP_Digest(first, 32, out, nullptr, EVP_sha256(), nullptr);
    }

    void Hash() const
    {
        unsigned char out[32];
        for (const auto& header : vHeaders) DoubleSha256(header.data(), header.size(), out);
        std::vector<unsigned char> level;
        for (const auto& vtx : vBlockTxs) {
            level.clear();
            for (const auto& tx : vtx) {
                DoubleSha256(tx.data(), tx.size(), out);
                level.insert(level.end(), out, out + 32);
            }
            while (level.size() > 32) {
                if (level.size() % 64) level.insert(level.end(), level.end() - 32, level.end());
                for (size_t i = 0; i < level.size(); i += 64) DoubleSha256(&level[i], 64, &level[i / 2]);
                level.resize(level.size() / 2);
            }
        }
        for (const Signature& sig : vSignatures) DoubleSha256(sig.vchImage.data(), sig.vchImage.size(), out);
        benchmark::DoNotOptimize(out);
    }

    /** Verifies every signature against its image's hash; false if one fails. */
    bool Verify(const secp256k1_context* ctx) const
    {
        bool fOk = true;
        for (const Signature& sig : vSignatures) {
            unsigned char hash[32];
            DoubleSha256(sig.vchImage.data(), sig.vchImage.size(), hash);
            secp256k1_pubkey pubkey;
            secp256k1_ecdsa_signature signature;
            fOk &= secp256k1_ec_pubkey_parse(ctx, &pubkey, sig.vchPubKey.data(), sig.vchPubKey.size()) == 1 &&
                   secp256k1_ecdsa_signature_parse_der(ctx, &signature, sig.vchSig.data(), sig.vchSig.size()) == 1;
            secp256k1_ecdsa_signature_normalize(ctx, &signature, &signature);
            fOk &= secp256k1_ecdsa_verify(ctx, &signature, hash, &pubkey) == 1;
        }
        return fOk;
    }

    size_t Signatures() const { return vSignatures.size(); }
};

// 1,000 blocks through ProcessNewBlock: stored, connected, flushed as needed. The network
// ends proof of work at height 250, so four fresh nodes take 250 blocks each. Connection
// logs its "bench" lines (-debug=bench) to each node's debug.log; those of the last block
// (with the totals over all blocks so far) are shown on the console once.
void ConnectThousandRegtestBlocks(benchmark::State& state)
{
    const std::vector<CBlock>& vBlocks = FullPowChain();
    const int nRounds = 4;
    static bool fShownBenchLines = false;
    for (auto _ : state) {
        state.PauseTiming();
        for (int nRound = 0; nRound < nRounds; nRound++) {
            BenchChainState chain(true);
            const bool fShow = !fShownBenchLines && nRound == nRounds - 1;
            state.ResumeTiming();
            for (size_t i = 0; i < vBlocks.size(); i++) {
                fLogToConsole = fShow && i + 1 == vBlocks.size();
                ProcessOrAbort(vBlocks[i]);
            }
            fLogToConsole = false;
            state.PauseTiming();
            fShownBenchLines = fShownBenchLines || fShow;
        }
        state.ResumeTiming();
    }
    state.counters["blocks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * nRounds * vBlocks.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(ConnectThousandRegtestBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit beside it: the signatures of the same 1,000 blocks (with their signature
// hashes), checked straight on the libraries.
void ConnectThousandRegtestBlocksSignatureFloor(benchmark::State& state)
{
    const ChainFloor floor(FullPowChain());
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    const int nRounds = 4;
    for (auto _ : state) {
        for (int nRound = 0; nRound < nRounds; nRound++)
            if (!floor.Verify(ctx)) state.SkipWithError("a signature failed");
    }
    secp256k1_context_destroy(ctx);
    state.counters["blocks_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * nRounds * FullPowChain().size()), benchmark::Counter::kIsRate);
    state.counters["signatures"] = static_cast<double>(nRounds * floor.Signatures());
}
BENCHMARK(ConnectThousandRegtestBlocksSignatureFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reorganisation of 50 blocks: the active branch of 50 blocks (with spends) gives way to
// a stored branch of 51 from the genesis block; the disconnected transactions are offered
// to the memory pool.
void ReorganiseFiftyBlocks(benchmark::State& state)
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vActive = BuildRegtestChain(50, 0);
    static const std::vector<CBlock> vBranch = BuildRegtestChain(51, 1);
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchChainState chain;
            for (const CBlock& block : vActive)
                ProcessOrAbort(block);
            {
                LOCK(cs_main);
                for (const CBlock& block : vBranch) {
                    CValidationState stateStore;
                    CBlockIndex* pindex = nullptr;
                    if (!AcceptBlock(block, stateStore, &pindex, nullptr, false))
                        std::abort();
                }
            }
            state.ResumeTiming();
            CValidationState stateReorg;
            if (!ActivateBestChain(stateReorg))
                std::abort();
            state.PauseTiming();
            AbortUnlessTipIs(vBranch.back());
        } // the node goes while the clock stands
        state.ResumeTiming();
    }
}
BENCHMARK(ReorganiseFiftyBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

/** The whole proof-of-work chain with big transactions: about 710 of 145,000 bytes each. */
const std::vector<CBlock>& HundredMegabyteChain()
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    static const std::vector<CBlock> vBlocks = BuildRegtestChain(Params().LastProofOfWorkHeight(), 2, 145000);
    return vBlocks;
}

/** That chain as an import file with garbage between the records, for one benchmark run. */
struct HundredMegabyteImportFile {
    const fs::path path = fs::temp_directory_path() / fs::unique_path("zelq-bench-import-%%%%-%%%%.dat");
    uintmax_t nBytes = 0;

    HundredMegabyteImportFile()
    {
        uint32_t nNoise = 1;
        const auto garbage = [&](size_t) {
            // Up to 4 KB of noise in which the first byte of the message start turns up often.
            std::vector<unsigned char> v(nNoise % 4096);
            for (unsigned char& ch : v) {
                nNoise = nNoise * 1103515245 + 12345;
                ch = (nNoise >> 16) % 5 == 0 ? Params().MessageStart()[0] : static_cast<unsigned char>(nNoise >> 8);
            }
            return v;
        };
        if (!WriteImportFile(path.string(), HundredMegabyteChain(), garbage))
            std::abort();
        nBytes = fs::file_size(path);
    }

    ~HundredMegabyteImportFile()
    {
        boost::system::error_code ec;
        fs::remove(path, ec);
    }
};

// Import of a 100 MB block file (the whole proof-of-work chain with big transactions) with
// garbage between the records: scanned, stored, connected.
void ImportHundredMegabytes(benchmark::State& state)
{
    const std::vector<CBlock>& vBlocks = HundredMegabyteChain();
    const HundredMegabyteImportFile file;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchChainState chain;
            FILE* pfile = std::fopen(file.path.string().c_str(), "rb");
            state.ResumeTiming();
            if (!LoadExternalBlockFile(pfile))
                std::abort();
            state.PauseTiming();
            AbortUnlessTipIs(vBlocks.back());
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.nBytes));
    state.counters["MB_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * file.nBytes) / 1e6,
                                                         benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(file.nBytes) / 1e6;
}
BENCHMARK(ImportHundredMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit beside it: the hashing and the signatures of the same chain on the libraries,
// per byte of the import file.
void ImportHundredMegabytesFloor(benchmark::State& state)
{
    const ChainFloor floor(HundredMegabyteChain());
    const uintmax_t nFileBytes = HundredMegabyteImportFile().nBytes;
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    for (auto _ : state) {
        floor.Hash();
        if (!floor.Verify(ctx)) state.SkipWithError("a signature failed");
    }
    secp256k1_context_destroy(ctx);
    state.counters["MB_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * nFileBytes) / 1e6,
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(ImportHundredMegabytesFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
