#ifndef ZELQUENT_BLOCKDBINIT_H
#define ZELQUENT_BLOCKDBINIT_H

// The block database's first content: on a new data directory, and after a reindex has
// read the block files, the active chain must start with the network's genesis block.

/**
 * Takes cs_main. Does nothing when the active chain has a genesis block. Otherwise records
 * whether the transaction index is kept (-txindex, default on: fTxIndex and the block tree
 * database's "txindex" flag) and, unless reindexing (the import then finds the genesis
 * block in the block files), writes the network's genesis block to the first block file,
 * indexes and connects it and flushes the chain state. False, with an error line logged,
 * when any of that fails.
 */
bool LoadBlockIndex();

#endif // ZELQUENT_BLOCKDBINIT_H
