#ifndef ZELQUENT_TEST_REGTESTBLOCKS_H
#define ZELQUENT_TEST_REGTESTBLOCKS_H

// Proof-of-work blocks of the regression-test network for tests and test tools: a block on
// a parent with chosen transactions, mined to the target its header carries, and spends
// signed with the fixed test keys (test/data/regtestkeys.h). Nothing here touches the
// process-wide chain state; everything is deterministic, so a test builds the same blocks
// on every run. The curve contexts must be running for the key operations.

#include <cstdint>
#include <utility>
#include <vector>

#include "amount.h"
#include "key.h"
#include "keystore.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"

class CBlockIndex;

/** How many fixed test keys there are. */
size_t RegtestCoinKeyCount();
/** Test key n (compressed), made from REGTEST_COIN_SECRETS[n]. */
CKey RegtestCoinKey(size_t n);
/** Adds every test key to keystore. */
void AddRegtestCoinKeys(CBasicKeyStore& keystore);
/** The pay-to-key-hash script of test key n. */
CScript RegtestCoinScript(size_t n);

/**
 * The coinbase of a block at nHeight: its script pushes the height as a number (as the
 * block checks require once version 2 is enforced), then nExtraNonce, which tells apart
 * coinbases of competing blocks; one output of nValue to scriptPayout.
 */
CTransaction CreateRegtestCoinbase(int nHeight, const CScript& scriptPayout, CAmount nValue,
                                   uint32_t nExtraNonce = 0);

/**
 * A version-5 block on pprev (null for a block without parent at height 0): the coinbase,
 * then vtx in order; the time one target spacing after the parent's (nTime when given),
 * the target the network requires after pprev, the parent's accumulator checkpoint, the
 * merkle root. Not mined.
 */
CBlock CreateRegtestBlock(const CBlockIndex* pprev, const CTransaction& coinbase, const std::vector<CTransaction>& vtx,
                          uint32_t nTime = 0);

/**
 * Sets the nonce to the smallest one whose header hash meets the target of nBits, searched
 * on a few threads; the other fields are left as they are. False when no nonce meets it.
 */
bool MineRegtestBlock(CBlockHeader& header);

/** Whether the header's hash meets the target of its nBits. */
bool MeetsRegtestTarget(const CBlockHeader& header);

/** An output of a transaction: the transaction and the index. */
typedef std::pair<CTransaction, uint32_t> SpentOutput;

/**
 * A transaction spending the given outputs to vout, every input signed (SIGHASH_ALL) with
 * the keys of keystore; aborts the test binary when an input cannot be signed.
 */
CTransaction SignSpend(const CKeyStore& keystore, const std::vector<SpentOutput>& vInputs,
                       const std::vector<CTxOut>& vout);

#endif // ZELQUENT_TEST_REGTESTBLOCKS_H
