/*
 * Keeps one flag per stream that says whether its GoogleTest capture is still open, so a Take call
 * or the destructor ends it, not both.
 */
#include "test/util/outputcapture.h"

#include "logging.h"

#include <gtest/gtest.h>

#include <cstdio>

OutputCapture::OutputCapture(Streams streams) : fStdout(streams & STDOUT), fStderr(streams & STDERR)
{
    // Text buffered before the capture belongs to whoever wrote it, not to the capture.
    std::fflush(nullptr);
    if (fStdout)
        testing::internal::CaptureStdout();
    if (fStderr)
        testing::internal::CaptureStderr();
}

OutputCapture::~OutputCapture()
{
    if (fStdout)
        testing::internal::GetCapturedStdout();
    if (fStderr)
        testing::internal::GetCapturedStderr();
}

std::string OutputCapture::TakeStdout()
{
    if (!fStdout)
        return std::string();
    // Cleared before the capture ends, so the destructor skips this stream and a second call
    // returns an empty string.
    fStdout = false;
    return testing::internal::GetCapturedStdout();
}

std::string OutputCapture::TakeStderr()
{
    if (!fStderr)
        return std::string();
    fStderr = false;
    return testing::internal::GetCapturedStderr();
}

LogCapture::LogCapture(Streams streams) : OutputCapture(streams), fWasLogToConsole(fLogToConsole)
{
    fLogToConsole = true;
}

LogCapture::~LogCapture()
{
    // Runs before the base destructor, so the earlier console setting is back before an untaken
    // capture is released.
    fLogToConsole = fWasLogToConsole;
}
