// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_INVALID_H
#define ZELQUENT_INVALID_H

#include "primitives/transaction.h"
#include "zerocoin/bignum.h"

#include <set>
#include <string>

#include <univalue.h>

/**
 * The built-in lists of outputs that may no longer be spent and of zerocoin serials
 * whose spends do not count towards the spent zerocoin supply. Constant after start-up:
 * start-up fills them (LoadInvalidOutPointSet, LoadInvalidSerialSet) once, before other
 * threads run (the RPC servers among them); read without a lock afterwards.
 */
extern std::set<COutPoint> setInvalidOutPoints;
extern std::set<CBigNum> setInvalidSerials;

/** The embedded list texts: JSON arrays of {"txid", "n"} and of {"s"} objects. */
std::string InvalidOutPointsJson();
std::string InvalidSerialsJson();

/** The parsed text when it is a JSON array; an empty array otherwise. */
UniValue ReadJsonArray(const std::string& strJson);

/** Loads the embedded list into its set; false at the first bad element (earlier ones stay). */
bool LoadInvalidOutPointSet();
bool LoadInvalidSerialSet();

/** Same, from a given text (the embedded one in production). */
bool LoadInvalidOutPointSet(const std::string& strJson);
bool LoadInvalidSerialSet(const std::string& strJson);

bool ContainsInvalidOutPoint(const COutPoint& out);
bool ContainsInvalidSerial(const CBigNum& bnSerial);

#endif // ZELQUENT_INVALID_H
