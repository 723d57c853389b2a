#ifndef ZELQUENT_RPC_RAWTRANSACTION_H
#define ZELQUENT_RPC_RAWTRANSACTION_H

#include <univalue.h>

/**
 * The raw-transaction commands (table category "rawtransactions"): building, decoding,
 * signing, looking up and submitting transactions that the caller hands over as hex.
 * Handlers of the command table (RPCHandlerFn); none needs the wallet.
 */

/** Builds an unsigned transaction from previous outputs and address amounts; its hex. */
UniValue createrawtransaction(const UniValue& params, bool fHelpOnly);
/** The JSON form of a transaction given as hex. */
UniValue decoderawtransaction(const UniValue& params, bool fHelpOnly);
/** The JSON form of a script given as hex, with its pay-to-script-hash address. */
UniValue decodescript(const UniValue& params, bool fHelpOnly);
/** A transaction from the memory pool, the transaction index or a block, as hex or JSON. */
UniValue getrawtransaction(const UniValue& params, bool fHelpOnly);
/** Submits a signed transaction to the memory pool and relays it; its hash. */
UniValue sendrawtransaction(const UniValue& params, bool fHelpOnly);
/**
 * Signs the inputs of one or more copies of a transaction with given keys, merges their
 * signatures and checks every input; {"hex", "complete", "errors"}.
 */
UniValue signrawtransaction(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_RAWTRANSACTION_H
