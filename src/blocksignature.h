#ifndef ZELQUENT_BLOCKSIGNATURE_H
#define ZELQUENT_BLOCKSIGNATURE_H

#include "key.h"
#include "keystore.h"
#include "primitives/block.h"
#include "pubkey.h"

/**
 * Block signatures. A proof-of-stake block carries in vchBlockSig a DER secp256k1
 * signature over its block hash by the key that owns the stake: for a plain stake the
 * key of the coin-stake's second output (always pay-to-public-key), for a zerocoin stake
 * the key its coin spend carries. A proof-of-work block carries none.
 */

/** The key id behind an output: a pay-to-public-key output's key id, a pay-to-key-hash
 *  output's hash; keyID untouched for other standard types; false when not standard. */
bool GetOutputKeyID(const CTxOut& txout, CKeyID& keyID);

/** Signs the block hash into vchBlockSig. */
bool SignBlockWithKey(CBlock& block, const CKey& key);

/** Signs with the key of the coin-stake's second output (proof of stake) or of the first
 *  coinbase output that has one, taken from the key store. vchBlockSig is kept on failure. */
bool SignBlock(CBlock& block, const CKeyStore& keystore);

/**
 * Whether the block's signature is valid: empty for a proof-of-work block; for a
 * proof-of-stake block a signature over the block hash by the stake's key. A zerocoin
 * spend is read with the zerocoin parameters of the active height, which this takes
 * cs_main briefly to read; a spend that does not parse fails the check.
 */
bool CheckBlockSignature(const CBlock& block);

#endif // ZELQUENT_BLOCKSIGNATURE_H
