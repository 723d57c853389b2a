#ifndef ZELQUENT_CHAINRULES_H
#define ZELQUENT_CHAINRULES_H

#include "amount.h"
#include "primitives/transaction.h"

/** Small consensus rules that block and transaction checks share, over the network's
 *  parameters. */

/** 0 <= nValue <= the network's MaxMoneyOut. */
bool MoneyRange(CAmount nValue);

/** False when the height has reached the network's invalid-outpoint enforcement height
 *  and the outpoint is on the built-in invalid list. */
bool ValidOutPoint(const COutPoint& out, int nHeight);

/** True only on the main network, up to its FakeSerialEndHeight: out-of-range zerocoin
 *  serials are tolerated there. */
bool IsBlockInSerialExemptRange(int nHeight);

#endif // ZELQUENT_CHAINRULES_H
