#ifndef ZELQUENT_TEST_FAILINGENV_H
#define ZELQUENT_TEST_FAILINGENV_H

// A LevelDB environment for tests of the databases' failure paths:
// - reads of table files fail on demand: Arm(n) lets n more reads succeed, then every read
//   fails with an I/O error until Disarm();
// - writes to the log of one database fail on demand: FailLogWritesIn("index");
// - every commit to a database log and every sync of it are recorded as
//   "<directory>:write" and "<directory>:sync", in the order they happen.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <leveldb/env.h>
#include <leveldb/status.h>

#include "leveldbwrapper.h"
#include "sync.h"

class FailingEnv : public leveldb::EnvWrapper
{
    // Reads still allowed; negative: no limit.
    std::atomic<long> nReadsLeft{-1};
    mutable CMutex mutex;
    std::string strFailWritesIn;
    std::vector<std::string> vEvents;

    class ReadFile : public leveldb::RandomAccessFile
    {
        std::unique_ptr<leveldb::RandomAccessFile> base;
        FailingEnv& env;

    public:
        ReadFile(leveldb::RandomAccessFile* baseIn, FailingEnv& envIn) : base(baseIn), env(envIn) {}
        leveldb::Status Read(uint64_t offset, size_t n, leveldb::Slice* result, char* scratch) const override
        {
            if (!env.TakeRead())
                return leveldb::Status::IOError("injected read failure");
            return base->Read(offset, n, result, scratch);
        }
    };

    class LogFile : public leveldb::WritableFile
    {
        std::unique_ptr<leveldb::WritableFile> base;
        FailingEnv& env;
        std::string strDir;

    public:
        LogFile(leveldb::WritableFile* baseIn, FailingEnv& envIn, const std::string& strDirIn)
            : base(baseIn), env(envIn), strDir(strDirIn)
        {
        }
        leveldb::Status Append(const leveldb::Slice& data) override
        {
            if (env.WritesFailIn(strDir))
                return leveldb::Status::IOError("injected write failure");
            return base->Append(data);
        }
        leveldb::Status Close() override { return base->Close(); }
        // The log hands each commit to the system with one flush.
        leveldb::Status Flush() override
        {
            if (!env.Record(strDir, "write"))
                return leveldb::Status::IOError("injected write failure");
            return base->Flush();
        }
        leveldb::Status Sync() override
        {
            if (!env.Record(strDir, "sync"))
                return leveldb::Status::IOError("injected write failure");
            return base->Sync();
        }
    };

    static std::string DirectoryOf(const std::string& fname)
    {
        return boost::filesystem::path(fname).parent_path().filename().string();
    }

    static bool IsLog(const std::string& fname) { return fname.size() > 4 && fname.compare(fname.size() - 4, 4, ".log") == 0; }

    template <typename Open>
    leveldb::Status WrapWritable(const std::string& fname, leveldb::WritableFile** result, Open open)
    {
        leveldb::WritableFile* base = nullptr;
        leveldb::Status s = open(fname, &base);
        if (!s.ok())
            return s;
        *result = IsLog(fname) ? new LogFile(base, *this, DirectoryOf(fname)) : base;
        return s;
    }

public:
    FailingEnv() : leveldb::EnvWrapper(leveldb::Env::Default()) {}

    bool TakeRead()
    {
        long n = nReadsLeft.load();
        while (n >= 0) {
            if (n == 0)
                return false;
            if (nReadsLeft.compare_exchange_weak(n, n - 1))
                return true;
        }
        return true;
    }

    bool WritesFailIn(const std::string& strDir) const
    {
        LOCK(mutex);
        return !strFailWritesIn.empty() && strDir == strFailWritesIn;
    }

    // Records the event; false when writes in that directory are to fail.
    bool Record(const std::string& strDir, const char* pszWhat)
    {
        if (WritesFailIn(strDir))
            return false;
        LOCK(mutex);
        vEvents.push_back(strDir + ":" + pszWhat);
        return true;
    }

    void Arm(long nReads) { nReadsLeft.store(nReads); }
    void Disarm() { nReadsLeft.store(-1); }

    void FailLogWritesIn(const std::string& strDir)
    {
        LOCK(mutex);
        strFailWritesIn = strDir;
    }

    std::vector<std::string> TakeEvents()
    {
        LOCK(mutex);
        std::vector<std::string> v;
        v.swap(vEvents);
        return v;
    }

    leveldb::Status NewRandomAccessFile(const std::string& fname, leveldb::RandomAccessFile** result) override
    {
        leveldb::RandomAccessFile* base = nullptr;
        leveldb::Status s = target()->NewRandomAccessFile(fname, &base);
        if (!s.ok())
            return s;
        *result = new ReadFile(base, *this);
        return s;
    }

    leveldb::Status NewWritableFile(const std::string& fname, leveldb::WritableFile** result) override
    {
        return WrapWritable(fname, result, [this](const std::string& f, leveldb::WritableFile** r) {
            return target()->NewWritableFile(f, r);
        });
    }

    leveldb::Status NewAppendableFile(const std::string& fname, leveldb::WritableFile** result) override
    {
        return WrapWritable(fname, result, [this](const std::string& f, leveldb::WritableFile** r) {
            return target()->NewAppendableFile(f, r);
        });
    }
};

// Installs the environment for the on-disk databases opened while it lives; it must
// outlive them.
class FailingEnvScope
{
public:
    FailingEnv env;
    FailingEnvScope() { CLevelDBWrapper::SetEnvironmentForTests(&env); }
    ~FailingEnvScope() { CLevelDBWrapper::SetEnvironmentForTests(nullptr); }
};

#endif // ZELQUENT_TEST_FAILINGENV_H
