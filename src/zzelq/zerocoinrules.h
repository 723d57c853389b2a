#ifndef ZELQUENT_ZZELQ_ZEROCOINRULES_H
#define ZELQUENT_ZZELQ_ZEROCOINRULES_H

// The consensus rules of zerocoin mints and spends: context-free ones that report through
// a validation state (score 100, reject code 0, no reason), and ones against a block
// height that only log. Heights and the network are read from the active parameters.

#include "chainlocks.h"
#include "primitives/transaction.h"
#include "zerocoin/coin.h"
#include "zerocoin/coinspend.h"

class CBlockIndex;
class CValidationState;

namespace zzelq
{
/** The output holds a public coin that validates (a probable prime in range). Values
 *  that passed are remembered in a bounded cache, so a repeated value costs no test. */
bool CheckZerocoinMint(const CTxOut& txout, CValidationState& state);
/**
 * The transaction's zerocoin spends: denomination, sequence, the outputs they commit to,
 * serials distinct within the transaction, the redeemed total; with fVerifySignature a
 * private spend's checksum must be one that an active-chain checkpoint carries for the
 * spend's denomination, and the spend is verified against the accumulator it names; a
 * public spend is always verified against its minted output. fSerialExempt tolerates
 * out-of-range serials. True when at least one spend passed; parse errors of spend data
 * propagate.
 */
bool CheckZerocoinSpend(const CTransaction& tx, bool fVerifySignature, CValidationState& state, bool fSerialExempt)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Below the public-spend height only private spends, from it only public ones (logged). */
bool CheckPublicCoinSpendEnforced(int nHeight, bool fPublicSpend);
/** The version-2 signature and spend-type rules, the version-1 cut-off and the serial
 *  range, at pindex's height. */
bool ContextualCheckZerocoinSpendNoSerialCheck(const CTransaction& tx, const zerocoin::CoinSpend& spend,
                                               const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/**
 * The rules above, and the serial not spent on the active chain. While blocks are being
 * verified a record of this very transaction at this very height does not count: the
 * verification keeps the records of the blocks it disconnects and connects again.
 */
bool ContextualCheckZerocoinSpend(const CTransaction& tx, const zerocoin::CoinSpend& spend,
                                  const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** No mints from the public-spend height on; from the version-2 height (off the test
 *  network) no coin value already minted on the active chain, with the same exception
 *  while verifying as above. */
bool ContextualCheckZerocoinMint(const CTransaction& tx, const zerocoin::PublicCoin& coin, const CBlockIndex* pindex)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ZEROCOINRULES_H
