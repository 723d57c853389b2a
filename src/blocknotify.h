#ifndef ZELQUENT_BLOCKNOTIFY_H
#define ZELQUENT_BLOCKNOTIFY_H

#include "uint256.h"

#include <string>

/**
 * The operator's shell hooks for new tips: -blocknotify for every new best block and
 * -blocksizenotify for a new best block over the size limit that best-chain activation
 * applies. The command text is the operator's and runs as written; only the values we
 * insert are ours: "%s" becomes the block hash (64 lower-case hex digits) and, in
 * -blocksizenotify only, "%d" the block size in decimal. There is no escape: every
 * other character is copied. The templates are read again at every run.
 *
 * Each command runs on a detached thread of its own, in no thread group, so block
 * processing never waits for it; commands for successive tips may overlap.
 */

/** The -blocknotify text for this tip. */
std::string FormatBlockNotifyCommand(const std::string& strTemplate, const uint256& hashBlock);

/** The -blocksizenotify text: "%s" first, then "%d" in the result. */
std::string FormatBlockSizeNotifyCommand(const std::string& strTemplate, int nBlockSize, const uint256& hashBlock);

/** Handler of the UI hub's ChainTipChanged: runs -blocknotify for the new tip. */
void RunBlockNotifyCommand(const uint256& hashNewTip);

/** Handler of the UI hub's BlockSizeNotice: runs -blocksizenotify for the block. */
void RunBlockSizeNotifyCommand(int nBlockSize, const uint256& hashBlock);

/** Connects each handler whose option is given; start-up calls it once, before activating the chain. */
void ConnectBlockNotifyCommands();

#endif // ZELQUENT_BLOCKNOTIFY_H
