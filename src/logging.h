#ifndef ZELQUENT_LOGGING_H
#define ZELQUENT_LOGGING_H

#include "textformat.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

/**
 * The debug log. Every text goes through LogWriteString, to standard output with
 * -printtoconsole, else to the file that start-up handed over (debug.log in the
 * network-specific data directory). Texts written before that are dropped (console
 * output still works).
 *
 * The writer depends on the formatter and the clock only: start-up reads the options and
 * the data directory and hands it the results (logsetup.h). Owner of every setting below:
 * start-up, before other threads run; tests change them between cases. All are atomic
 * because any thread reads them on every log call.
 */

/** Texts go to standard output instead of debug.log (-printtoconsole). */
extern std::atomic<bool> fLogToConsole;
/** Prefix each debug.log line with "%Y-%m-%d %H:%M:%S " (-logtimestamps). */
extern std::atomic<bool> fLogWithTimestamps;
/** Peer IP addresses may appear in log lines (-logips). */
extern std::atomic<bool> fLogIPs;
/** Category log calls may write at all; SetLogCategories sets it. */
extern std::atomic<bool> fDebugCategoriesOn;
/** Reopen debug.log before the next write; set from the SIGHUP handler. */
extern std::atomic<bool> fDebugLogReopenRequested;

/**
 * Hands the writer the file it appends to. The file opens on the next write, once: a
 * failed open is reported on standard error and not retried. An empty path keeps the
 * texts dropped. A new path while a file is open takes effect on the next write.
 */
void SetDebugLogPath(const std::string& strPath);

/**
 * Hands the writer the enabled debug categories; the empty name enables every one. A
 * non-empty list turns category logging on, an empty one off. Each thread keeps its own
 * copy, made on its first category check after the list was handed.
 */
void SetLogCategories(const std::vector<std::string>& vCategories);

/** Writes one finished text; returns the bytes of it written, 0 when dropped. */
int LogWriteString(const std::string& str);

/** Whether a category's lines are written; a null category always is. */
bool LogCategoryEnabled(const char* category);

/** Opens the handed file unless an open was already tried; nothing without a path. */
void OpenDebugLogOnce();

/** Cuts the handed file to its last 200000 bytes when it has grown past 10000000 bytes. */
void TrimDebugLog();

namespace logging_detail {

/** The line written in place of a text whose format does not fit its arguments. */
std::string FormatErrorText(const char* pszError, const char* pszFormat);

// Without arguments the format is written as it is, with no conversion processing.
inline std::string FormatLogText(const char* pszFormat) { return pszFormat; }
inline std::string FormatLogText(const std::string& strFormat) { return strFormat; }

template <typename T1, typename... Args>
std::string FormatLogText(const char* pszFormat, const T1& arg1, const Args&... args)
{
    try {
        return textformat::FormatToString(pszFormat, arg1, args...);
    } catch (const std::runtime_error& e) {
        // A bad format must never break the caller's control flow.
        return FormatErrorText(e.what(), pszFormat);
    }
}

template <typename T1, typename... Args>
std::string FormatLogText(const std::string& strFormat, const T1& arg1, const Args&... args)
{
    return FormatLogText(strFormat.c_str(), arg1, args...);
}

} // namespace logging_detail

/** Writes one formatted text unconditionally. */
template <typename... Args>
int LogFormatted(const char* pszFormat, const Args&... args)
{
    return LogWriteString(logging_detail::FormatLogText(pszFormat, args...));
}

template <typename... Args>
int LogFormatted(const std::string& strFormat, const Args&... args)
{
    return LogWriteString(logging_detail::FormatLogText(strFormat, args...));
}

/** Writes one formatted text when the category is enabled; formats nothing otherwise. */
template <typename Format, typename... Args>
int LogIfCategory(const char* category, const Format& format, const Args&... args)
{
    if (!LogCategoryEnabled(category))
        return 0;
    return LogWriteString(logging_detail::FormatLogText(format, args...));
}

/** Writes "ERROR: " + the formatted text + "\n" and returns false. */
template <typename Format, typename... Args>
bool LogError(const Format& format, const Args&... args)
{
    LogWriteString("ERROR: " + logging_detail::FormatLogText(format, args...) + "\n");
    return false;
}

#endif // ZELQUENT_LOGGING_H
