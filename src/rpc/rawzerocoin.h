#ifndef ZELQUENT_RPC_RAWZEROCOIN_H
#define ZELQUENT_RPC_RAWZEROCOIN_H

#include <univalue.h>

/**
 * The zerocoin raw transaction commands that need no wallet (category "zerocoin"; the
 * two that build transactions come with the zerocoin wallet). Each holds cs_main for the
 * whole call.
 */

/** The value of the zerocoin that one input of a known transaction spends; -1 for an
 *  input that is no zerocoin spend. */
UniValue getspentzerocoinamount(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_RAWZEROCOIN_H
