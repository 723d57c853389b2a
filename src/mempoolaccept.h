#ifndef ZELQUENT_MEMPOOLACCEPT_H
#define ZELQUENT_MEMPOOLACCEPT_H

// Whether a loose transaction (from a peer, the wallet, RPC, the mixing pool, or a
// disconnected block) enters the memory pool, and the dry run the masternode code uses
// to test that an input is spendable.

#include <cstdint>
#include <vector>

#include "amount.h"
#include "chainlocks.h"
#include "uint256.h"

class CBigNum;
class CBlock;
class CTransaction;
class CTxIn;
class CTxMemPool;
class CValidationState;

/** Most signature operations (legacy plus pay-to-script-hash) of one pool transaction. */
static const unsigned int MAX_TX_SIGOPS = 8000;
/** Below this size a transaction needs no minimum fee when free transactions are allowed. */
static const unsigned int FREE_TX_MAX_SIZE = 49000;
/** Above this priority a low-fee transaction counts as high-priority (-relaypriority). */
static const double FREE_TX_PRIORITY = 576000000.0;
/** A fee above this multiple of the relay fee is absurd when the caller refuses such. */
static const CAmount ABSURD_FEE_MULTIPLE = 10000;
/** The reason a refused absurd fee leaves in the (still valid) state. */
static const char* const ABSURD_FEE_REASON = "absurdly-high-fee";
/** What a transaction the mixing pool broadcast is prioritised by. */
static const double MIXING_PRIORITY_DELTA = 1000.0;
static const CAmount MIXING_FEE_DELTA = COIN / 10;

/**
 * Decides whether tx enters pool and, if so, stores it and tells the validation
 * listeners. fLimitFree applies the minimum fee and the free-transaction limiter;
 * fRejectInsaneFee refuses absurd fees; ignoreFees skips every fee rule. Refusals that
 * only mean "not now" (already in the pool, an input already spent by a pool
 * transaction, missing inputs with *pfMissingInputs set, non-standard inputs, an absurd
 * fee) return false with the state still valid (an absurd fee with ABSURD_FEE_REASON as
 * its reason); the others fill the state.
 */
bool AcceptToMemoryPool(CTxMemPool& pool, CValidationState& state, const CTransaction& tx, bool fLimitFree,
                        bool* pfMissingInputs, bool fRejectInsaneFee = false, bool ignoreFees = false)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The acceptance rules for inputs and fees only, against pool and the tip's coins;
 * stores nothing and verifies no script. A mixing broadcast (fIsMixingBroadcast) is
 * prioritised in the process-wide pool and exempt from the fee rules. Has its own
 * free-transaction limiter.
 */
bool AcceptableInputs(CTxMemPool& pool, CValidationState& state, const CTransaction& tx, bool fLimitFree,
                      bool* pfMissingInputs, bool fRejectInsaneFee = false, bool fIsMixingBroadcast = false)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The highest fee a transaction of nSize bytes may pay where absurd fees are refused. */
CAmount GetAbsurdFeeLimit(unsigned int nSize);

/**
 * The smallest fee that relays tx of nBytes: 0 when the process-wide pool holds a
 * positive priority or fee delta for it, 0 below FREE_TX_MAX_SIZE with fAllowFree, else
 * the relay fee for the size (the network's maximum money when out of range).
 */
/** The zerocoin serials the spends of a block reveal, for the pool to drop its own
 *  spends of them once the block is connected; a spend that cannot be read is left out. */
std::vector<CBigNum> BlockZerocoinSerials(const CBlock& block);
/** The coin values the mints of a block create, for the pool to drop its own mints of
 *  them once the block is connected. */
std::vector<CBigNum> BlockZerocoinMints(const CBlock& block);

CAmount GetMinRelayFee(const CTransaction& tx, unsigned int nBytes, bool fAllowFree);
/** The same with the deltas of a given pool. */
CAmount GetMinRelayFee(const CTxMemPool& pool, const CTransaction& tx, unsigned int nBytes, bool fAllowFree);

/**
 * Confirmations of the output txin spends, looking through the process-wide pool; -1
 * when it is unknown. An output of a pool transaction comes out negative.
 */
int GetInputAge(const CTxIn& txin) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_MEMPOOLACCEPT_H
