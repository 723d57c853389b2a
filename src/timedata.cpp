#include "timedata.h"

#include "logging.h"
#include "runtimewarning.h"
#include "ui_interface.h"
#include "utiltime.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A peer that agrees with our clock: off by something, but by less than 5 minutes.
const int64_t AGREEING_PEER_MAX = 5 * 60;
const int LEAST_SAMPLES = 5;

} // namespace

CTimeOffsets::CTimeOffsets() : nTimeOffset(0), vTimeOffsets(TIME_SAMPLES_MAX, 0), fTimeWarningDone(false) {}

void CTimeOffsets::Add(const CNetAddr& ip, int64_t nOffsetSample)
{
    LOCK(cs_nTimeOffset);
    // A full filter keeps its count (and so the offset) for ever: no need to remember more peers.
    if (vTimeOffsets.size() >= static_cast<int>(TIME_SAMPLES_MAX))
        return;
    if (!setKnownTimeSources.insert(ip).second)
        return;

    nOffsetSample = std::max(-TIME_SAMPLE_CLAMP, std::min(nOffsetSample, TIME_SAMPLE_CLAMP));
    vTimeOffsets.input(nOffsetSample);
    LogFormatted("Added time data, samples %d, offset %+d (%+d minutes)\n", vTimeOffsets.size(), nOffsetSample,
                 nOffsetSample / 60);

    if (vTimeOffsets.size() < LEAST_SAMPLES || vTimeOffsets.size() % 2 != 1)
        return;
    const int64_t nMedian = vTimeOffsets.median();
    const std::vector<int64_t> vSorted = vTimeOffsets.sorted();
    if (std::llabs(nMedian) <= MAX_TIME_OFFSET) {
        nTimeOffset = nMedian;
    } else {
        nTimeOffset = 0;
        if (!fTimeWarningDone) {
            const bool fMatch = std::any_of(vSorted.begin(), vSorted.end(), [](int64_t n) {
                return n != 0 && std::llabs(n) < AGREEING_PEER_MAX;
            });
            if (!fMatch) {
                fTimeWarningDone = true;
                const std::string strMessage =
                    TranslateText("Warning: Please check that your computer's date and time are correct! If your "
                                  "clock is wrong ZELQuent Core will not work properly.");
                SetRuntimeWarning(strMessage);
                LogFormatted("*** %s\n", strMessage);
                if (!uiSignals.MessageBoxRequest.empty())
                    uiSignals.MessageBoxRequest(strMessage, "", STYLE_WARNING);
            }
        }
    }
    if (fDebugCategoriesOn) {
        for (int64_t n : vSorted)
            LogFormatted("%+d  ", n);
        LogFormatted("|  ");
    }
    LogFormatted("nTimeOffset = %+d  (%+d minutes)\n", nTimeOffset, nTimeOffset / 60);
}

int64_t CTimeOffsets::GetOffset() const
{
    LOCK(cs_nTimeOffset);
    return nTimeOffset;
}

size_t CTimeOffsets::KnownSources() const
{
    LOCK(cs_nTimeOffset);
    return setKnownTimeSources.size();
}

CTimeOffsets& GetTimeOffsets()
{
    static CTimeOffsets offsets;
    return offsets;
}

void AddTimeData(const CNetAddr& ip, int64_t nOffsetSample) { GetTimeOffsets().Add(ip, nOffsetSample); }

int64_t GetTimeOffset() { return GetTimeOffsets().GetOffset(); }

int64_t CPeerTimeSource::GetAdjustedTime() const { return GetTimeOrMock() + GetTimeOffset(); }

CPeerTimeSource& PeerTimeSource()
{
    static CPeerTimeSource source;
    return source;
}
