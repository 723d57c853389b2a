#ifndef ZELQUENT_RPC_BLOCKCHAINJSON_H
#define ZELQUENT_RPC_BLOCKCHAINJSON_H

#include "chainlocks.h"

#include <univalue.h>

class CBlock;
class CBlockIndex;

/**
 * The JSON forms of blocks, block headers and the memory pool, shared by the blockchain
 * commands and the REST interface so that a block reads the same over both; and the
 * difficulty that these forms, the chain queries and the mining commands report.
 *
 * Hashes are 64 lower-case hex digits, most significant byte first; amounts are JSON
 * numbers with eight decimals; "bits" is nBits as eight hex digits ("%08x") and
 * "modifier" the stake modifier as sixteen ("%016x").
 */

/**
 * 65535 over the 24-bit mantissa of nBits, scaled by 256 per exponent step toward 29; the
 * tip's when pindex is null, 1.0 with no tip either.
 */
double GetBlockDifficulty(const CBlockIndex* pindex = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The active chain height minus the entry's height plus one; -1 off the active chain. */
int GetBlockConfirmations(const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * "hash", "confirmations", "size", "height", "version", "merkleroot", "acc_checkpoint",
 * "tx", "time", "mediantime", "nonce", "bits", "difficulty", "chainwork", then
 * "previousblockhash" and "nextblockhash" where they exist, "modifier", "moneysupply" and
 * "zZELQsupply". pindex is the entry of block itself. "tx" holds txids, or with txDetails
 * each transaction's own JSON form (no block fields).
 */
UniValue BlockToJSON(const CBlock& block, const CBlockIndex* pindex, bool txDetails = false)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The header fields of the entry, in the block form's order but with "acc_checkpoint"
 *  after "chainwork"; no size, transactions or supply. */
UniValue BlockHeaderToJSON(const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** {"size": transactions in the pool, "bytes": their serialized sizes}; takes the pool lock. */
UniValue MempoolInfoToJSON();

/**
 * The pool's txids in ascending order; verbose, an object keyed by txid with "size",
 * "fee", "time", "height", "startingpriority", "currentpriority" and "depends" (the
 * in-pool parents, once each, ascending). Takes the pool lock; a caller that holds
 * cs_main takes it first.
 */
UniValue MempoolToJSON(bool fVerbose = false) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_RPC_BLOCKCHAINJSON_H
