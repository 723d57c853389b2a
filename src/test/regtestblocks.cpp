#include "test/regtestblocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "chain.h"
#include "chainparams.h"
#include "crypto/sha256.h"
#include "pow.h"
#include "script/sign.h"
#include "script/standard.h"
#include "streams.h"
#include "test/data/regtestkeys.h"
#include "utilstrencodings.h"
#include "version.h"

namespace {

/** Offset of the nonce in a serialized header, and the headers that hash with SHA-256. */
const size_t NONCE_OFFSET = 76;
const size_t SHA_HEADER_SIZE = 112;

/** Threads of one nonce search: few, since tests run side by side. */
unsigned int MiningThreads()
{
    return std::max(1U, std::min(4U, std::thread::hardware_concurrency()));
}

/**
 * Scans the nonces congruent to nFirst modulo nStep below nStop. The first 64 bytes of a
 * version-4 header do not hold the nonce, so their hash state is computed once.
 */
void ScanNonces(const unsigned char* pchHeader, const uint256& target, uint64_t nFirst, uint64_t nStep,
                std::atomic<uint64_t>& nFound)
{
    CSHA256 midstate;
    midstate.Write(pchHeader, 64);
    unsigned char tail[SHA_HEADER_SIZE - 64];
    std::memcpy(tail, pchHeader + 64, sizeof(tail));
    for (uint64_t n = nFirst; n <= 0xFFFFFFFFULL && n < nFound.load(std::memory_order_relaxed); n += nStep) {
        const uint32_t nNonce = static_cast<uint32_t>(n);
        for (int i = 0; i < 4; i++)
            tail[NONCE_OFFSET - 64 + i] = static_cast<unsigned char>(nNonce >> (8 * i));
        unsigned char first[CSHA256::OUTPUT_SIZE];
        CSHA256(midstate).Write(tail, sizeof(tail)).Finalize(first);
        uint256 hash;
        CSHA256().Write(first, sizeof(first)).Finalize(hash.begin());
        if (hash <= target) {
            uint64_t nCurrent = nFound.load();
            while (n < nCurrent && !nFound.compare_exchange_weak(nCurrent, n)) {
            }
            return;
        }
    }
}

} // namespace

size_t RegtestCoinKeyCount()
{
    return sizeof(REGTEST_COIN_SECRETS) / sizeof(REGTEST_COIN_SECRETS[0]);
}

CKey RegtestCoinKey(size_t n)
{
    const std::vector<unsigned char> vchSecret = HexToBytes(REGTEST_COIN_SECRETS[n]);
    CKey key;
    key.Set(vchSecret.begin(), vchSecret.end(), true);
    if (!key.IsValid())
        std::abort();
    return key;
}

void AddRegtestCoinKeys(CBasicKeyStore& keystore)
{
    for (size_t n = 0; n < RegtestCoinKeyCount(); n++)
        keystore.AddKey(RegtestCoinKey(n));
}

CScript RegtestCoinScript(size_t n)
{
    return GetScriptForDestination(RegtestCoinKey(n).GetPubKey().GetID());
}

CTransaction CreateRegtestCoinbase(int nHeight, const CScript& scriptPayout, CAmount nValue, uint32_t nExtraNonce)
{
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript().PushInt64(nHeight) << CScriptNum(static_cast<int64_t>(nExtraNonce));
    coinbase.vout.push_back(CTxOut(nValue, scriptPayout));
    return CTransaction(coinbase);
}

CBlock CreateRegtestBlock(const CBlockIndex* pprev, const CTransaction& coinbase, const std::vector<CTransaction>& vtx,
                          uint32_t nTime)
{
    CBlock block;
    block.nVersion = CBlockHeader::CURRENT_VERSION;
    if (pprev != nullptr) {
        block.hashPrevBlock = pprev->GetBlockHash();
        block.nAccumulatorCheckpoint = pprev->nAccumulatorCheckpoint;
    }
    block.nTime = nTime != 0 ? nTime
                             : (pprev != nullptr ? pprev->nTime + static_cast<uint32_t>(Params().TargetSpacing())
                                                 : Params().GenesisBlock().nTime);
    block.nBits = GetNextWorkRequired(pprev, &block);
    block.vtx.push_back(coinbase);
    block.vtx.insert(block.vtx.end(), vtx.begin(), vtx.end());
    block.hashMerkleRoot = block.BuildMerkleTree();
    return block;
}

bool MeetsRegtestTarget(const CBlockHeader& header)
{
    uint256 target;
    bool fNegative = false;
    bool fOverflow = false;
    target.SetCompact(header.nBits, &fNegative, &fOverflow);
    return !fNegative && !fOverflow && target != 0 && header.GetHash() <= target;
}

bool MineRegtestBlock(CBlockHeader& header)
{
    uint256 target;
    bool fNegative = false;
    bool fOverflow = false;
    target.SetCompact(header.nBits, &fNegative, &fOverflow);
    if (fNegative || fOverflow || target == 0)
        return false;

    CDataStream ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << header;
    if (header.nVersion <= 3 || ss.size() != SHA_HEADER_SIZE) {
        // Old headers hash with the chained hash: a plain search, slow but rare.
        for (uint64_t n = 0; n <= 0xFFFFFFFFULL; n++) {
            header.nNonce = static_cast<uint32_t>(n);
            if (header.GetHash() <= target)
                return true;
        }
        return false;
    }

    const unsigned char* pchHeader = reinterpret_cast<const unsigned char*>(ss.data());
    // The smallest winning nonce, whatever the thread count: the same block on every run.
    std::atomic<uint64_t> nFound{UINT64_MAX};
    const unsigned int nThreads = MiningThreads();
    std::vector<std::thread> threads;
    for (unsigned int t = 0; t < nThreads; t++)
        threads.emplace_back(ScanNonces, pchHeader, std::cref(target), t, nThreads, std::ref(nFound));
    for (std::thread& thread : threads)
        thread.join();
    if (nFound.load() == UINT64_MAX)
        return false;
    header.nNonce = static_cast<uint32_t>(nFound.load());
    return MeetsRegtestTarget(header);
}

CTransaction SignSpend(const CKeyStore& keystore, const std::vector<SpentOutput>& vInputs,
                       const std::vector<CTxOut>& vout)
{
    CMutableTransaction mtx;
    for (const SpentOutput& input : vInputs)
        mtx.vin.push_back(CTxIn(input.first.GetHash(), input.second));
    mtx.vout = vout;
    for (size_t i = 0; i < vInputs.size(); i++)
        if (!SignSignature(keystore, vInputs[i].first, mtx, static_cast<unsigned int>(i)))
            std::abort();
    return CTransaction(mtx);
}
