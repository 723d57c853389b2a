#include "logging.h"

#include "sync.h"
#include "utiltime.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

std::atomic<bool> fLogToConsole{false};
std::atomic<bool> fLogWithTimestamps{false};
std::atomic<bool> fLogIPs{false};
std::atomic<bool> fDebugCategoriesOn{false};
std::atomic<bool> fDebugLogReopenRequested{false};

namespace {

const long TRIM_THRESHOLD_BYTES = 10000000;
const long TRIM_KEEP_BYTES = 200000;

// A leaf lock: nothing that locks is called while it is held (doc/lockorder.md).
CMutex mutexDebugLog;
std::string strDebugLogPath GUARDED_BY(mutexDebugLog);
FILE* fileout GUARDED_BY(mutexDebugLog) = nullptr;
// Set by the first open attempt at the current path; a failed open is not retried.
bool fOpenTried GUARDED_BY(mutexDebugLog) = false;
bool fAtLineStart GUARDED_BY(mutexDebugLog) = true;

// The handed category list; a leaf lock (doc/lockorder.md). The generation counts
// hand-overs, so that a thread knows when its copy is out of date without taking the lock.
CMutex csLogCategories;
std::vector<std::string> vLogCategories GUARDED_BY(csLogCategories);
std::atomic<uint64_t> nLogCategoriesGeneration{0};

struct ThreadCategories {
    uint64_t nGeneration;
    std::set<std::string> setCategories;
};
thread_local std::unique_ptr<ThreadCategories> threadDebugCategories;

void ReportOpenFailure(const char* pszWhat, const std::string& strPath, int nErr)
{
    std::fprintf(stderr, "Error: %s debug log file %s: %s\n", pszWhat, strPath.c_str(), std::strerror(nErr));
}

// Opens the file on the first write after a path was handed.
bool EnsureDebugLogOpen() EXCLUSIVE_LOCKS_REQUIRED(mutexDebugLog)
{
    if (fileout != nullptr)
        return true;
    if (strDebugLogPath.empty() || fOpenTried)
        return false;
    fOpenTried = true;
    FILE* file = std::fopen(strDebugLogPath.c_str(), "a");
    if (file == nullptr) {
        ReportOpenFailure("cannot open", strDebugLogPath, errno);
        return false;
    }
    std::setbuf(file, nullptr);
    fileout = file;
    return true;
}

// A failed reopen keeps the old stream.
void ReopenDebugLog() EXCLUSIVE_LOCKS_REQUIRED(mutexDebugLog)
{
    FILE* file = std::fopen(strDebugLogPath.c_str(), "a");
    if (file == nullptr) {
        ReportOpenFailure("cannot reopen", strDebugLogPath, errno);
        return;
    }
    std::setbuf(file, nullptr);
    std::fclose(fileout);
    fileout = file;
}

} // namespace

std::string logging_detail::FormatErrorText(const char* pszError, const char* pszFormat)
{
    std::string str("Error \"");
    str += pszError;
    str += "\" while formatting log message: ";
    str += pszFormat;
    return str;
}

void SetDebugLogPath(const std::string& strPath)
{
    LOCK(mutexDebugLog);
    strDebugLogPath = strPath;
    if (fileout != nullptr) {
        if (!strPath.empty())
            fDebugLogReopenRequested = true;
    } else {
        fOpenTried = false;
    }
}

void SetLogCategories(const std::vector<std::string>& vCategories)
{
    {
        LOCK(csLogCategories);
        vLogCategories = vCategories;
        nLogCategoriesGeneration++;
    }
    fDebugCategoriesOn = !vCategories.empty();
}

void OpenDebugLogOnce()
{
    LOCK(mutexDebugLog);
    EnsureDebugLogOpen();
}

int LogWriteString(const std::string& str)
{
    if (fLogToConsole) {
        const size_t nWritten = std::fwrite(str.data(), 1, str.size(), stdout);
        std::fflush(stdout);
        return static_cast<int>(nWritten);
    }

    LOCK(mutexDebugLog);
    if (!EnsureDebugLogOpen())
        return 0;

    if (fDebugLogReopenRequested.exchange(false))
        ReopenDebugLog();

    const bool fStamp = fLogWithTimestamps && fAtLineStart;
    fAtLineStart = !str.empty() && str.back() == '\n';
    if (!fStamp)
        return static_cast<int>(std::fwrite(str.data(), 1, str.size(), fileout));
    // The file is unbuffered: stamp and text in one write, one system call per line.
    std::string strLine = FormatDateTime("%Y-%m-%d %H:%M:%S", GetTimeOrMock()) + " ";
    const size_t nStamp = strLine.size();
    strLine.append(str);
    const size_t nWritten = std::fwrite(strLine.data(), 1, strLine.size(), fileout);
    return static_cast<int>(nWritten > nStamp ? nWritten - nStamp : 0);
}

bool LogCategoryEnabled(const char* category)
{
    if (category == nullptr)
        return true;
    if (!fDebugCategoriesOn)
        return false;

    if (!threadDebugCategories || threadDebugCategories->nGeneration != nLogCategoriesGeneration.load()) {
        auto pCategories = std::make_unique<ThreadCategories>();
        {
            LOCK(csLogCategories);
            pCategories->nGeneration = nLogCategoriesGeneration.load();
            pCategories->setCategories.insert(vLogCategories.begin(), vLogCategories.end());
        }
        threadDebugCategories = std::move(pCategories);
    }

    const std::set<std::string>& setCategories = threadDebugCategories->setCategories;
    return setCategories.count(std::string()) != 0 || setCategories.count(category) != 0;
}

void TrimDebugLog()
{
    std::string strPath;
    {
        LOCK(mutexDebugLog);
        strPath = strDebugLogPath;
    }
    if (strPath.empty())
        return;

    FILE* file = std::fopen(strPath.c_str(), "r");
    if (file == nullptr)
        return;

    if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) <= TRIM_THRESHOLD_BYTES) {
        std::fclose(file);
        return;
    }

    std::vector<char> vchTail(TRIM_KEEP_BYTES);
    const bool fRead = std::fseek(file, -TRIM_KEEP_BYTES, SEEK_END) == 0 &&
                       std::fread(vchTail.data(), 1, vchTail.size(), file) == vchTail.size();
    std::fclose(file);
    if (!fRead)
        return;

    // Write the tail beside the log and rename it over the log, so that a failure at
    // any step leaves the old log whole.
    const std::string strTemp = strPath + ".tmp";
    FILE* fileTemp = std::fopen(strTemp.c_str(), "w");
    if (fileTemp == nullptr)
        return;
    bool fOk = std::fwrite(vchTail.data(), 1, vchTail.size(), fileTemp) == vchTail.size();
    fOk = std::fflush(fileTemp) == 0 && fOk;
    fOk = std::fclose(fileTemp) == 0 && fOk;

    if (!fOk || std::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        std::remove(strTemp.c_str());
        return;
    }

    // An open log stream still points at the replaced file.
    LOCK(mutexDebugLog);
    if (fileout != nullptr)
        fDebugLogReopenRequested = true;
}
