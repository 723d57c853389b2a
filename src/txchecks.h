#ifndef ZELQUENT_TXCHECKS_H
#define ZELQUENT_TXCHECKS_H

// The checks that look at one transaction on its own: the context-free consensus check
// every transaction in a block and every loose transaction must pass, lock-time
// finality, and the signature-operation counters that block and pool limits use.

#include <cstdint>

#include "chainlocks.h"

class CCoinsViewCache;
class CTransaction;
class CValidationState;

/** Lock times below this are block heights, from it on Unix times in seconds. */
static const unsigned int LOCKTIME_THRESHOLD = 500000000;
/** Largest serialized transaction (network form) that CheckTransaction accepts. */
static const unsigned int MAX_TRANSACTION_SIZE = 150000;
/** Allowed length of a coinbase's signature script. */
static const unsigned int MIN_COINBASE_SCRIPT_SIZE = 2;
static const unsigned int MAX_COINBASE_SCRIPT_SIZE = 150;
/** CheckFinalTx flag: judge time locks against the tip's median time past. */
static const int LOCKTIME_MEDIAN_TIME_PAST = (1 << 1);
/** The flags the memory pool checks finality with (bit 0 is read by nothing here). */
static const int STANDARD_LOCKTIME_VERIFY_FLAGS = (1 << 0) | LOCKTIME_MEDIAN_TIME_PAST;

/**
 * Context-free consensus checks: inputs and outputs present, size, output amounts,
 * duplicate inputs, the coinbase script length and, with fZerocoinActive, the zerocoin
 * mint and spend rules. fSpendFlag goes unchanged to the zerocoin spend check (the
 * serial exemption). On failure the state holds the reason, code and score and one
 * line is logged.
 *
 * This form is the block checks': zerocoin spend accumulators are always verified, in
 * initial download too (the values are stored as the checkpoints connect).
 */
bool CheckTransaction(const CTransaction& tx, bool fZerocoinActive, CValidationState& state, bool fSpendFlag);

/**
 * The same with the zerocoin verification chosen by the caller. Loose transactions
 * (the memory pool) pass true as well.
 */
bool CheckTransaction(const CTransaction& tx, bool fZerocoinActive, CValidationState& state, bool fSpendFlag,
                      bool fVerifyZerocoinSpends);

/**
 * Whether tx may be in a block at nBlockHeight with time nBlockTime. A height of 0 means
 * the active chain's height (cs_main is then taken), a time of 0 the adjusted time.
 */
bool IsFinalTx(const CTransaction& tx, int nBlockHeight = 0, int64_t nBlockTime = 0);

/**
 * Finality for the next block: height = active height + 1, time = the tip's median
 * time past with LOCKTIME_MEDIAN_TIME_PAST in flags, else the adjusted time. Negative
 * flags count as none.
 */
bool CheckFinalTx(const CTransaction& tx, int flags) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Signature operations of every script of tx, counted the inaccurate way. */
unsigned int GetLegacySigOpCount(const CTransaction& tx);

/**
 * Signature operations inside the redeem scripts of the pay-to-script-hash outputs tx
 * spends; inputs must hold every spent output. 0 for a coinbase or a zerocoin spend.
 */
unsigned int GetP2SHSigOpCount(const CTransaction& tx, const CCoinsViewCache& inputs);

#endif // ZELQUENT_TXCHECKS_H
