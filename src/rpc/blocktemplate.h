#ifndef ZELQUENT_RPC_BLOCKTEMPLATE_H
#define ZELQUENT_RPC_BLOCKTEMPLATE_H

#include "chainlocks.h"

#include <univalue.h>

struct CNewBlockTemplate;

/**
 * The block template command for external proof-of-work miners (BIP 22): a cached
 * template of the block assembler on the active tip, refreshed on a new tip or, 5 s after
 * the last build, on new pool transactions; a long poll that waits for either; and the
 * check of a proposed block against the tip without storing it.
 */

/**
 * The "transactions" of a template reply: every transaction but the coinbase in block
 * order, with its hex, id, the 1-based indices of the earlier block transactions its
 * inputs spend ("depends", once per input), its fee and its signature-operation count.
 */
UniValue BlockTemplateTransactions(const CNewBlockTemplate& tmpl);

/** Forgets the cached template and its tip, as at process start (the tests between cases). */
void ResetBlockTemplateCache() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

UniValue getblocktemplate(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_BLOCKTEMPLATE_H
