/*
 * Loads and saves the global masternodeMan through one shared file description, so reading and
 * writing use the same name and magic text.
 */
#include "masternode/masternodecache.h"

CCacheFile<CMasternodeMan> MasternodeCacheFile()
{
    return CCacheFile<CMasternodeMan>("mncache.dat", "MasternodeCache", "Invalid masternode cache magic message");
}

CacheReadResult LoadMasternodeCache()
{
    return MasternodeCacheFile().Load(masternodeMan);
}

bool DumpMasternodeCache()
{
    return MasternodeCacheFile().Dump(masternodeMan);
}
