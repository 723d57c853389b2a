#include "banlistfile.h"

#include "logging.h"
#include "sync.h"
#include "util.h"

#include <cstdint>
#include <exception>

namespace {

// banlist.dat's messages put the colon right after the function name.
const char* const BANLIST_SEP = ":";

// Above any file the map writes: the automatic bans it keeps and a million bans of the
// operator (which have no cap), 58 bytes each, in the envelope. A larger file is refused
// unread.
const uint64_t MAX_BANLIST_FILE_SIZE = 4 + 9 + (MAX_AUTOMATIC_BANS + 1000000) * uint64_t(58) + 32;

// One writer of banlist.dat at a time. Taken with no other lock held (doc/lockorder.md).
CMutex cs_banListFile;

} // namespace

CBanListFile::CBanListFile() : path(GetDataDirectory() / "banlist.dat") {}

bool CBanListFile::Write(const banmap_t& banSet, CFileReplaceSteps& steps)
{
    LOCK(cs_banListFile);
    CDataStream ssBanlist = BeginEnvelope();
    ssBanlist << banSet;
    return WriteEnvelopeFile(path, ssBanlist, BANLIST_SEP, steps);
}

bool ReadBanListData(const std::vector<char>& vchFile, banmap_t& banSet)
{
    banSet.clear();
    CDataStream ssBanlist(SER_TYPE_DISK, 0);
    if (!CheckEnvelope(OpenEnvelope(vchFile, ssBanlist), BANLIST_SEP))
        return false;
    try {
        const uint64_t nCount = ReadCompactSize(ssBanlist);
        for (uint64_t n = 0; n < nCount; n++) {
            CSubNet subnet;
            CBanEntry entry;
            ssBanlist >> subnet >> entry;
            banSet.emplace(subnet, entry); // the first of two equal subnets stays
        }
    } catch (const std::exception& e) {
        banSet.clear(); // never half a list
        return LogError("%s: Deserialize or I/O error - %s", "Read", e.what());
    }
    return true;
}

bool CBanListFile::Read(banmap_t& banSet)
{
    banSet.clear();
    std::vector<char> vchFile;
    if (!ReadWholeFile(path, vchFile, BANLIST_SEP, MAX_BANLIST_FILE_SIZE))
        return false;
    return ReadBanListData(vchFile, banSet);
}
