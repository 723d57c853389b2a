#ifndef ZELQUENT_WALLET_MINTSELECTION_H
#define ZELQUENT_WALLET_MINTSELECTION_H

// Which of the wallet's mints a zerocoin spend uses: an exact set when there is one within
// the spend limit, else a set that overshoots the target with the number of change mints
// its excess needs (optionally trading more spent mints for fewer change mints). Counts
// work per denomination; the mints are then taken from the list in its order.

#include "amount.h"
#include "zerocoin/denominations.h"
#include "zzelq/zerocoinrecords.h"

#include <cstdint>
#include <list>
#include <map>
#include <vector>

class CZerocoinMint;

/** Mints per denomination, one entry for each of the eight. */
typedef std::map<ZerocoinDenomination, int64_t> DenomCounts;

/** The greedy change of an amount: highest denomination first, without limits. */
DenomCounts ChangeForAmount(CAmount nAmount);

/**
 * The chosen mints, highest denomination first and in list order within one; empty when
 * none was found. nNeededSpends: the size of an exact set that was over the limit, else
 * 0. Used mints of the list are ignored. mapHeld says how many mints of each denomination
 * may be spent (at most the list's unused mints of it).
 */
std::vector<CMintMeta> SelectMintsFromList(CAmount nValueTarget, CAmount& nSelectedValue, int nMaxNumberOfSpends,
                                           bool fMinimizeChange, int& nCoinsReturned,
                                           const std::list<CMintMeta>& listMints, DenomCounts mapHeld,
                                           int& nNeededSpends);

/** Logs the number of mints of each denomination and their total value. */
void listSpends(const std::vector<CZerocoinMint>& vSelectedMints);

#endif // ZELQUENT_WALLET_MINTSELECTION_H
