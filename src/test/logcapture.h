#ifndef ZELQUENT_TEST_LOGCAPTURE_H
#define ZELQUENT_TEST_LOGCAPTURE_H

#include "logging.h"

#include <gtest/gtest.h>

#include <string>

// What the log writes while fn runs, taken from the console.
template <typename Fn>
std::string CaptureLog(Fn fn)
{
    const bool fWasConsole = fLogToConsole;
    fLogToConsole = true;
    testing::internal::CaptureStdout();
    fn();
    std::string strOut = testing::internal::GetCapturedStdout();
    fLogToConsole = fWasConsole;
    return strOut;
}

#endif // ZELQUENT_TEST_LOGCAPTURE_H
