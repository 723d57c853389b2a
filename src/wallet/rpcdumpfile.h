#ifndef ZELQUENT_WALLET_RPCDUMPFILE_H
#define ZELQUENT_WALLET_RPCDUMPFILE_H

// The wallet dump file (doc/wallet-dump-format.md): dumpwallet writes every key of the
// wallet to it, importwallet reads one back.

#include <cstddef>

#include <univalue.h>

/** The longest line importwallet reads, its line break not counted; a longer one is skipped. */
static const size_t MAX_DUMP_LINE_SIZE = 64 * 1024;

UniValue dumpwallet(const UniValue& params, bool fHelpOnly);
UniValue importwallet(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_WALLET_RPCDUMPFILE_H
