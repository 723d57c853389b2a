#ifndef ZELQUENT_BLOCKSPAMFILTER_H
#define ZELQUENT_BLOCKSPAMFILTER_H

// A peer's block spam filter: the heights of the blocks it sent that failed acceptance,
// and the test that bans a peer which keeps sending failing blocks at the same heights.
// One filter lives in each peer's synchronisation record; block processing feeds it under
// cs_main.

#include <cstdint>
#include <map>

class CValidationState;

/** -blockspamfilter: block processing feeds the filters. */
static const bool DEFAULT_BLOCK_SPAM_FILTER = true;
/** -blockspamfiltermaxsize: the most heights a filter holds. */
static const int64_t DEFAULT_BLOCK_SPAM_FILTER_MAX_SIZE = 20;
/** -blockspamfiltermaxavg: the average count per height that starts to count as spam. */
static const int64_t DEFAULT_BLOCK_SPAM_FILTER_MAX_AVG = 10;
/** The largest values taken: the heights bound a peer's map, the average only a ratio. */
static const int64_t MAX_BLOCK_SPAM_FILTER_MAX_SIZE = 10000;
static const int64_t MAX_BLOCK_SPAM_FILTER_MAX_AVG = 2147483647;

class CBlockSpamFilter
{
public:
    /** A limit of 0 switches the filter off: nothing is recorded and nothing is spam. */
    CBlockSpamFilter(uint64_t nMaxSizeIn, uint64_t nMaxAvgIn) : nMaxSize(nMaxSizeIn), nMaxAvg(nMaxAvgIn) {}

    /**
     * The limits from -blockspamfiltermaxsize (0 to MAX_BLOCK_SPAM_FILTER_MAX_SIZE) and
     * -blockspamfiltermaxavg (0 to MAX_BLOCK_SPAM_FILTER_MAX_AVG), as every new peer record
     * reads them; a negative value is 0, which switches the filter off.
     */
    static CBlockSpamFilter FromOptions();

    /**
     * Counts one more failed block at nHeight (heights 0 and below are not counted). A
     * full map first drops its lowest height, even when that is nHeight itself.
     */
    void RecordHeight(int nHeight);

    /**
     * fOk when the counts are no spam. Spam (n heights, s failed blocks in all, a = s / n):
     * a >= 1.5 x maxavg with n >= maxavg, or a >= maxavg with s >= maxsize, or
     * s >= 3 x maxsize. Then the history is emptied, "block-spam ban node for sending spam"
     * logged, the state scored 100 (code 0, no reason) and false returned.
     */
    bool CheckForSpam(CValidationState& state, bool fOk);

    const std::map<int, int>& HeightCounts() const { return mapHeightCounts; }

private:
    /** Height -> failed blocks seen at it, lowest height first. */
    std::map<int, int> mapHeightCounts;
    uint64_t nMaxSize;
    uint64_t nMaxAvg;
};

#endif // ZELQUENT_BLOCKSPAMFILTER_H
