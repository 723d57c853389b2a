#include "masternode/masternodecache.h"

#include "logging.h"

CCacheFile<CMasternodeMan> MasternodeCacheFile()
{
    return CCacheFile<CMasternodeMan>("mncache.dat", "MasternodeCache", "Invalid masternode cache magic message");
}

CacheReadResult LoadMasternodeCache()
{
    const CacheReadResult result = MasternodeCacheFile().Read(masternodeMan);
    if (result == CacheReadResult::ReadNoFile)
        LogFormatted("Missing masternode cache file - mncache.dat, will try to recreate\n");
    else if (result != CacheReadResult::ReadOk)
        LogFormatted("Error reading mncache.dat: %s\n", result == CacheReadResult::ReadBadPayload ?
                                                            "magic is ok but data has invalid format, will try to recreate" :
                                                            "file format is unknown or invalid, it is moved aside at shutdown");
    return result;
}

bool DumpMasternodeCache()
{
    return MasternodeCacheFile().Dump(masternodeMan);
}
