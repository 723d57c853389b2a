#ifndef ZELQUENT_INITIALBLOCKDOWNLOAD_H
#define ZELQUENT_INITIALBLOCKDOWNLOAD_H

/**
 * Whether the node is still catching up with the network: while blocks are imported,
 * reindexed or verified, while the active chain is below the last checkpoint, and, until
 * the first time it is not, while the tip is more than 144 blocks behind the best header
 * or that header is older than -maxtipage. Once the lag test has said no it is not asked
 * again for the rest of the process. Takes cs_main itself.
 */
bool IsInitialBlockDownload();

/** Opens the latch again, as at process start (the tests between cases). */
void ResetInitialBlockDownloadLatch();

#endif // ZELQUENT_INITIALBLOCKDOWNLOAD_H
