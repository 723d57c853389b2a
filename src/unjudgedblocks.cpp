#include "unjudgedblocks.h"

CUnjudgedBlocks unjudgedBlocks;

void CUnjudgedBlocks::Remember(const uint256& hashBlock, const uint256& hashTip)
{
    if (hashTip != hashTipRemembered) {
        setBlocks.clear();
        hashTipRemembered = hashTip;
    }
    setBlocks.insert(hashBlock);
}

bool CUnjudgedBlocks::Contains(const uint256& hashBlock, const uint256& hashTip) const
{
    return hashTip == hashTipRemembered && setBlocks.count(hashBlock) != 0;
}

void CUnjudgedBlocks::Clear()
{
    setBlocks.clear();
    hashTipRemembered = uint256();
}
