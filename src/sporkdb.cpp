/*
 * Stores and fetches spork messages by id through the inherited LevelDB wrapper. Writing, reading
 * and the existence test all cast the id to int32_t, which fixes the key width; they must stay in
 * step.
 */
#include "sporkdb.h"

#include "logging.h"
#include "masternode/sporknames.h"
#include "util.h"

CSporkDB* pSporkDB = nullptr;

CSporkDB::CSporkDB(size_t nCacheSize, bool fMemory, bool fWipe)
    : CLevelDBWrapper(GetDataDirectory() / "sporks", nCacheSize, fMemory, fWipe)
{
}

bool CSporkDB::WriteSpork(int nSporkID, const CSporkMessage& spork)
{
    LogFormatted("Wrote spork %s to database\n", GetSporkNameByID(nSporkID));
    return Write(static_cast<int32_t>(nSporkID), spork);
}

bool CSporkDB::ReadSpork(int nSporkID, CSporkMessage& spork) const
{
    return Read(static_cast<int32_t>(nSporkID), spork);
}

bool CSporkDB::SporkExists(int nSporkID) const
{
    return Exists(static_cast<int32_t>(nSporkID));
}
