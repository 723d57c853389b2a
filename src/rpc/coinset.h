#ifndef ZELQUENT_RPC_COINSET_H
#define ZELQUENT_RPC_COINSET_H

#include <univalue.h>

/**
 * Queries of the unspent-output set and the memory pool (category "blockchain"); they
 * take cs_main and the pool's lock in the lock order (doc/lockorder.md).
 */

UniValue gettxout(const UniValue& params, bool fHelpOnly);
/** Flushes the chain state and walks the whole coins database under cs_main. */
UniValue gettxoutsetinfo(const UniValue& params, bool fHelpOnly);
UniValue getmempoolinfo(const UniValue& params, bool fHelpOnly);
UniValue getrawmempool(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_COINSET_H
