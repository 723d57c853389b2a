// Test tool: writes a regression-test chain of a chosen length, with spends signed by the
// fixed test keys, as an import file (block-file format, as -loadblock and bootstrap.dat
// read it). The daemon tests feed it to real nodes. With --zerocoin the chain also mints
// and spends the fixed chain coins. With --private-spend its last block also spends chain
// coin <coin> privately, claiming the first denomination given (the coin's own, or another
// to forge the claim), and a sibling of that block follows it for each further one.
// --chain-coins writes the data file of those coins.
//
//   make_regtest_chain <file> <length> [--zerocoin [--private-spend <coin> <denomination>...]]
//   make_regtest_chain --chain-coins <count> > src/test/data/zerocoin_chain_coins.h

#include "chainparams.h"
#include "key.h"
#include "pubkey.h"
#include "test/regtestchainfile.h"
#include "test/zerocoinchaincoins.h"
#include "zerocoin/denominations.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace
{

/** Prints the data file of the first nCount chain coins, denominations 1, 5, 10 in turn. */
void PrintChainCoins(int nCount)
{
    const ZerocoinDenomination denominations[] = {ZQ_ONE, ZQ_FIVE, ZQ_TEN};
    std::printf("// The fixed coins of the zerocoin regression-test chains, written by\n"
                "// make_regtest_chain --chain-coins %d (see test/zerocoinchaincoins.h).\n\n"
                "#ifndef ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_COINS_H\n#define ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_COINS_H\n\n"
                "struct ZerocoinChainCoin {\n    int nDenomination;\n    const char* pszSecret;\n"
                "    const char* pszSerial;\n    const char* pszRandomness;\n    const char* pszValue;\n};\n\n"
                "static const ZerocoinChainCoin ZEROCOIN_CHAIN_COINS[] = {\n",
                nCount);
    for (int i = 0; i < nCount; ++i) {
        const zerocoin::PrivateCoin coin = MakeChainCoin(i, denominations[i % 3]);
        CKey key;
        key.SetPrivKey(coin.GetPrivKey(), true);
        const CBigNum bnSecret(uint256(std::vector<unsigned char>(key.begin(), key.end())));
        std::printf("    {%d, \"%s\",\n     \"%s\",\n     \"%s\",\n     \"%s\"},\n",
                    ZerocoinDenominationToInt(coin.GetPublicCoin().GetDenomination()), bnSecret.GetHex().c_str(),
                    coin.GetSerialNumber().GetHex().c_str(), coin.GetRandomness().GetHex().c_str(),
                    coin.GetPublicCoin().GetValue().GetHex().c_str());
    }
    std::printf("};\n\n#endif // ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_COINS_H\n");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::string(argv[1]) == "--chain-coins") {
        SelectParams(CBaseChainParams::REGTEST);
        EllipticCurveStart();
        PrintChainCoins(std::atoi(argv[2]));
        EllipticCurveStop();
        return 0;
    }
    const bool fZerocoin = argc >= 4 && std::string(argv[3]) == "--zerocoin";
    const bool fPrivateSpend = argc >= 7 && fZerocoin && std::string(argv[4]) == "--private-spend";
    if (argc != 3 && !(argc == 4 && fZerocoin) && !fPrivateSpend) {
        std::fprintf(stderr, "usage: %s <file> <length> [--zerocoin [--private-spend <coin> <denomination>...]]\n",
                     argv[0]);
        return 2;
    }
    char* pszEnd = nullptr;
    const long nLength = std::strtol(argv[2], &pszEnd, 10);
    if (pszEnd == argv[2] || *pszEnd != '\0' || nLength < 0) {
        std::fprintf(stderr, "%s: the length must be a number of blocks\n", argv[0]);
        return 2;
    }

    SelectParams(CBaseChainParams::REGTEST);
    EllipticCurveStart();
    CVerifyContextHandle* pverify = new CVerifyContextHandle(); // the signer verifies what it signs
    int nResult = 0;
    try {
        std::vector<std::vector<CTransaction>> vTipVariants;
        for (int i = 6; fPrivateSpend && i < argc; ++i) {
            const ZerocoinDenomination denomination = ZerocoinDenominationFromInt(std::atoi(argv[i]));
            if (denomination == ZQ_ERROR)
                throw std::invalid_argument(std::string("no denomination ") + argv[i]);
            vTipVariants.push_back({ChainCoinPrivateSpend(static_cast<size_t>(std::atoi(argv[5])),
                                                          static_cast<int>(nLength), denomination)});
        }
        const std::vector<CBlock> vBlocks =
            BuildRegtestChain(static_cast<int>(nLength), 0, 0, fZerocoin, vTipVariants);
        if (!WriteImportFile(argv[1], vBlocks)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            nResult = 1;
        } else {
            std::printf("%s: %ld blocks, tip %s\n", argv[1], nLength,
                        nLength == 0 ? Params().HashGenesisBlock().ToString().c_str()
                                     : vBlocks[nLength - 1].GetHash().ToString().c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        nResult = 1;
    }
    delete pverify;
    EllipticCurveStop();
    return nResult;
}
