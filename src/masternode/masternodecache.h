#ifndef ZELQUENT_MASTERNODE_MASTERNODECACHE_H
#define ZELQUENT_MASTERNODE_MASTERNODECACHE_H

// mncache.dat: the masternode list between runs (magic text "MasternodeCache").

#include "masternode/cachefile.h"
#include "masternode/masternodeman.h"

template <>
struct CacheFileObject<CMasternodeMan> {
    static constexpr const char* strName = "Masternode manager";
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
