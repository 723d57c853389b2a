// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_SCRIPT_STANDARD_H
#define ZELQUENT_SCRIPT_STANDARD_H

// The output-script shapes the node treats as standard: recognising them, pulling out
// their keys, ids and counts, and building scripts for destinations.

#include "pubkey.h"
#include "script/script.h"
#include "script/script_error.h"

#include <boost/variant.hpp>

#include <vector>

/** Largest whole null-data output script (OP_RETURN included) relayed by default. */
static const unsigned int DEFAULT_DATACARRIER_SIZE = 83;
/** Constant after start-up: start-up sets it from -datacarriersize before any transaction is checked. */
extern unsigned nDatacarrierSizeLimit;

enum TxnOutType {
    TX_NONSTANDARD = 0,
    TX_PUBKEY = 1,
    TX_PUBKEYHASH = 2,
    TX_SCRIPTHASH = 3,
    TX_MULTISIG = 4,
    TX_NULL_DATA = 5,
    TX_ZEROCOINMINT = 6,
};

/** A destination that pays nowhere; the default of CDestination. */
class CNoDestination
{
public:
    friend bool operator==(const CNoDestination&, const CNoDestination&) { return true; }
    friend bool operator<(const CNoDestination&, const CNoDestination&) { return false; }
};

/**
 * Where an output pays: nothing, a key id or a script id. Ordered by alternative, then
 * by the 160-bit id, so it can key an address book.
 */
typedef boost::variant<CNoDestination, CKeyID, CScriptID> CDestination;

/** "nonstandard", "pubkey", ... ; null for a value outside the enum. */
const char* GetTxnOutputType(TxnOutType t);

/**
 * Matches an output script against the standard templates. On success the type and
 * its solutions are set. On failure the type says how far it got: TX_NONSTANDARD for
 * no match, TX_MULTISIG for a multisig whose counts are wrong (solutions kept),
 * TX_ZEROCOINMINT for an oversized mint script.
 */
bool Solver(const CScript& scriptPubKey, TxnOutType& typeRet,
            std::vector<std::vector<unsigned char>>& vSolutionsRet);

/** How many items a signature script spending this template pushes; -1 when unknown. */
int CountExpectedSigArgs(TxnOutType t, const std::vector<std::vector<unsigned char>>& vSolutions);

/** Standardness of one output script (relay policy, not consensus). */
bool IsStandard(const CScript& scriptPubKey, TxnOutType& whichType);

/** The single key id or script id an output pays to; false for multisig and the rest. */
bool ExtractDestination(const CScript& scriptPubKey, CDestination& addressRet);

/** Every destination of an output with the number of signatures it needs. */
bool ExtractDestinations(const CScript& scriptPubKey, TxnOutType& typeRet,
                         std::vector<CDestination>& addressRet, int& nRequiredRet);

CScript GetScriptForDestination(const CDestination& dest);

/** A bare nRequired-of-keys multisig script; both counts must lie in 0..16. */
CScript GetScriptForMultisig(int nRequired, const std::vector<CPubKey>& keys);

#endif // ZELQUENT_SCRIPT_STANDARD_H
