#ifndef ZELQUENT_RPC_ACTIVECHAINWALK_H
#define ZELQUENT_RPC_ACTIVECHAINWALK_H

#include "chainlocks.h"

#include <functional>

class CBlockIndex;

/** The active chain's entry at the height; -8 "invalid block height" when there is none. */
const CBlockIndex* RequireActiveEntry(int nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Runs visit on each active-chain entry from heightStart up to the first whose height, as
 * visit answers it, reaches heightEnd. cs_main is held only while the next entry is looked
 * up: visit takes it itself for what it reads. Between entries a shutdown request ends the
 * walk (-9), and so does a reorganisation that took the entry just visited off the active
 * chain, or left nothing after it (-8 "invalid block height").
 */
void WalkActiveRange(int heightStart, int heightEnd, const std::function<int(const CBlockIndex*)>& visit);

#endif // ZELQUENT_RPC_ACTIVECHAINWALK_H
