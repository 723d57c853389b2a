#ifndef ZELQUENT_BLOCKREWARD_H
#define ZELQUENT_BLOCKREWARD_H

// How much new value a block may create, the masternode's part of it, and how the money
// supply is kept: every block index entry carries
//   nMoneySupply  the value in existence after the block (outputs ever created minus
//                 values ever spent; zerocoin mints count as outputs, zerocoin spends
//                 as inputs at their denomination);
//   nMint         what the block created with its fees added back:
//                 nMoneySupply - the predecessor's nMoneySupply + the block's fees.

#include "amount.h"
#include "chainlocks.h"

class CBlockIndex;

/**
 * The supply a recount started exactly at the zerocoin start height begins with, on a
 * network whose zerocoin start height is above 0.
 */
static const CAmount ZEROCOIN_START_MONEY_SUPPLY = 5449796547496199LL;

/**
 * The reward schedule: 10,000,000 ZELQ at height 0, 1,000 ZELQ up to the network's last
 * proof-of-work height, 500 ZELQ above it, 0 below 0. A block at height h may mint
 * GetBlockValue(h - 1).
 */
CAmount GetBlockValue(int nHeight);

/**
 * The masternode payee's part of nBlockValue: 60 per cent, computed in double precision
 * and truncated toward zero; 0 on the test network up to height 199.
 */
CAmount GetMasternodeShare(int nHeight, CAmount nBlockValue);

/**
 * The money-supply rule for a connected block: nMoneySupply = the predecessor's (0
 * without one) + nValueOut - nValueIn, nMint = nMoneySupply - the predecessor's + nFees.
 * nValueOut sums every transaction's outputs; nValueIn the inputs of every transaction
 * but the coinbase (a zerocoin spend input at its denomination × COIN); nFees the input
 * minus output value of the transactions that are neither coinbase, coinstake nor
 * zerocoin spends.
 */
void ApplyBlockMoneySupply(CBlockIndex& index, CAmount nValueOut, CAmount nValueIn, CAmount nFees);

/**
 * Replays the money supply over the active chain from nHeightStart to the tip, reading
 * every block and the outputs its inputs spend, and rewrites nMoneySupply of each entry
 * in memory and in the block tree database. At the network's supply recount height the
 * entry's stored supply also gains the filtered invalid amount and loses
 * GetInvalidUtxoValue (the running supply does not). Progress goes to the UI hub.
 *
 * False, with nothing changed, when there is no entry at nHeightStart. A block that
 * cannot be read, a spent output that cannot be found or an entry that cannot be written
 * is fatal: reported like the fatal storage error, then the process stops, so nothing of
 * a half-done recount is flushed and the next start repeats it.
 */
bool RecalculateZELQSupply(int nHeightStart) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The value still unspent in the chain-state coins of the built-in invalid outpoints
 * (zerocoin mints left out). Reads through a throw-away cache: nothing is loaded into
 * pcoinsTip.
 */
CAmount GetInvalidUtxoValue() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_BLOCKREWARD_H
