#ifndef ZELQUENT_MASTERNODE_REPROCESSBLOCKS_H
#define ZELQUENT_MASTERNODE_REPROCESSBLOCKS_H

#include "chainlocks.h"

/**
 * Gives blocks refused in the last nBlocks × 300 seconds another chance (an instant lock
 * may have refused them before it was known): clears their failure marks, disconnects
 * the tip nBlocks + 1 times and activates the best chain again. Takes cs_main itself.
 */
void ReprocessBlocks(int nBlocks) LOCKS_EXCLUDED(cs_main);

#endif // ZELQUENT_MASTERNODE_REPROCESSBLOCKS_H
