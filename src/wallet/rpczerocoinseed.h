#ifndef ZELQUENT_WALLET_RPCZEROCOINSEED_H
#define ZELQUENT_WALLET_RPCZEROCOINSEED_H

// The deterministic zerocoin wallet's commands: setzzelqseed, getzzelqseed, dzzelqstate,
// generatemintlist, searchdzzelq. No seed text of theirs reaches the log.

#include <univalue.h>

#include <cstdint>

/** Most counts generatemintlist derives in one call (under the wallet's locks). */
static const int64_t MAX_MINT_LIST_RANGE = 1000;
/** Most worker threads of one searchdzzelq call. */
static const int64_t MAX_SEARCH_THREADS = 64;

UniValue setzzelqseed(const UniValue& params, bool fHelpOnly);
UniValue getzzelqseed(const UniValue& params, bool fHelpOnly);
UniValue dzzelqstate(const UniValue& params, bool fHelpOnly);
UniValue generatemintlist(const UniValue& params, bool fHelpOnly);
UniValue searchdzzelq(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCZEROCOINSEED_H
