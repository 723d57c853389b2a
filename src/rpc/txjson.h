#ifndef ZELQUENT_RPC_TXJSON_H
#define ZELQUENT_RPC_TXJSON_H

#include "chainlocks.h"
#include "threadsafety.h"

#include <univalue.h>

#include <string>

class CTransaction;
class CTxIn;
class uint256;

/**
 * The JSON forms of transactions and signing errors that the raw transaction commands,
 * the block queries and REST answer with (output scripts: ScriptPubKeyFieldsToJSON in
 * core_io.h). Writers only: they append keys to the value they are given and keep no
 * state.
 */

/**
 * Appends "txid", "version", "size", "locktime", "vin", "vout", "hex" and, for a non-zero
 * hashBlock, "blockhash"; then, when that block is in the block index, "confirmations"
 * (its depth in the active chain, 0 off it) and, on the active chain only, "time" and
 * "blocktime" (the block's header time). Reads the block index and the active chain: the
 * caller holds cs_main.
 */
void TxToJSON(const CTransaction& tx, const uint256& hashBlock, UniValue& entry) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Appends {"txid", "vout", "scriptSig" (hex as it is now), "sequence", "error"} for one
 *  input of a transaction being signed. */
void InputErrorToJSON(const CTxIn& txin, UniValue& errors, const std::string& strMessage);

#endif // ZELQUENT_RPC_TXJSON_H
