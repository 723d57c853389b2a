#ifndef ZELQUENT_MASTERNODE_MASTERNODECACHE_H
#define ZELQUENT_MASTERNODE_MASTERNODECACHE_H

// mncache.dat: the masternode list between runs (magic text "MasternodeCache").

#include "masternode/cachefile.h"
#include "masternode/masternodeman.h"

#include <cstdint>

template <>
struct CacheFileObject<CMasternodeMan> {
    static constexpr const char* strName = "Masternode manager";
    /** Above what the list can write: as many entries as seen broadcasts and those
     *  broadcasts, the seen pings and the asked-for maps, each record at several times its
     *  standard size (an entry or broadcast under 1,000 bytes, a ping under 300, an
     *  asked-for record under 64). */
    static constexpr uint64_t nMaxFileBytes = 2 * CMasternodeMan::MAX_SEEN_BROADCASTS * 1000 +
                                              CMasternodeMan::MAX_SEEN_PINGS * 300 +
                                              3 * CMasternodeMan::MAX_ASKED_FOR_ENTRIES * 64 + (1 << 20);
    static constexpr const char* strMissing = "Missing masternode cache file - mncache.dat, will try to recreate\n";
    static constexpr const char* strDumpName = "Masternode";
    static void CleanUp(CMasternodeMan& list) { list.CheckAndRemove(true); }
};

/** mncache.dat of the network's data directory. */
CCacheFile<CMasternodeMan> MasternodeCacheFile();

/** Start-up: loads the live list and prunes it; a refusal is logged, the list then as the
 *  read left it. */
CacheReadResult LoadMasternodeCache();
/** Shutdown, once the threads that change the list have been joined. */
bool DumpMasternodeCache();

#endif // ZELQUENT_MASTERNODE_MASTERNODECACHE_H
