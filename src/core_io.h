// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_CORE_IO_H
#define ZELQUENT_CORE_IO_H

// Text, hex and JSON forms of the core types, as the RPC and REST interfaces take
// and show them.

#include <string>
#include <vector>

class CBlock;
class CScript;
class CTransaction;
class UniValue;
class uint256;

// core_read.cpp

/** The value of hex text; throws std::runtime_error naming strName for text that is not hex. */
uint256 ParseHashText(const std::string& strHex, const std::string& strName);
/** ParseHashText of a JSON string; any other kind of value fails as empty text. */
uint256 ParseHashValue(const UniValue& v, const std::string& strName);
/** The bytes of a JSON hex string; throws std::runtime_error as ParseHashText does. */
std::vector<unsigned char> ParseHexValue(const UniValue& v, const std::string& strName);
/**
 * A script from its text form: numbers, 0x-prefixed raw bytes, 'quoted' data pushes and
 * opcode names. Throws std::runtime_error("script parse error") on the first bad word.
 */
CScript ParseScriptText(const std::string& str);
/** Reads a network-serialized transaction from hex; false on bad hex or bytes. Trailing bytes are ignored. */
bool DecodeHexTx(CTransaction& tx, const std::string& strHexTx);
/** The same for a block. */
bool DecodeHexBlk(CBlock& block, const std::string& strHexBlk);

// core_write.cpp

/** The transaction's network serialization as lower-case hex. */
std::string EncodeHexTx(const CTransaction& tx);
/** Appends "asm", optionally "hex", and the template fields of an output script to out. */
void ScriptPubKeyFieldsToJSON(const CScript& scriptPubKey, UniValue& out, bool fIncludeHex);
/** Appends the JSON fields of a transaction to entry; a zero hashBlock leaves out "blockhash". */
void TxFieldsToJSON(const CTransaction& tx, const uint256& hashBlock, UniValue& entry);
/** A compact one-line text of a script, the counterpart of ParseScriptText. */
std::string FormatScriptText(const CScript& script);

#endif // ZELQUENT_CORE_IO_H
