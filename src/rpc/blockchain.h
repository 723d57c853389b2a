#ifndef ZELQUENT_RPC_BLOCKCHAIN_H
#define ZELQUENT_RPC_BLOCKCHAIN_H

#include <univalue.h>

/**
 * The read-only queries of the active chain and of single blocks (category
 * "blockchain"). Each holds cs_main while it reads the block index and the chain
 * (getblock also while it reads the block file) and takes no other lock. Hash
 * parameters are read with uint256::SetHex, so text that is no hash names a block that
 * is not found.
 */

UniValue getblockcount(const UniValue& params, bool fHelpOnly);
UniValue getbestblockhash(const UniValue& params, bool fHelpOnly);
UniValue getdifficulty(const UniValue& params, bool fHelpOnly);
UniValue getblockhash(const UniValue& params, bool fHelpOnly);
UniValue getblock(const UniValue& params, bool fHelpOnly);
UniValue getblockheader(const UniValue& params, bool fHelpOnly);
UniValue getchaintips(const UniValue& params, bool fHelpOnly);
/** Also the handler behind REST's "/rest/chaininfo", called with no parameters. */
UniValue getblockchaininfo(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_BLOCKCHAIN_H
