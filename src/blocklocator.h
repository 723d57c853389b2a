#ifndef ZELQUENT_BLOCKLOCATOR_H
#define ZELQUENT_BLOCKLOCATOR_H

// "getblocks" and "getheaders": a peer sends a locator of its chain and we announce the
// blocks of ours that follow the first locator entry on our active chain. No headers
// travel in this protocol: both get the same block announcements.

#include "chainlocks.h"
#include "primitives/block.h"
#include "streams.h"
#include "uint256.h"

#include <cstddef>
#include <cstdint>

class CNode;

/** The most entries of a locator we walk: a locator's steps double, so 101 reach far past
 *  any chain, and every entry is a lookup under cs_main. */
static const size_t MAX_LOCATOR_SZ = 101;
/** The most blocks one answer announces. */
static const int MAX_GETBLOCKS_ANNOUNCEMENTS = 500;

/**
 * Reads a locator (version, entries) of at most nMax entries; a longer one is refused
 * from its count alone, before any entry is read: false, the stated count in nCount.
 * Throws on a short or malformed stream.
 */
bool ReadBoundedLocator(CDataStream& vRecv, size_t nMax, CBlockLocator& locator, uint64_t& nCount);

/** "getblocks"/"getheaders": a locator over MAX_LOCATOR_SZ entries scores 20 and is
 *  refused; else at most MAX_GETBLOCKS_ANNOUNCEMENTS blocks are announced in one "inv",
 *  also those the peer was told of before, the last one becoming the peer's continuation
 *  hash when the limit stops the walk. */
bool ProcessGetBlocksMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_BLOCKLOCATOR_H
