// Test tool: writes a regression-test chain of a chosen length, with spends signed by the
// fixed test keys, as an import file (block-file format, as -loadblock and bootstrap.dat
// read it). The daemon tests feed it to real nodes.
//
//   make_regtest_chain <file> <length>

#include "chainparams.h"
#include "key.h"
#include "pubkey.h"
#include "test/regtestchainfile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file> <length>\n", argv[0]);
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
        const std::vector<CBlock> vBlocks = BuildRegtestChain(static_cast<int>(nLength));
        if (!WriteImportFile(argv[1], vBlocks)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            nResult = 1;
        } else {
            std::printf("%s: %ld blocks, tip %s\n", argv[1], nLength,
                        vBlocks.empty() ? Params().HashGenesisBlock().ToString().c_str()
                                        : vBlocks.back().GetHash().ToString().c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        nResult = 1;
    }
    delete pverify;
    EllipticCurveStop();
    return nResult;
}
