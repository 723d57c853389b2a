#ifndef ZELQUENT_RELAYPOLICY_H
#define ZELQUENT_RELAYPOLICY_H

// Relay policy (standardness): what this node accepts into its pool and relays beyond
// the consensus rules. A failure is no offence of the sender; it only yields a reason.

#include <string>

#include "amount.h"
#include "chainlocks.h"
#include "feerate.h"

class CCoinsViewCache;
class CTransaction;
class CTxOut;

/** Standard transactions are smaller than this (serialized with version 1)... */
static const unsigned int MAX_STANDARD_TX_SIZE = 100000;
/** ...or than this when they carry a zerocoin spend, public spend or mint. */
static const unsigned int MAX_STANDARD_ZEROCOIN_TX_SIZE = 150000;
/** Largest standard signature script. */
static const unsigned int MAX_STANDARD_SCRIPTSIG_SIZE = 1650;
/** Most signature operations of a standard redeem script that matches no template. */
static const unsigned int MAX_P2SH_SIGOPS = 15;
/** The spending input's size added to an output's own when judging dust. */
static const unsigned int DUST_SPEND_INPUT_SIZE = 148;
/** An output is dust when it is worth less than this many times the fee to spend it. */
static const CAmount DUST_FEE_MULTIPLE = 3;

/** Worth less than DUST_FEE_MULTIPLE times the relay fee for its size + a spending input. */
bool IsDust(const CTxOut& txout, const CFeeRate& relayFee);

/**
 * Relay policy of the transaction itself: version, finality at the next block, size,
 * signature scripts, output scripts, dust and the single null-data output. On failure
 * reason receives one token.
 */
bool IsStandardTx(const CTransaction& tx, std::string& reason) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Relay policy of the inputs against the outputs they spend (mapInputs holds all of
 * them): each spent script matches a template and the signature script pushes exactly
 * what that template expects. A coinbase or a zerocoin spend is standard.
 */
bool AreInputsStandard(const CTransaction& tx, const CCoinsViewCache& mapInputs);

#endif // ZELQUENT_RELAYPOLICY_H
