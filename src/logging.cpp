#include "logging.h"

#include "chainparamsbase.h"
#include "sync.h"
#include "util.h"
#include "utiltime.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace fs = boost::filesystem;

bool fLogToConsole = false;
bool fLogWithTimestamps = false;
bool fLogIPs = false;
bool fDebugCategoriesOn = false;
std::atomic<bool> fDebugLogReopenRequested{false};

namespace {

const char* const DEBUG_LOG_NAME = "debug.log";
const long TRIM_THRESHOLD_BYTES = 10000000;
const long TRIM_KEEP_BYTES = 200000;

std::once_flag debugLogOpenOnce;
CMutex mutexDebugLog;
// Guarded by mutexDebugLog once the one-time open has run.
FILE* fileout = nullptr;
fs::path pathDebugLog;
bool fAtLineStart = true;

// Set while this thread opens the log: anything it logs meanwhile (the data-directory
// lookup may) is dropped instead of re-entering the once-flag.
thread_local bool fInsideLogOpen = false;

// Built on the thread's first category check; later option changes do not reach it.
thread_local std::unique_ptr<std::set<std::string>> threadDebugCategories;

void ReportOpenFailure(const char* pszWhat, const fs::path& path, int nErr)
{
    std::fprintf(stderr, "Error: %s debug log file %s: %s\n", pszWhat, path.string().c_str(),
                 std::strerror(nErr));
}

void OpenDebugLogNow()
{
    fInsideLogOpen = true;
    fs::path pathDir;
    try {
        pathDir = GetDataDirectory(true);
    } catch (const fs::filesystem_error& e) {
        fInsideLogOpen = false;
        std::fprintf(stderr, "Error: cannot open debug log file: %s\n", e.what());
        return;
    }
    fInsideLogOpen = false;
    // An empty path means -datadir is not a directory: never fall back to a
    // debug.log in whatever the working directory happens to be.
    if (pathDir.empty()) {
        std::fprintf(stderr, "Error: cannot open debug log file: the data directory does not exist\n");
        return;
    }
    const fs::path path = pathDir / DEBUG_LOG_NAME;

    FILE* file = std::fopen(path.string().c_str(), "a");
    if (file == nullptr) {
        ReportOpenFailure("cannot open", path, errno);
        return;
    }
    std::setbuf(file, nullptr);

    LOCK(mutexDebugLog);
    pathDebugLog = path;
    fileout = file;
}

// Caller holds mutexDebugLog. A failed reopen keeps the old stream.
void ReopenDebugLog()
{
    FILE* file = std::fopen(pathDebugLog.string().c_str(), "a");
    if (file == nullptr) {
        ReportOpenFailure("cannot reopen", pathDebugLog, errno);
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

void OpenDebugLogOnce()
{
    std::call_once(debugLogOpenOnce, OpenDebugLogNow);
}

int LogWriteString(const std::string& str)
{
    if (fLogToConsole) {
        const size_t nWritten = std::fwrite(str.data(), 1, str.size(), stdout);
        std::fflush(stdout);
        return static_cast<int>(nWritten);
    }

    if (!AreBaseParamsConfigured() || fInsideLogOpen)
        return 0;

    OpenDebugLogOnce();

    LOCK(mutexDebugLog);
    if (fileout == nullptr)
        return 0;

    if (fDebugLogReopenRequested.exchange(false))
        ReopenDebugLog();

    if (fLogWithTimestamps && fAtLineStart) {
        const std::string strStamp = FormatDateTime("%Y-%m-%d %H:%M:%S", GetTimeOrMock()) + " ";
        std::fwrite(strStamp.data(), 1, strStamp.size(), fileout);
    }
    fAtLineStart = !str.empty() && str.back() == '\n';

    return static_cast<int>(std::fwrite(str.data(), 1, str.size(), fileout));
}

bool LogCategoryEnabled(const char* category)
{
    if (category == nullptr)
        return true;
    if (!fDebugCategoriesOn)
        return false;

    if (!threadDebugCategories) {
        const std::vector<std::string> vDebug = GetArgValueList("-debug");
        auto setCategories = std::make_unique<std::set<std::string>>(vDebug.begin(), vDebug.end());
        // The product category stands for the masternode-network and zerocoin ones.
        if (setCategories->count("zelquent")) {
            for (const char* psz : {"obfuscation", "roruro", "masternode", "mnpayments", "zero",
                                    "mnbudget", "precompute", "staking"})
                setCategories->insert(psz);
        }
        threadDebugCategories = std::move(setCategories);
    }

    // A bare -debug (empty name) enables every category.
    return threadDebugCategories->count(std::string()) != 0 ||
           threadDebugCategories->count(category) != 0;
}

void TrimDebugLog()
{
    if (!AreBaseParamsConfigured())
        return;
    const fs::path pathDir = GetDataDirectory(true);
    if (pathDir.empty())
        return; // no data directory: a debug.log in the working directory is not ours
    const fs::path path = pathDir / DEBUG_LOG_NAME;

    FILE* file = std::fopen(path.string().c_str(), "r");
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
    const fs::path pathTemp = path.string() + ".tmp";
    FILE* fileTemp = std::fopen(pathTemp.string().c_str(), "w");
    if (fileTemp == nullptr)
        return;
    bool fOk = std::fwrite(vchTail.data(), 1, vchTail.size(), fileTemp) == vchTail.size();
    fOk = std::fflush(fileTemp) == 0 && fOk;
    fOk = std::fclose(fileTemp) == 0 && fOk;

    boost::system::error_code ec;
    if (fOk)
        fs::rename(pathTemp, path, ec);
    if (!fOk || ec) {
        fs::remove(pathTemp, ec);
        return;
    }

    // An open log stream still points at the replaced file.
    LOCK(mutexDebugLog);
    if (fileout != nullptr)
        fDebugLogReopenRequested = true;
}
