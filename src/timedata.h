#ifndef ZELQUENT_TIMEDATA_H
#define ZELQUENT_TIMEDATA_H

// The network time offset: the median of the clock differences that peers report. It
// replaces the offset-0 default of the network clock (networkclock.h), whose
// GetAdjustedTime every caller keeps using.

#include "medianfilter.h"
#include "netbase.h"
#include "networkclock.h"
#include "sync.h"

#include <cstdint>
#include <set>

/** Samples the filter holds, the initial 0 included. */
static const unsigned int TIME_SAMPLES_MAX = 200;
/** The largest median magnitude taken as the offset, in seconds (below 70 minutes). */
static const int64_t MAX_TIME_OFFSET = 70 * 60 - 1;
/** Samples beyond this magnitude count as this far off: far outside the window either
 *  way, and never near the int64 range's ends. */
static const int64_t TIME_SAMPLE_CLAMP = 365 * 24 * 60 * 60;

/**
 * The offset and its samples, under one lock held for a whole AddTimeData (log lines and
 * the warning included; no other lock is taken under it). Tests build their own; the node
 * uses the process-wide one through the free functions below.
 */
class CTimeOffsets
{
public:
    CTimeOffsets();

    /**
     * One peer's clock minus ours, in seconds; each address counts once, and once the
     * filter is full no further address is recorded (the offset cannot change any more).
     * From 5 samples on, at each odd count, a median below 70 minutes becomes the offset;
     * a larger one gives 0 and, unless some peer is within 5 minutes of our clock, warns
     * once.
     */
    void Add(const CNetAddr& ip, int64_t nOffsetSample);
    int64_t GetOffset() const;
    /** Addresses that gave a sample. */
    size_t KnownSources() const;

private:
    // Taken under the address manager's lock (the adjusted time); the runtime warning's
    // lock is taken under it (doc/lockorder.md).
    mutable CCriticalSection cs_nTimeOffset;
    int64_t nTimeOffset GUARDED_BY(cs_nTimeOffset);
    std::set<CNetAddr> setKnownTimeSources GUARDED_BY(cs_nTimeOffset);
    CMedianFilter vTimeOffsets GUARDED_BY(cs_nTimeOffset);
    bool fTimeWarningDone GUARDED_BY(cs_nTimeOffset);
};

/**
 * The node's offsets. Owner: built on first use; message handling adds a sample for each
 * peer's "version"; they live until the process ends.
 */
CTimeOffsets& GetTimeOffsets();

void AddTimeData(const CNetAddr& ip, int64_t nOffsetSample);
int64_t GetTimeOffset();

/** The network clock of a node with peers: the local clock (or mock time) plus the offset. */
class CPeerTimeSource : public CNetworkTimeSource
{
public:
    int64_t GetAdjustedTime() const override;
};

/** The one start-up installs through SetNetworkTimeSource. */
CPeerTimeSource& PeerTimeSource();

#endif // ZELQUENT_TIMEDATA_H
