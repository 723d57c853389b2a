/*
 * Exercises CLevelDBWrapper and CLevelDBBatch: typed records, the byte layout of keys, memory-only
 * and wiped databases, and the way LevelDB failures turn into a leveldb_error and a log line.
 * Tests that open one path repeatedly do so in inner scopes, because LevelDB lets a directory be
 * open only once at a time and the wrapper's destructor has to release it first. Where log text
 * matters, the work runs inside CaptureLog and the returned string is compared afterwards.
 */
#include "leveldbwrapper.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"

namespace fs = boost::filesystem;

namespace {

class LevelDBWrapperTest : public StorageTest
{
protected:
    // A child of the data directory, so a test can remove it or check that it was never created
    // without touching the directory itself.
    fs::path DbPath() const { return pathDataDir / "db"; }
};

TEST_F(LevelDBWrapperTest, TypedRecordsRoundTrip)
{
    CLevelDBWrapper db(DbPath(), 1 << 20);
    const auto key = std::make_pair('k', uint256(7));
    uint64_t nValue = 0;

    // An absent key is a quiet false.
    std::string strLog = CaptureLog([&] {
        EXPECT_FALSE(db.Read(key, nValue));
        EXPECT_FALSE(db.Exists(key));
    });
    EXPECT_EQ(strLog, "");

    // The explicit type matters: a record holds the serialized bytes of the type passed to Write,
    // and a later Read must ask for a type that fits them.
    EXPECT_TRUE(db.Write(key, uint64_t(0x0102030405060708)));
    EXPECT_TRUE(db.Exists(key));
    EXPECT_TRUE(db.Read(key, nValue));
    EXPECT_EQ(nValue, 0x0102030405060708u);

    // Stored bytes too short for the asked type read as absent, without an exception.
    EXPECT_TRUE(db.Write('s', uint32_t(5)));
    uint256 hash;
    EXPECT_FALSE(db.Read('s', hash));
    // The failed read leaves the record in place, so asking with the stored type still succeeds.
    uint32_t n32 = 0;
    EXPECT_TRUE(db.Read('s', n32));
    EXPECT_EQ(n32, 5u);

    EXPECT_TRUE(db.Erase(key));
    EXPECT_FALSE(db.Exists(key));
    // Erasing what is not there succeeds as well.
    EXPECT_TRUE(db.Erase(key));

    // The batch only collects changes; db sees them when WriteBatch applies them together. The
    // record under 's' is still present from above, which makes the batched erase observable.
    CLevelDBBatch batch;
    batch.Write('a', uint32_t(1));
    batch.Write('b', uint32_t(2));
    batch.Erase('s');
    EXPECT_TRUE(db.WriteBatch(batch, true));
    EXPECT_TRUE(db.Exists('a'));
    EXPECT_TRUE(db.Exists('b'));
    EXPECT_FALSE(db.Exists('s'));
    EXPECT_TRUE(db.Sync());
}

TEST_F(LevelDBWrapperTest, KeysAreStoredInTheirDiskForm)
{
    CLevelDBWrapper db(DbPath(), 0);
    uint256 id;
    *id.begin() = 0xab;
    db.Write(std::make_pair('c', id), int32_t(-2));
    db.Write(std::make_pair('f', int32_t(3)), uint8_t(1));
    db.Write(std::make_pair('F', std::string("txindex")), '1');

    std::vector<std::string> vKeys;
    // Declared after db and therefore destroyed before it, as LevelDB requires of its iterators.
    std::unique_ptr<leveldb::Iterator> it(db.NewIterator());
    for (it->SeekToFirst(); it->Valid(); it->Next())
        vKeys.push_back(it->key().ToString());
    // Valid() turns false at the end of the data and also on a read error; only the status tells
    // them apart.
    ASSERT_TRUE(it->status().ok());
    ASSERT_EQ(vKeys.size(), 3u);
    // Bytewise order: 'F' (0x46) < 'c' (0x63) < 'f' (0x66).
    EXPECT_EQ(vKeys[0], std::string("F\x07txindex", 9));
    // Lengths are explicit because these keys contain zero bytes, which would end a C string. The
    // id adds its 32 raw bytes without a length prefix, so this key has 1 + 32 = 33 bytes.
    EXPECT_EQ(vKeys[1], std::string("c\xab", 2) + std::string(31, '\0'));
    // The integer 3 is stored little-endian as 03 00 00 00. Iteration therefore does not follow
    // numeric order: 256, stored as 00 01 00 00, would sort before 3.
    EXPECT_EQ(vKeys[2], std::string("f\x03\x00\x00\x00", 5));

    // Seeking to the type character and a zero id lands on the first record of the range.
    SeekToKey(*it, std::make_pair('c', uint256()));
    ASSERT_TRUE(it->Valid());
    EXPECT_EQ(it->key().ToString(), vKeys[1]);
}

TEST_F(LevelDBWrapperTest, MemoryOnlyDatabaseTouchesNoDirectory)
{
    std::string strLog = CaptureLog([&] {
        // The third argument asks for memory only, the fourth for a wipe. With both set, the log
        // must still lack the wiping and opening lines that name a directory.
        CLevelDBWrapper db(DbPath(), 1 << 16, true, true);
        EXPECT_TRUE(db.Write('x', uint32_t(9)));
        uint32_t n = 0;
        EXPECT_TRUE(db.Read('x', n));
        EXPECT_EQ(n, 9u);
    });
    EXPECT_EQ(strLog, "Opened LevelDB successfully\n");
    EXPECT_FALSE(fs::exists(DbPath()));

    // Every construction starts empty.
    CLevelDBWrapper db(DbPath(), 1 << 16, true);
    EXPECT_FALSE(db.Exists('x'));
}

TEST_F(LevelDBWrapperTest, WipeStartsEmpty)
{
    // Wiping where no database exists creates the directory and an empty database.
    std::string strLog = CaptureLog([&] {
        CLevelDBWrapper db(DbPath(), 1 << 16, false, true);
        db.Write('x', uint32_t(1));
    });
    const std::string strPath = DbPath().string();
    EXPECT_EQ(strLog, "Wiping LevelDB in " + strPath + "\nOpening LevelDB in " + strPath +
                          "\nOpened LevelDB successfully\n");
    EXPECT_TRUE(fs::is_directory(DbPath()));

    {
        // Reopening without the wipe flag proves that the record was stored, so its absence
        // further down is the work of the wipe.
        CLevelDBWrapper db(DbPath(), 1 << 16);
        EXPECT_TRUE(db.Exists('x'));
    }
    CLevelDBWrapper db(DbPath(), 1 << 16, false, true);
    EXPECT_FALSE(db.Exists('x'));
}

TEST_F(LevelDBWrapperTest, CorruptDatabaseIsReportedAsCorrupted)
{
    {
        CLevelDBWrapper db(DbPath(), 1 << 16);
        db.Write('x', uint32_t(1));
    }
    // A CURRENT file that names no manifest is what LevelDB calls corruption.
    fs::ofstream(DbPath() / "CURRENT", std::ios::binary | std::ios::trunc) << "garbage";

    // Stays empty if the constructor does not throw, so the comparison below also catches a
    // missing exception.
    std::string strWhat;
    std::string strLog = CaptureLog([&] {
        try {
            CLevelDBWrapper db(DbPath(), 1 << 16);
        } catch (const leveldb_error& e) {
            strWhat = e.what();
        }
    });
    EXPECT_EQ(strWhat, "Database corrupted");
    // LevelDB words the rest of the message itself, so only its "Corruption: " prefix is matched.
    EXPECT_NE(strLog.find("Opening LevelDB in " + DbPath().string() + "\nCorruption: "), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("Opened LevelDB successfully"), std::string::npos);
}

// Without CURRENT LevelDB would start a new database and delete the tables as obsolete.
TEST_F(LevelDBWrapperTest, RecordsWithoutTheCurrentFileAreCorruptionNotANewDatabase)
{
    // One state of a database directory that then loses CURRENT; fRefused tells whether opening it
    // again must fail.
    struct Case {
        const char* pszName;
        bool fInATable; // reopened once, so that the log's records went into a table
        bool fWritten;
        bool fRefused;
    };
    const Case cases[] = {
        {"records in the log", false, true, true},
        {"records in a table", true, true, true},
        {"an empty log: nothing to lose", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        fs::remove_all(DbPath());
        {
            CLevelDBWrapper db(DbPath(), 1 << 16);
            if (c.fWritten)
                db.Write('x', uint32_t(1));
        }
        // The object is built and destroyed within this one statement, so the directory is closed
        // again before CURRENT is removed.
        if (c.fInATable)
            CLevelDBWrapper db(DbPath(), 1 << 16);
        fs::remove(DbPath() / "CURRENT");
        // Listed after CURRENT is gone, so these are exactly the files that a refused open has to
        // leave behind.
        std::vector<std::string> vBefore;
        for (fs::directory_iterator it(DbPath()), end; it != end; ++it)
            vBefore.push_back(it->path().filename().string());

        std::string strWhat;
        const std::string strLog = CaptureLog([&] {
            try {
                CLevelDBWrapper db(DbPath(), 1 << 16);
            } catch (const leveldb_error& e) {
                strWhat = e.what();
            }
        });
        if (!c.fRefused) {
            EXPECT_EQ(strWhat, "");
            continue;
        }
        EXPECT_EQ(strWhat, "Database corrupted");
        // The exact match shows that the refusal comes before the "Opening LevelDB in" line would
        // be logged.
        EXPECT_EQ(strLog, DbPath().string() + " holds database records but no CURRENT file\n");
        for (const std::string& strName : vBefore)
            EXPECT_TRUE(fs::exists(DbPath() / strName)) << strName;
    }
}

TEST_F(LevelDBWrapperTest, HandleErrorNamesTheKind)
{
    struct Case {
        leveldb::Status status;
        const char* pszWhat;
    };
    // The last two kinds have no text of their own and share the fallback.
    const Case cases[] = {
        {leveldb::Status::Corruption("c"), "Database corrupted"},
        {leveldb::Status::IOError("i"), "Database I/O error"},
        {leveldb::Status::NotFound("n"), "Database entry missing"},
        {leveldb::Status::NotSupported("s"), "Unknown database error"},
        {leveldb::Status::InvalidArgument("a"), "Unknown database error"},
    };
    for (const Case& c : cases) {
        std::string strWhat;
        const std::string strLog = CaptureLog([&] {
            try {
                CLevelDBWrapper::HandleError(c.status);
            } catch (const leveldb_error& e) {
                strWhat = e.what();
            }
        });
        EXPECT_EQ(strWhat, c.pszWhat);
        EXPECT_EQ(strLog, c.status.ToString() + "\n");
    }
    EXPECT_NO_THROW(CLevelDBWrapper::HandleError(leveldb::Status::OK()));
    // A table LevelDB could not map for want of memory: no damage of the database.
    CaptureLog([] {
        // A leveldb::Status carries text but no errno, so strerror supplies the system's wording
        // for ENOMEM. The plain IOError("i") above must still give leveldb_error.
        EXPECT_THROW(CLevelDBWrapper::HandleError(leveldb::Status::IOError("000005.ldb", std::strerror(ENOMEM))),
                     std::bad_alloc);
    });
}

} // namespace
