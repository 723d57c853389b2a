#ifndef ZELQUENT_NET_H
#define ZELQUENT_NET_H

// The ban list of the P2P layer: the bans and the -whitelist ranges are static members of
// the peer object (netnode.h, which this header brings to the many users that reach
// peers through it), defined in net.cpp with the writing of banlist.dat.

#include "netnode.h"

#include <cstdint>

/** -bantime's default: how long a misbehaving peer stays banned, in seconds. */
static const int64_t DEFAULT_MISBEHAVING_BANTIME = 60 * 60 * 24;

/** Sweeps expired bans, then writes banlist.dat when the list differs from it. */
void DumpBanlist();

#endif // ZELQUENT_NET_H
