#include "peersfile.h"

#include "addrman.h"
#include "logging.h"
#include "sync.h"
#include "util.h"
#include "utiltime.h"

#include <cstdint>
#include <exception>

namespace {

// peers.dat's messages put a blank before the colon.
const char* const PEERS_SEP = " :";

// The largest file a manager can write: the envelope, the header fields, every slot of
// both tables held by an entry of its own (62 bytes each) and the new buckets' lists of
// them. A larger file is refused unread.
const uint64_t MAX_PEERS_FILE_SIZE =
    4 + (1 + 1 + 32 + 4 + 4 + 4) +
    uint64_t(ADDRMAN_NEW_BUCKET_COUNT + ADDRMAN_TRIED_BUCKET_COUNT) * ADDRMAN_BUCKET_SIZE * 62 +
    uint64_t(ADDRMAN_NEW_BUCKET_COUNT) * (4 + ADDRMAN_BUCKET_SIZE * 4) + 32;

// One writer of peers.dat at a time (the scheduler, shutdown and RPC may dump at once).
// Taken before the manager's own lock, never under it (doc/lockorder.md).
CMutex cs_peersFile;

} // namespace

CPeersFile::CPeersFile() : path(GetDataDirectory() / "peers.dat") {}

bool CPeersFile::Write(const CAddrMan& addr, CFileReplaceSteps& steps)
{
    LOCK(cs_peersFile);
    CDataStream ssPeers = BeginEnvelope();
    try {
        ssPeers << addr;
    } catch (const std::exception& e) {
        return LogError("%s : Serialize or I/O error - %s", "Write", e.what());
    }
    return WriteEnvelopeFile(path, ssPeers, PEERS_SEP, steps);
}

bool ReadPeersData(const std::vector<char>& vchFile, CAddrMan& addr)
{
    CDataStream ssPeers(SER_TYPE_DISK, 0);
    if (!CheckEnvelope(OpenEnvelope(vchFile, ssPeers), PEERS_SEP)) {
        addr.Clear();
        return false;
    }
    try {
        ssPeers >> addr; // leaves the manager empty when it fails
    } catch (const std::exception& e) {
        return LogError("%s : Deserialize or I/O error - %s", "Read", e.what());
    }
    return true;
}

bool CPeersFile::Read(CAddrMan& addr)
{
    std::vector<char> vchFile;
    if (!ReadWholeFile(path, vchFile, PEERS_SEP, MAX_PEERS_FILE_SIZE)) {
        addr.Clear();
        return false;
    }
    return ReadPeersData(vchFile, addr);
}

void DumpAddresses()
{
    const int64_t nStart = GetTimeMilliseconds();
    CAddrMan& addrman = GetAddrMan();
    CPeersFile().Write(addrman);
    LogIfCategory("net", "Flushed %d addresses to peers.dat  %dms\n", addrman.size(), GetTimeMilliseconds() - nStart);
}
