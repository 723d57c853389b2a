/*
 * Decodes a block locator by hand, so that the stated entry count is bounded before memory is
 * reserved for it.
 */
#include "blocklocator.h"

#include "serialize.h"

bool ReadBoundedLocator(CDataStream& vRecv, size_t nMax, CBlockLocator& locator, uint64_t& nCount)
{
    // Read only to advance the stream.
    int32_t nVersion = 0;
    vRecv >> nVersion;
    nCount = ReadCompactSize(vRecv);
    if (nCount > nMax)
        return false;
    locator.vHave.clear();
    locator.vHave.reserve(static_cast<size_t>(nCount));
    for (uint64_t i = 0; i < nCount; i++) {
        uint256 hash;
        vRecv >> hash;
        locator.vHave.push_back(hash);
    }
    return true;
}
