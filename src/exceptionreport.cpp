/*
 * Turns a caught exception into one text with its type, message, program path and thread, then
 * sends that text to the log, to stderr and to the run-time warning.
 */
#include "exceptionreport.h"

#include <cstdio>
#include <typeinfo>

#include <unistd.h>

#include "logging.h"
#include "runtimewarning.h"
#include "textformat.h"

namespace {

std::string ProgramPath()
{
    // readlink adds no terminating zero and cuts a long path silently, so a result that fills the
    // buffer is rejected: 259 bytes is the longest path returned.
    char buf[260];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf));
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(buf))
        return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

} // namespace

std::string FormatExceptionText(const std::exception* pex, const char* pszThread)
{
    const std::string strPath = ProgramPath();
    if (pex) {
        // typeid on the dereferenced pointer gives the dynamic type, so a derived exception is
        // reported under its own, implementation-defined name.
        const char* pszType = typeid(*pex).name();
        if (*pszType == '*')
            ++pszType;
        return FormatToString("EXCEPTION: %s       \n%s       \n%s in %s       \n", pszType, pex->what(),
                              strPath, pszThread);
    }
    return FormatToString("UNKNOWN EXCEPTION       \n%s in %s       \n", strPath, pszThread);
}

void ReportExceptionAndContinue(const std::exception* pex, const char* pszThread)
{
    try {
        const std::string strMessage = FormatExceptionText(pex, pszThread);
        LogFormatted("\n\n************************\n%s\n", strMessage);
        std::fprintf(stderr, "\n\n************************\n%s\n", strMessage.c_str());
        SetRuntimeWarning(strMessage);
    } catch (...) {
        // Reporting runs inside exception handlers; it must never add an exception.
    }
}
