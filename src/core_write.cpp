// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "core_io.h"

#include "base58.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "script/standard.h"
#include "serialize.h"
#include "streams.h"
#include "textformat.h"
#include "uint256.h"
#include "utilmoneystr.h"
#include "utilstrencodings.h"
#include "version.h"

#include <univalue.h>

#include <cstddef>

namespace {

// Appends key and value even when the object holds the key already; a value that is
// not an object receives nothing.
void AppendKV(UniValue& obj, const std::string& strKey, const UniValue& val)
{
    if (obj.isObject())
        obj.__pushKV(strKey, val);
}

// The serialized length, counted without writing the transaction out.
uint64_t SerializedTxSize(const CTransaction& tx)
{
    // Adds up the fixed fields: 4 bytes of version, 36 for each spent output (32 of hash, 4 of
    // index), 4 of sequence, 8 of amount and 4 of lock time. One input with a 107-byte scriptSig
    // and two outputs with 25-byte scripts give 5 + 148 + 1 + 68 + 4 = 226. A change to the
    // transaction's serialization must be repeated here, or "size" no longer fits "hex".
    uint64_t nSize = 4 + GetSizeOfCompactSize(tx.vin.size());
    for (const CTxIn& txin : tx.vin)
        nSize += 36 + GetSizeOfCompactSize(txin.scriptSig.size()) + txin.scriptSig.size() + 4;
    nSize += GetSizeOfCompactSize(tx.vout.size());
    for (const CTxOut& txout : tx.vout)
        nSize += 8 + GetSizeOfCompactSize(txout.scriptPubKey.size()) + txout.scriptPubKey.size();
    return nSize + 4;
}

UniValue AmountValue(const CAmount& nAmount)
{
    // The number is set from its decimal text, so the amount never passes through a double and
    // cannot be rounded.
    UniValue v(UniValue::VNUM);
    v.setNumStr(FormatAmount(nAmount));
    return v;
}

} // namespace

std::string EncodeHexTx(const CTransaction& tx)
{
    CDataStream ssTx(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssTx << tx;
    return BytesToHex(ssTx.begin(), ssTx.end());
}

void ScriptPubKeyFieldsToJSON(const CScript& scriptPubKey, UniValue& out, bool fIncludeHex)
{
    if (!out.isObject())
        return;
    // A defined starting value, as the type is printed even when ExtractDestinations returns
    // false.
    TxnOutType type = TX_NONSTANDARD;
    std::vector<CDestination> addresses;
    int nRequired = 0;

    AppendKV(out, "asm", scriptPubKey.ToString());
    if (fIncludeHex)
        AppendKV(out, "hex", BytesToHex(scriptPubKey.begin(), scriptPubKey.end()));

    // Without destinations the object ends at "type": "reqSigs" and "addresses" are left out, not
    // written empty.
    if (!ExtractDestinations(scriptPubKey, type, addresses, nRequired)) {
        AppendKV(out, "type", GetTxnOutputType(type));
        return;
    }

    AppendKV(out, "reqSigs", nRequired);
    AppendKV(out, "type", GetTxnOutputType(type));
    UniValue a(UniValue::VARR);
    for (const CDestination& addr : addresses)
        a.push_back(CBase58Address(addr).ToString());
    AppendKV(out, "addresses", a);
}

void TxFieldsToJSON(const CTransaction& tx, const uint256& hashBlock, UniValue& entry)
{
    if (!entry.isObject())
        return;
    AppendKV(entry, "txid", tx.GetHash().GetHex());
    AppendKV(entry, "version", static_cast<int64_t>(tx.nVersion));
    AppendKV(entry, "size", SerializedTxSize(tx));
    AppendKV(entry, "locktime", static_cast<uint64_t>(tx.nLockTime));

    UniValue vin(UniValue::VARR);
    for (const CTxIn& txin : tx.vin) {
        UniValue in(UniValue::VOBJ);
        // A coinbase input spends no earlier output, so its scriptSig is shown as plain hex, with
        // no "txid", "vout" or "asm".
        if (tx.IsCoinBase()) {
            in.__pushKV("coinbase", BytesToHex(txin.scriptSig.begin(), txin.scriptSig.end()));
        } else {
            in.__pushKV("txid", txin.prevout.hash.GetHex());
            in.__pushKV("vout", static_cast<uint64_t>(txin.prevout.n));
            UniValue o(UniValue::VOBJ);
            o.__pushKV("asm", txin.scriptSig.ToString());
            o.__pushKV("hex", BytesToHex(txin.scriptSig.begin(), txin.scriptSig.end()));
            in.__pushKV("scriptSig", o);
        }
        in.__pushKV("sequence", static_cast<uint64_t>(txin.nSequence));
        vin.push_back(in);
    }
    AppendKV(entry, "vin", vin);

    UniValue vout(UniValue::VARR);
    for (size_t i = 0; i < tx.vout.size(); ++i) {
        const CTxOut& txout = tx.vout[i];
        UniValue out(UniValue::VOBJ);
        out.__pushKV("value", AmountValue(txout.nValue));
        out.__pushKV("n", static_cast<uint64_t>(i));
        // This has to be made as an object: ScriptPubKeyFieldsToJSON returns without adding
        // anything to any other kind of value.
        UniValue o(UniValue::VOBJ);
        ScriptPubKeyFieldsToJSON(txout.scriptPubKey, o, true);
        out.__pushKV("scriptPubKey", o);
        vout.push_back(out);
    }
    AppendKV(entry, "vout", vout);

    if (hashBlock != 0)
        AppendKV(entry, "blockhash", hashBlock.GetHex());

    AppendKV(entry, "hex", EncodeHexTx(tx));
}

std::string FormatScriptText(const CScript& script)
{
    std::string str;
    opcodetype opcode;
    std::vector<unsigned char> vch;
    CScript::const_iterator it = script.begin();
    while (it != script.end()) {
        // ReadOp moves the iterator on, so the start is kept to print the operation's own bytes.
        const CScript::const_iterator itStart = it;
        if (!script.ReadOp(it, opcode, vch)) {
            // A push that runs past the end cannot be split into operations, so everything from
            // its opcode on is written raw and the walk ends: the bytes 05 ab give "0x05ab".
            str += "0x" + BytesToHex(itStart, script.end()) + " ";
            break;
        }
        if (opcode == OP_0) {
            str += "0 ";
        } else if (opcode == OP_1NEGATE || (opcode >= OP_1 && opcode <= OP_16)) {
            // OP_RESERVED sits one below OP_1, so the difference is the number itself: OP_1 gives
            // 81 - 80 = 1, OP_16 gives 96 - 80 = 16 and OP_1NEGATE gives 79 - 80 = -1.
            str += FormatToString("%i ", static_cast<int>(opcode) - static_cast<int>(OP_RESERVED));
        } else if (opcode >= OP_NOP && opcode <= OP_CHECKMULTISIGVERIFY) {
            // The short name is enough, since ParseScriptText knows opcodes without their prefix
            // too.
            std::string strName = GetOpcodeName(opcode);
            if (strName.compare(0, 3, "OP_") == 0)
                strName.erase(0, 3);
            str += strName + " ";
        } else if (opcode <= OP_PUSHDATA4 && !vch.empty()) {
            // Splits the push where its data begins, so the opcode and any length bytes form the
            // first word: 4c 02 ab cd becomes "0x4c02 0xabcd". Parsed again as raw bytes, this
            // keeps the form of push the script used.
            const CScript::const_iterator itData = it - static_cast<std::ptrdiff_t>(vch.size());
            str += "0x" + BytesToHex(itStart, itData) + " 0x" + BytesToHex(itData, it) + " ";
        } else {
            // What is left is written as raw bytes, such as OP_RESERVED ("0x50") or an
            // OP_PUSHDATA1 of length zero ("0x4c00").
            str += "0x" + BytesToHex(itStart, it) + " ";
        }
    }
    // Drops the space after the last word; an empty script has none, and pop_back on an empty
    // string is undefined.
    if (!str.empty())
        str.pop_back();
    return str;
}
