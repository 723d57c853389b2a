#ifndef ZELQUENT_UNJUDGEDBLOCKS_H
#define ZELQUENT_UNJUDGEDBLOCKS_H

// Proof-of-stake blocks whose stake this node could not judge: the check failed for this
// node's own state (its records may miss the stake off the tip, its copy of the origin
// block is gone, it has no zerocoin chain state), not for a rule the block broke, so the
// sender is not scored. Without a memory of them one peer could have the same block
// checked and logged again and again at no cost.

#include "boundedset.h"
#include "chainlocks.h"
#include "uint256.h"

#include <cstddef>

/** The most blocks remembered; a new one pushes out the oldest. */
static const size_t MAX_UNJUDGED_BLOCKS = 1000;

/**
 * The blocks refused so on one tip. The verdict depends on what this node holds, which
 * only a new tip changes: a block remembered on another tip is judged again.
 */
class CUnjudgedBlocks
{
public:
    void Remember(const uint256& hashBlock, const uint256& hashTip);
    bool Contains(const uint256& hashBlock, const uint256& hashTip) const;
    void Clear();

private:
    uint256 hashTipRemembered;
    CBoundedSet<uint256> setBlocks{MAX_UNJUDGED_BLOCKS};
};

/**
 * The node's: block acceptance remembers a block it could not judge and refuses a repeat
 * on the same tip at once, without a check or a log line. Guarded by cs_main. Owner: block
 * acceptance; the tests between cases clear it.
 */
extern CUnjudgedBlocks unjudgedBlocks GUARDED_BY(cs_main);

#endif // ZELQUENT_UNJUDGEDBLOCKS_H
