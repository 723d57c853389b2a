#ifndef ZELQUENT_TEST_UTIL_LOGSYNCS_H
#define ZELQUENT_TEST_UTIL_LOGSYNCS_H

// Header-only: counters of the wallet database library's syncs of, and writes to, the
// environment's log files, for the tests of what an operation costs the disk. Counted
// once a test has installed them (every call still reaches the system), for the rest of
// the process.

#include <db_cxx.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

inline std::atomic<int> nLogSyncs{0};
inline std::atomic<int> nLogWrites{0};

inline bool IsLogFile(int fd)
{
    char szPath[4096];
    const std::string strLink = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(strLink.c_str(), szPath, sizeof(szPath) - 1);
    return n > 0 && std::string(szPath, n).find("/database/log.") != std::string::npos;
}

inline int CountingFileSync(int fd)
{
    if (IsLogFile(fd))
        nLogSyncs++;
    return ::fdatasync(fd);
}

inline ssize_t CountingFileWrite(int fd, const void* buf, size_t nBytes, off_t nOffset)
{
    if (IsLogFile(fd))
        nLogWrites++;
    return ::pwrite(fd, buf, nBytes, nOffset);
}

/** Installs the counters: the library looks them up at every call. */
inline void CountLogSyncs()
{
    static const bool fInstalled =
        db_env_set_func_fsync(CountingFileSync) == 0 && db_env_set_func_pwrite(CountingFileWrite) == 0;
    ASSERT_TRUE(fInstalled);
}

#endif // ZELQUENT_TEST_UTIL_LOGSYNCS_H
