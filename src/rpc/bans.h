#ifndef ZELQUENT_RPC_BANS_H
#define ZELQUENT_RPC_BANS_H

#include <univalue.h>

/**
 * The ban list (category "network"): banning and unbanning an address or subnet, listing
 * the entries and clearing them. Every change is written to banlist.dat at once.
 */

/** "add" also disconnects every connected peer the ban matches. */
UniValue setban(const UniValue& params, bool fHelpOnly);
/** Expired entries still in the list are shown: only the next sweep removes them. */
UniValue listbanned(const UniValue& params, bool fHelpOnly);
UniValue clearbanned(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_BANS_H
