#ifndef ZELQUENT_WALLET_WALLETCROSSCHECK_H
#define ZELQUENT_WALLET_WALLETCROSSCHECK_H

// The cross-check of what the wallet keeps between walks (walletcoins.h, walletamounts.h)
// against the walks it stands for: while it is on, every read of a kept balance, listing or
// set of selection candidates is compared with a full walk, and a difference stops the
// process where the fault shows, naming the read and both answers.

#include "amount.h"

#include <functional>
#include <vector>

class COutput;

/** Whether every read is cross-checked: on in the tests and with -checkwalletcoins. */
bool WalletCrossCheckOn();
/** Start-up sets it from -checkwalletcoins; the test programs turn it on as they start. */
void SetWalletCrossCheck(bool fOn);

/** The cross-check of a balance: both sums must agree, or both fail; the kept one's answer
 *  (or failure) is the caller's. */
CAmount CrossCheckSum(const char* pszOperation, const std::function<CAmount()>& fnKept,
                      const std::function<CAmount()>& fnWalked);
/** The cross-check of a listing: the same outputs in the same order with the same depth,
 *  class, value and debit. */
void CrossCheckListing(const std::vector<COutput>& vKept, const std::vector<COutput>& vWalked);
/** The cross-check of selection's candidates at nTargetValue: in the listing's order, the
 *  listing's outputs with every one that a pass could take below the target plus CENT or
 *  at the lowest value above it (among all, and among those that are no mixing
 *  denomination). */
void CrossCheckCandidates(const std::vector<COutput>& vKept, const std::vector<COutput>& vListing,
                          CAmount nTargetValue);

#endif // ZELQUENT_WALLET_WALLETCROSSCHECK_H
