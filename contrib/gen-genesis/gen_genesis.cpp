// Mines the nonce of the genesis block for a given output key, block time and target,
// and prints the nonce, the block hash and the merkle root for src/chainparams.cpp.
//
// Usage: gen_genesis <65-byte output public key as hex> <time> <bits as hex> [threads]
//

#include "chainparams.h"
#include "uint256.h"
#include "utilstrencodings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <output pubkey hex> <time> <bits hex> [threads]\n", argv[0]);
        return 1;
    }
    const std::vector<unsigned char> vchKey = HexToBytes(argv[1]);
    if (vchKey.size() != 65 || vchKey[0] != 0x04) {
        std::fprintf(stderr, "the output key must be a 65-byte uncompressed public key\n");
        return 1;
    }
    const uint32_t nTime = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const uint32_t nBits = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16));
    unsigned int nThreads = argc > 4 ? static_cast<unsigned int>(std::atoi(argv[4])) : std::thread::hardware_concurrency();
    if (nThreads == 0) nThreads = 1;

    const CBlock genesis = CreateGenesisBlock(vchKey, nTime, nBits, 0);
    uint256 target;
    target.SetCompact(nBits);

    // Each thread takes the nonces congruent to its index; the smallest winning nonce is
    // kept so the result does not depend on the thread count.
    std::atomic<uint64_t> nFound{UINT64_MAX};
    std::vector<std::thread> threads;
    for (unsigned int t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t]() {
            CBlockHeader header = genesis;
            for (uint64_t n = t; n <= UINT32_MAX && n < nFound.load(); n += nThreads) {
                header.nNonce = static_cast<uint32_t>(n);
                if (header.GetHash() <= target) {
                    uint64_t cur = nFound.load();
                    while (n < cur && !nFound.compare_exchange_weak(cur, n)) {}
                    return;
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    if (nFound.load() == UINT64_MAX) {
        std::fprintf(stderr, "no nonce meets the target\n");
        return 1;
    }

    CBlockHeader header = genesis;
    header.nNonce = static_cast<uint32_t>(nFound.load());
    std::printf("nonce       %u\n", header.nNonce);
    std::printf("hash        %s\n", header.GetHash().GetHex().c_str());
    std::printf("merkle root %s\n", genesis.hashMerkleRoot.GetHex().c_str());
    return 0;
}
