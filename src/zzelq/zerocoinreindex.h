#ifndef ZELQUENT_ZZELQ_ZEROCOINREINDEX_H
#define ZELQUENT_ZZELQ_ZEROCOINREINDEX_H

// The rebuild of the zerocoin database's mint and spend records from the active chain.
// While one runs, the database holds a "pending" marker (key 'R', written synchronously
// before the wipe, erased after the last batch), so a rebuild cut short by a crash runs
// again at the next start whatever the options say.

#include <string>

#include "chainlocks.h"

namespace zzelq
{
/** Wipes the mint and spend records and records them again from the blocks of the active
 *  chain from the zerocoin start height on; the empty text, else the translated error. */
std::string ReindexZerocoinDB() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Whether a rebuild was started and has not finished. */
bool IsZerocoinReindexPending();
/**
 * Writes the mint and spend records of the active chain's last nDepth blocks again: a
 * disconnection erases records at once while the coins state that still names the old
 * tip reaches the disk later, so after a crash the tip's records may be missing. The empty
 * text, else (logged) the translated error: a block that cannot be read, a failed write.
 */
std::string RewriteRecentZerocoinRecords(int nDepth) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ZEROCOINREINDEX_H
