#ifndef ZELQUENT_SPORKDB_H
#define ZELQUENT_SPORKDB_H

// The last accepted message of every spork, in the directory "sporks" of the network's
// data directory, so that the node knows the sporks after a restart before any peer
// sends them.
//
// One record per spork: key = the spork id as 4 bytes little endian (no prefix byte);
// value = the CSporkMessage in its disk form (20 + compact size + signature bytes).

#include <cstddef>

#include "leveldbwrapper.h"
#include "masternode/sporkmessage.h"

class CSporkDB : public CLevelDBWrapper
{
public:
    CSporkDB(size_t nCacheSize, bool fMemory = false, bool fWipe = false);

    /** Replaces the record of nSporkID; not synchronous. */
    bool WriteSpork(int nSporkID, const CSporkMessage& spork);
    /** False when there is no record or it does not decode. */
    bool ReadSpork(int nSporkID, CSporkMessage& spork) const;
    bool SporkExists(int nSporkID) const;
};

/**
 * The spork database. Owner: start-up's chain-state load creates it (cache 0, on disk,
 * never wiped; anew when a failed load is retried) before the message handler runs;
 * shutdown deletes it after that thread has stopped; both under cs_main. The pointer is
 * constant in between; calls rely on LevelDB's own thread safety.
 */
extern CSporkDB* pSporkDB;

#endif // ZELQUENT_SPORKDB_H
