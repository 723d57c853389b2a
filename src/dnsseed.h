#ifndef ZELQUENT_DNSSEED_H
#define ZELQUENT_DNSSEED_H

#include <cstdint>

/** -forcednsseed's default: seed only when the node knows no address or has few peers. */
static const bool DEFAULT_FORCEDNSSEED = false;
/** How long a node that knows addresses waits for peers before it asks the seeds. */
static const int64_t DNSSEED_WAIT_SECONDS = 11;

/**
 * The "dnsseed" thread: fills the address manager from the active network's DNS seeds,
 * each seed's host and its name (the addresses' source) looked up through the installed
 * resolver; behind a name proxy each host becomes a one-shot destination instead. A node
 * that knows addresses first waits DNSSEED_WAIT_SECONDS (by the mockable clock) and skips
 * seeding when two peers are connected by then, unless -forcednsseed. An interruption
 * ends it during the wait and between seeds (a lookup itself cannot be interrupted).
 */
void ThreadDnsSeeding();

#endif // ZELQUENT_DNSSEED_H
