#ifndef ZELQUENT_LEVELDBWRAPPER_H
#define ZELQUENT_LEVELDBWRAPPER_H

// The typed front over one LevelDB database that every key-value store of the node uses.
//
// Keys and values are the disk serialization (SER_TYPE_DISK, client version) of typed
// objects. A key is one type character, alone or followed at once by an id (a uint256 as
// its 32 bytes, least significant first; an int32 as 4 bytes little endian; a string
// with its compact-size length). LevelDB orders keys bytewise, so all records of one
// type character form one contiguous range; the scans of the databases rely on that.

#include <cstddef>
#include <stdexcept>
#include <string>

#include <boost/filesystem/path.hpp>
#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include "clientversion.h"
#include "serialize.h"
#include "streams.h"

namespace leveldb {
class Env;
}

// Every database failure other than "not found"; the message names the kind only. A
// failure of a database carries its directory and LevelDB's own text (the file and the
// system's reason), so that what the user is told can name both.
class leveldb_error : public std::runtime_error
{
    boost::filesystem::path pathDatabase;
    std::string strStatus;
    bool fOpening = false;

public:
    explicit leveldb_error(const std::string& msg) : std::runtime_error(msg) {}
    leveldb_error(const std::string& msg, const boost::filesystem::path& pathDatabaseIn, const std::string& strStatusIn,
                  bool fOpeningIn)
        : std::runtime_error(msg), pathDatabase(pathDatabaseIn), strStatus(strStatusIn), fOpening(fOpeningIn)
    {
    }
    /** The database's directory; empty when the failure was raised without one. */
    const boost::filesystem::path& Database() const { return pathDatabase; }
    const std::string& Status() const { return strStatus; }
    /** The database could not be opened (else an operation on an open one failed). */
    bool IsOpening() const { return fOpening; }
};

// Serializes one object the way keys and values are stored; the stream wipes its buffer.
template <typename T>
void SerializeForDisk(CDataStream& ss, const T& obj)
{
    ss.reserve(GetSerializeSize(obj, SER_TYPE_DISK, nClientVersionNumber));
    ss << obj;
}

// One atomic group of puts and deletes, applied by CLevelDBWrapper::WriteBatch.
class CLevelDBBatch
{
    friend class CLevelDBWrapper;

    leveldb::WriteBatch batch;

public:
    template <typename K, typename V>
    void Write(const K& key, const V& value)
    {
        CDataStream ssKey(SER_TYPE_DISK, nClientVersionNumber);
        SerializeForDisk(ssKey, key);
        CDataStream ssValue(SER_TYPE_DISK, nClientVersionNumber);
        SerializeForDisk(ssValue, value);
        batch.Put(leveldb::Slice(ssKey.data(), ssKey.size()), leveldb::Slice(ssValue.data(), ssValue.size()));
    }

    template <typename K>
    void Erase(const K& key)
    {
        CDataStream ssKey(SER_TYPE_DISK, nClientVersionNumber);
        SerializeForDisk(ssKey, key);
        batch.Delete(leveldb::Slice(ssKey.data(), ssKey.size()));
    }
};

// Open from construction to destruction; there is no reopen. Holds no lock: concurrent
// calls rely on LevelDB's own thread safety, and callers that need one consistent view
// across calls serialize themselves.
class CLevelDBWrapper
{
    // The in-memory environment of a memory-only database, else null.
    leveldb::Env* penv;
    leveldb::Options options;
    // Point reads: checksums verified, blocks kept in the block cache.
    leveldb::ReadOptions readoptions;
    // Scans: checksums verified, blocks not added to the cache, so a full scan does not
    // evict what point reads keep hot.
    leveldb::ReadOptions iteroptions;
    leveldb::WriteOptions writeoptions;
    leveldb::WriteOptions syncoptions;
    leveldb::DB* pdb;
    // The directory (empty for a database in memory).
    boost::filesystem::path pathDatabase;

    // Throws the failure (leveldb_error with this database's directory) unless it is ok.
    void CheckStatus(const leveldb::Status& status, bool fOpening = false) const;

    // Reads the raw value; false when absent, throws on any other failure.
    bool ReadRaw(const CDataStream& ssKey, std::string& strValue) const;

public:
    /**
     * Opens (fWipe: first destroys) the database in the directory path, or, with
     * fMemory, an empty one that lives in memory only. nCacheSize bytes are split
     * between the block cache (half) and the write buffer (a quarter). Throws
     * leveldb_error when the database cannot be opened.
     */
    CLevelDBWrapper(const boost::filesystem::path& path, size_t nCacheSize, bool fMemory = false,
                    bool fWipe = false);
    virtual ~CLevelDBWrapper();

    CLevelDBWrapper(const CLevelDBWrapper&) = delete;
    CLevelDBWrapper& operator=(const CLevelDBWrapper&) = delete;

    /** Returns on success; otherwise logs the status text and throws leveldb_error (of
     *  the database in the directory, when one is given), or std::bad_alloc for a failure
     *  for want of memory. */
    static void HandleError(const leveldb::Status& status, const boost::filesystem::path& pathDatabase = {},
                            bool fOpening = false);

    /**
     * Test hook: the environment that on-disk databases opened from now on use in place
     * of LevelDB's default one (null restores the default). Not owned; set it only
     * while no database is being opened.
     */
    static void SetEnvironmentForTests(leveldb::Env* env);

    /** False when the key is absent or its value does not deserialize into value. */
    template <typename K, typename V>
    bool Read(const K& key, V& value) const
    {
        CDataStream ssKey(SER_TYPE_DISK, nClientVersionNumber);
        SerializeForDisk(ssKey, key);
        std::string strValue;
        if (!ReadRaw(ssKey, strValue))
            return false;
        try {
            CDataStream ssValue(strValue.data(), strValue.data() + strValue.size(), SER_TYPE_DISK,
                                nClientVersionNumber);
            ssValue >> value;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    template <typename K>
    bool Exists(const K& key) const
    {
        CDataStream ssKey(SER_TYPE_DISK, nClientVersionNumber);
        SerializeForDisk(ssKey, key);
        std::string strValue;
        return ReadRaw(ssKey, strValue);
    }

    // The typed writes return true or throw; they never return false.
    template <typename K, typename V>
    bool Write(const K& key, const V& value)
    {
        CLevelDBBatch batch;
        batch.Write(key, value);
        return WriteBatch(batch);
    }

    template <typename K>
    bool Erase(const K& key)
    {
        CLevelDBBatch batch;
        batch.Erase(key);
        return WriteBatch(batch);
    }

    bool WriteBatch(CLevelDBBatch& batch, bool fSync = false);

    /** Makes everything committed before durable (an empty synchronous batch). */
    bool Sync();

    /** A scan over the whole database; the caller owns and deletes it. */
    leveldb::Iterator* NewIterator() const;
};

/** A stream over the bytes of a key or value met by a scan, to deserialize them from. */
inline CDataStream DiskStream(const leveldb::Slice& slice)
{
    return CDataStream(slice.data(), slice.data() + slice.size(), SER_TYPE_DISK, nClientVersionNumber);
}

/** Positions a scan at the first record whose key is not below key. */
template <typename K>
void SeekToKey(leveldb::Iterator& it, const K& key)
{
    CDataStream ssKey(SER_TYPE_DISK, nClientVersionNumber);
    SerializeForDisk(ssKey, key);
    it.Seek(leveldb::Slice(ssKey.data(), ssKey.size()));
}

/**
 * A scan whose iterator became invalid because of a read error looks just like one that
 * reached the end: only the status tells them apart. False (logged as a failed read of
 * the scan named pszScan, with LevelDB's text) when the scan did not end cleanly; throws
 * std::bad_alloc when it ended for want of memory, which is no damage.
 */
bool ScanEndedCleanly(const leveldb::Iterator& it, const char* pszScan);

#endif // ZELQUENT_LEVELDBWRAPPER_H
