#ifndef ZELQUENT_BLOCKLOCATOR_H
#define ZELQUENT_BLOCKLOCATOR_H

// Reading the block locator of a peer's "getblocks" or "getheaders" (getblocks.h): the
// hashes of its chain, densest at its tip, that find where our chains part.

#include "primitives/block.h"
#include "streams.h"
#include "uint256.h"

#include <cstddef>
#include <cstdint>

/** The most entries of a locator we walk: a locator's steps double, so 101 reach far past
 *  any chain, and every entry is a lookup under cs_main. */
static const size_t MAX_LOCATOR_SZ = 101;

/**
 * Reads a locator (version, entries) of at most nMax entries; a longer one is refused
 * from its count alone, before any entry is read: false, the stated count in nCount.
 * Throws on a short or malformed stream.
 */
bool ReadBoundedLocator(CDataStream& vRecv, size_t nMax, CBlockLocator& locator, uint64_t& nCount);

#endif // ZELQUENT_BLOCKLOCATOR_H
