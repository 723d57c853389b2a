// The floor tool of the start-up benchmark: opens the LevelDB databases a node opens at
// start-up (the block index, the coins, the zerocoin and the spork databases of a data
// directory) as it opens them, and reads every record of each. Prints the milliseconds
// that took, from before the first open to after the last close.
//
//   bench_leveldb_scan <network data directory, e.g. DATADIR/regtest>

#include "leveldbwrapper.h"

#include <leveldb/iterator.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <network data directory>\n", argv[0]);
        return 2;
    }
    const boost::filesystem::path dir(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    size_t nRecords = 0;
    try {
        for (const char* pszDatabase : {"blocks/index", "chainstate", "zerocoin", "sporks"}) {
            const CLevelDBWrapper db(dir / pszDatabase, 8 << 20);
            std::unique_ptr<leveldb::Iterator> it(db.NewIterator());
            for (it->SeekToFirst(); it->Valid(); it->Next())
                nRecords++;
            if (!ScanEndedCleanly(*it, pszDatabase))
                return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.3f ms %zu records\n", elapsed.count(), nRecords);
    return 0;
}
