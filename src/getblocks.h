#ifndef ZELQUENT_GETBLOCKS_H
#define ZELQUENT_GETBLOCKS_H

// "getblocks" and "getheaders": a peer sends a locator of its chain and we announce the
// blocks of ours that follow the first locator entry on our active chain. No headers
// travel in this protocol: both get the same block announcements.

#include "chainlocks.h"
#include "streams.h"

#include <string>

class CNode;

/** The most blocks one answer announces. */
static const int MAX_GETBLOCKS_ANNOUNCEMENTS = 500;

/** "getblocks"/"getheaders": a locator over MAX_LOCATOR_SZ entries scores 20 and is
 *  refused; else at most MAX_GETBLOCKS_ANNOUNCEMENTS blocks are announced in one "inv",
 *  also those the peer was told of before, the last one becoming the peer's continuation
 *  hash when the limit stops the walk. */
bool ProcessGetBlocksMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_GETBLOCKS_H
