// The child of the crash test: builds, stores and connects a chain block by block and
// flushes the chain state after every few blocks, reporting each completed flush on its
// standard output as "flushed <height> <block hash>". The parent kills it at a random point.
//
//     flushcrash_child <data directory> <blocks> <seed>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "blocktreedb.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "test/storagechain.h"
#include "util.h"
#include "validationstate.h"

int main(int argc, char* argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s <data directory> <blocks> <seed>\n", argv[0]);
        return 64;
    }
    const std::string strArg = std::string("-datadir=") + argv[1];
    const int nBlocks = atoi(argv[2]);
    std::mt19937 rng(static_cast<unsigned int>(strtoul(argv[3], nullptr, 10)));
    const char* args[] = {argv[0], strArg.c_str()};
    ParseCommandLineOptions(2, args);
    SelectParams(CBaseChainParams::REGTEST);
    ResetDataDirectoryCache();
    boost::filesystem::create_directories(GetDataDirectory() / "blocks");

    pblocktree = new CBlockTreeDB(1 << 20);
    CCoinsViewDB coinsdb(1 << 22);
    LOCK(cs_main);
    pcoinsTip = new CCoinsViewCache(&coinsdb);

    std::vector<CBlock> vBlocks;
    CBlockIndex* pprev = nullptr;
    for (int h = 0; h < nBlocks; ++h) {
        const CTransaction* prevCoinbase = h >= 2 ? &vBlocks.back().vtx[0] : nullptr;
        // Spent scripts of a few kilobytes fill the undo file past its 1 MiB steps, padded
        // blocks the block file past its 16 MiB steps.
        vBlocks.push_back(MakeTestBlock(pprev != nullptr ? pprev->GetBlockHash() : uint256(), h, prevCoinbase,
                                        1000 + rng() % 8000, rng() % 80000));
        CBlockIndex* pindex = StoreTestBlock(vBlocks.back(), pprev);
        if (pindex == nullptr || !ConnectTestBlock(vBlocks.back(), pindex)) {
            fprintf(stderr, "cannot store block %d\n", h);
            return 2;
        }
        pprev = pindex;
        if (h % 3 == 2 || rng() % 4 == 0) {
            CValidationState state;
            if (!FlushStateToDisk(state, FLUSH_ALWAYS)) {
                fprintf(stderr, "flush failed: %s\n", state.GetRejectReason().c_str());
                return 3;
            }
            printf("flushed %d %s\n", h, pindex->GetBlockHash().GetHex().c_str());
            fflush(stdout);
        }
    }
    printf("done\n");
    fflush(stdout);
    return 0;
}
