#ifndef ZELQUENT_TEST_UTIL_OUTPUTCAPTURE_H
#define ZELQUENT_TEST_UTIL_OUTPUTCAPTURE_H

#include <string>
#include <utility>

/**
 * Takes what the process writes to standard output, standard error or both while the
 * object lives (GoogleTest's capture: one capture of each stream at a time). A stream
 * that is not taken is released, and its text dropped, with the object, also when the
 * test fails or throws in between.
 */
class OutputCapture
{
public:
    enum Streams { STDOUT = 1, STDERR = 2, STDOUT_AND_STDERR = 3 };

    explicit OutputCapture(Streams streams = STDOUT);
    virtual ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    /** What was written since the capture began; ends the capture of that stream. */
    std::string TakeStdout();
    std::string TakeStderr();

private:
    bool fStdout;
    bool fStderr;
};

/** Console logging switched on, and standard output (where the log then goes) captured. */
class LogCapture : public OutputCapture
{
public:
    explicit LogCapture(Streams streams = STDOUT);
    ~LogCapture() override;

    std::string TakeLog() { return TakeStdout(); }

private:
    bool fWasLogToConsole;
};

template <typename Fn>
std::string CaptureStdout(Fn&& fn)
{
    OutputCapture capture(OutputCapture::STDOUT);
    fn();
    return capture.TakeStdout();
}

template <typename Fn>
std::string CaptureStderr(Fn&& fn)
{
    OutputCapture capture(OutputCapture::STDERR);
    fn();
    return capture.TakeStderr();
}

/** What the log writes while fn runs, taken from the console. */
template <typename Fn>
std::string CaptureLog(Fn&& fn)
{
    LogCapture capture;
    fn();
    return capture.TakeLog();
}

/** The log and standard error while fn runs, in that order. */
template <typename Fn>
std::pair<std::string, std::string> CaptureLogAndStderr(Fn&& fn)
{
    LogCapture capture(OutputCapture::STDOUT_AND_STDERR);
    fn();
    std::string strErr = capture.TakeStderr();
    return {capture.TakeLog(), strErr};
}

#endif // ZELQUENT_TEST_UTIL_OUTPUTCAPTURE_H
