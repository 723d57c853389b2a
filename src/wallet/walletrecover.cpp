// Salvage of a damaged wallet file.

#include "wallet/walletdb.h"

#include "logging.h"
#include "textformat.h"
#include "utiltime.h"
#include "wallet/dbfiles.h"
#include "wallet/keyrecords.h"
#include "wallet/walletrecordcheck.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include <unistd.h>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

/** Numbered names tried after the backup's own name is taken. */
const int MAX_ASIDE_NAME_TRIES = 1000;

/** What became of the records of one type; every record read is counted once as
 *  written, repeated, undecodable or left out. */
struct SalvageCounts {
    unsigned int nReadOrdinary = 0;
    unsigned int nReadAggressive = 0;
    unsigned int nWritten = 0;
    unsigned int nRepeated = 0;
    unsigned int nRepeatedDiffering = 0;
    unsigned int nUndecodable = 0;
    unsigned int nLeftOut = 0;
};

CDataStream RecordStream(const WipedByteVector& vch)
{
    const char* p = reinterpret_cast<const char*>(vch.data());
    return CDataStream(p, p + vch.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
}

/** The id fields of a record key: the bytes after its type string. */
std::string KeyIdBytes(const WipedByteVector& vchKey)
{
    if (vchKey.empty() || vchKey[0] >= 253 || vchKey[0] + 1u > vchKey.size())
        return std::string();
    return std::string(vchKey.begin() + 1 + vchKey[0], vchKey.end());
}

/** The serialized public key a "keymeta" record (in its key) or a "pool" record (in its
 *  value) belongs to; both records decoded when they were read. */
std::string OwningKeyBytes(const SalvagedRecord& record, const std::string& strType)
{
    if (strType == "keymeta")
        return KeyIdBytes(record.first);
    CKeyPool keypool;
    RecordStream(record.second) >> keypool;
    CDataStream ssPubKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    ssPubKey << keypool.vchPubKey;
    return ssPubKey.str();
}

/** The name of the original set aside at a time: wallet.<time>.bak, then
 *  wallet.<time>.<n>.bak when names are taken. */
std::string AsideName(int64_t nTime, int n)
{
    return n == 0 ? FormatToString("wallet.%d.bak", nTime) : FormatToString("wallet.%d.%d.bak", nTime, n);
}

void LogSalvageCounts(const std::map<std::string, SalvageCounts>& mapCounts)
{
    for (const auto& entry : mapCounts) {
        const SalvageCounts& c = entry.second;
        LogFormatted("Salvage counts %s: read %u (ordinary %u, aggressive %u), written %u, repeated %u (%u with "
                     "differing values), undecodable %u, left out %u\n",
                     entry.first, c.nReadOrdinary + c.nReadAggressive, c.nReadOrdinary, c.nReadAggressive, c.nWritten,
                     c.nRepeated, c.nRepeatedDiffering, c.nUndecodable, c.nLeftOut);
    }
}

} // namespace

std::string CWalletDB::NewestSalvageBackup(const fs::path& pathDir)
{
    const std::regex name("wallet\\.(\\d+)(?:\\.(\\d+))?\\.bak");
    std::pair<int64_t, int> newest(-1, -1);
    boost::system::error_code ec;
    for (fs::directory_iterator it(pathDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string strName = it->path().filename().string();
        std::smatch m;
        if (!std::regex_match(strName, m, name) || m[1].length() > 18 || m[2].length() > 9)
            continue;
        const std::pair<int64_t, int> when(std::stoll(m[1]), m[2].matched ? std::stoi(m[2]) : 0);
        if (when > newest && AsideName(when.first, when.second) == strName)
            newest = when;
    }
    return newest.first < 0 ? std::string() : AsideName(newest.first, newest.second);
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename, int* pnShortage)
{
    return CWalletDB::Recover(dbenv, filename, false, pnShortage);
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename, bool fOnlyKeys, int* pnShortage)
{
    int nShortage = 0;
    if (pnShortage == nullptr)
        pnShortage = &nShortage;
    *pnShortage = 0;
    // The first shortage of the system met: what the caller tells the user is missing.
    const auto noteShortage = [pnShortage](int nResult) {
        if (*pnShortage == 0 && IsSystemShortage(nResult))
            *pnShortage = nResult;
        return nResult;
    };
    LOCK(dbenv.cs_env);
    if (!dbenv.IsOpen())
        return false;
    if (dbenv.GetUseCountLocked(filename) != 0) {
        LogFormatted("CWalletDB::Recover : %s is in use\n", filename);
        return false;
    }
    dbenv.DetachAndForget(filename);

    const fs::path pathDir = dbenv.GetEnvDir();
    const std::string strTemp = SalvageTempName(filename);
    const fs::path pathFile = pathDir / filename;
    const fs::path pathTemp = pathDir / strTemp;

    std::string strError;
    boost::system::error_code ec;
    // The original gets its second name as a link (an older salvage's file of that name is
    // never replaced) and keeps its own until the salvaged file replaces it in one rename:
    // the wallet's name is never free, and a failure leaves the original there. A salvage
    // killed after its link left one that names this file still, and serves; a name that
    // another file holds (a salvage in the same second) gets a number after the time.
    const int64_t nTime = GetTimeOrMock();
    std::string strAside;
    bool fAsideMade = false;
    for (int n = 0; strAside.empty(); n++) {
        const std::string strName = AsideName(nTime, n);
        const fs::path pathName = pathDir / strName;
        const bool fLinked = ::link(pathFile.string().c_str(), pathName.string().c_str()) == 0;
        const int nError = errno;
        if (fLinked) {
            strAside = strName;
            fAsideMade = true;
        } else if (nError == EEXIST && fs::equivalent(pathFile, pathName, ec)) {
            strAside = strName;
        } else if (nError != EEXIST || n == MAX_ASIDE_NAME_TRIES) {
            LogFormatted("Failed to rename %s to %s\n", filename, strName);
            return false;
        }
    }
    const fs::path pathAside = pathDir / strAside;
    SyncDirectory(pathDir);
    LogFormatted("Renamed %s to %s\n", filename, strAside);
    RunDbTestHook("recover-aside");

    auto restore = [&]() {
        fs::remove(pathTemp, ec);
        if (fAsideMade)
            fs::remove(pathAside, ec);
        SyncDirectory(pathDir);
        LogFormatted("CWalletDB::Recover : %s left as it was\n", filename);
        return false;
    };

    // The ordinary dump follows the tree (the live records); the aggressive one reads
    // every page, freed and damaged ones too, and fills in what the first missed.
    std::vector<SalvagedRecord> vOrdinary;
    std::vector<SalvagedRecord> vAggressive;
    noteShortage(dbenv.SalvageDump(strAside, SalvageMode::ORDINARY, vOrdinary));
    noteShortage(dbenv.SalvageDump(strAside, SalvageMode::AGGRESSIVE, vAggressive));
    // A dump that a shortage cut short may miss records: nothing is written from it.
    if (*pnShortage != 0)
        return restore();
    if (vOrdinary.empty() && vAggressive.empty()) {
        LogFormatted("Salvage(aggressive) found no records in %s.\n", strAside);
        return restore();
    }
    LogFormatted("Salvage(aggressive) found %u records\n", static_cast<unsigned int>(vAggressive.size()));
    LogFormatted("Salvage(ordinary) found %u records\n", static_cast<unsigned int>(vOrdinary.size()));

    // A file that verifies holds what the ordinary dump read and nothing else: what only
    // the aggressive one finds there are deleted records (a kill's recovery leaves both) or
    // pieces of them, which a key record can pass for (a public key that is one by chance,
    // another key's encrypted secret); an encrypted key cannot be checked without the pass
    // phrase, so an unlock would find it broken.
    const bool fVerifies = dbenv.VerifyFile(strAside, nullptr) == CDBEnv::FILE_OK;
    unsigned int nNotHeld = 0;

    // One rule for a key met more than once: the first record of it that decodes wins,
    // the ordinary dump's before the aggressive one's.
    std::map<std::string, SalvageCounts> mapCounts;
    std::map<WipedByteVector, const WipedByteVector*> mapChosen;
    std::vector<std::pair<const SalvagedRecord*, std::string>> vWrite;
    // The secrets of the encrypted keys chosen: each key's is its own (its initialisation
    // vector comes from its public key), so a second key with the same one is pieced
    // together.
    std::set<WipedByteVector> setCryptedSecrets;
    for (const std::vector<SalvagedRecord>* pvRecords : {&vOrdinary, &vAggressive}) {
        const bool fOrdinary = pvRecords == &vOrdinary;
        for (const SalvagedRecord& record : *pvRecords) {
            std::string strType;
            std::string strErr;
            const bool fDecodes = CheckWalletRecord(
                RecordStream(record.first), RecordStream(record.second),
                strType, strErr);
            SalvageCounts& counts = mapCounts[strType.empty() ? "(no type)" : strType];
            if (fOrdinary)
                counts.nReadOrdinary++;
            else
                counts.nReadAggressive++;
            auto itChosen = mapChosen.find(record.first);
            if (itChosen != mapChosen.end()) {
                counts.nRepeated++;
                if (*itChosen->second != record.second)
                    counts.nRepeatedDiffering++;
                continue;
            }
            if (!fDecodes) {
                counts.nUndecodable++;
                if (!fOnlyKeys || IsKeyOnlySalvageType(strType))
                    LogFormatted("WARNING: CWalletDB::Recover skipping %s: %s\n", strType, strErr);
                continue;
            }
            if (fOnlyKeys && !IsKeyOnlySalvageType(strType)) {
                counts.nLeftOut++;
                continue;
            }
            if (!fOrdinary && fVerifies) {
                counts.nLeftOut++;
                nNotHeld++;
                continue;
            }
            if (strType == "ckey" && !setCryptedSecrets.insert(record.second).second) {
                counts.nLeftOut++;
                LogFormatted("WARNING: CWalletDB::Recover skipping ckey: its encrypted secret is another key's\n");
                continue;
            }
            mapChosen.emplace(record.first, &record.second);
            vWrite.emplace_back(&record, strType);
        }
    }

    if (nNotHeld != 0)
        LogFormatted("CWalletDB::Recover : %s verifies; %u records only the aggressive salvage found are deleted "
                     "ones, left out\n",
                     strAside, nNotHeld);

    // Key metadata and key-pool entries belong to a key: metadata without its key is a key
    // the aggressive dump pieced together from parts of a page, and a pool entry without its
    // key would fail every key request. The best block goes too: the salvaged wallet is
    // rescanned from the genesis block at its next load, whatever the damage took.
    std::set<std::string> setKeyPubKeys;
    for (const auto& entry : vWrite) {
        if (IsKeyRecordType(entry.second) && entry.second != "mkey")
            setKeyPubKeys.insert(KeyIdBytes(entry.first->first));
    }
    std::map<std::string, unsigned int> mapWithoutKey;
    for (auto it = vWrite.begin(); it != vWrite.end();) {
        const std::string& strType = it->second;
        const bool fWithoutKey = (strType == "keymeta" || strType == "pool") &&
                                 setKeyPubKeys.count(OwningKeyBytes(*it->first, strType)) == 0;
        if (!fWithoutKey && strType != "bestblock") {
            ++it;
            continue;
        }
        mapCounts[strType].nLeftOut++;
        if (fWithoutKey)
            mapWithoutKey[strType]++;
        it = vWrite.erase(it);
    }
    for (const auto& entry : mapWithoutKey)
        LogFormatted("WARNING: CWalletDB::Recover skipping %u %s records: their keys are lost\n", entry.second,
                     entry.first);

    fs::remove(pathTemp, ec);
    Db* pdbCopy = new Db(dbenv.GetDbEnv(), DB_CXX_NO_EXCEPTIONS);
    int ret = noteShortage(pdbCopy->open(nullptr, strTemp.c_str(), "main", DB_BTREE, DB_CREATE, 0600));
    if (ret > 0) {
        LogFormatted("Cannot create database file %s\n", filename);
        pdbCopy->close(0);
        delete pdbCopy;
        return restore();
    }
    bool fOk = true;
    DbTxn* ptxn = dbenv.BeginTxn();
    for (const auto& entry : vWrite) {
        const SalvagedRecord& record = *entry.first;
        Dbt datKey(const_cast<unsigned char*>(record.first.data()), record.first.size());
        Dbt datValue(const_cast<unsigned char*>(record.second.data()), record.second.size());
        ret = noteShortage(pdbCopy->put(ptxn, &datKey, &datValue, DB_NOOVERWRITE));
        if (ret > 0) {
            fOk = false;
            break;
        }
        mapCounts[entry.second].nWritten++;
    }
    RunDbTestHook("recover-written");
    if (ptxn != nullptr) {
        if (fOk)
            fOk = noteShortage(ptxn->commit(0)) == 0;
        else
            ptxn->abort();
    }
    if (noteShortage(pdbCopy->close(0)) != 0)
        fOk = false;
    delete pdbCopy;
    LogSalvageCounts(mapCounts);
    if (!fOk || vWrite.empty()) {
        LogFormatted("CWalletDB::Recover : nothing salvaged into %s\n", filename);
        return restore();
    }
    // The new file holds its records without the logs before it takes the name.
    int nDetachError = 0;
    if (!dbenv.DetachFile(strTemp, &nDetachError)) {
        noteShortage(nDetachError);
        return restore();
    }
    RunDbTestHook("recover-committed");
    if (!dbenv.ReplaceFile(strTemp, filename))
        return restore();
    RunDbTestHook("recover-renamed");
    return true;
}
