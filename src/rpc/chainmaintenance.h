#ifndef ZELQUENT_RPC_CHAINMAINTENANCE_H
#define ZELQUENT_RPC_CHAINMAINTENANCE_H

#include <univalue.h>

/**
 * Verifying the stored chain and marking blocks invalid or valid again (category
 * "blockchain"; invalidateblock and reconsiderblock also under "hidden").
 */

/** Holds cs_main for the whole verification, with fVerifyingBlocks raised throughout. */
UniValue verifychain(const UniValue& params, bool fHelpOnly);
/** Both run best-chain activation afterwards without holding cs_main. */
UniValue invalidateblock(const UniValue& params, bool fHelpOnly);
UniValue reconsiderblock(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_CHAINMAINTENANCE_H
