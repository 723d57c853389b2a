// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "core_io.h"

#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "serialize.h"
#include "streams.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "version.h"

#include <univalue.h>

#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// Opcode names, with and without their "OP_" prefix; filled once on first use.
std::map<std::string, opcodetype> mapOpcodeNames;
// std::call_once marks this done only when FillOpcodeNames returns normally. After that the map is
// only read, so threads that parse scripts at the same time need no lock.
std::once_flag opcodeNamesFilled;

void FillOpcodeNames()
{
    // OP_RESERVED lies inside the range skipped below but keeps its name, as it is neither a push
    // nor a small number.
    for (unsigned int op = 0; op <= OP_ZEROCOINSPEND; ++op) {
        // Pushes and the small numbers are written as numbers, not names.
        if (op != OP_RESERVED && op <= OP_16)
            continue;
        const std::string strName = GetOpcodeName(static_cast<opcodetype>(op));
        if (strName == "OP_UNKNOWN")
            continue;
        mapOpcodeNames[strName] = static_cast<opcodetype>(op);
        std::string strShort = strName;
        const size_t nPrefix = strShort.find("OP_");
        if (nPrefix != std::string::npos)
            strShort.erase(nPrefix, 3);
        // Either spelling now finds the same opcode: "OP_DUP" and "DUP" both give OP_DUP.
        mapOpcodeNames[strShort] = static_cast<opcodetype>(op);
    }
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// All digits, or '-' followed by digits (a lone '-' included).
bool IsNumberWord(const std::string& w)
{
    const size_t nStart = (!w.empty() && w[0] == '-') ? 1 : 0;
    if (nStart == 0 && w.empty())
        return false;
    // A single other character rules the word out as a number, so "2DROP" still reaches the lookup
    // by name in ParseScriptText.
    for (size_t i = nStart; i < w.size(); ++i) {
        if (!IsDecimalDigit(w[i]))
            return false;
    }
    return true;
}

bool IsWordSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

std::string HashValueText(const UniValue& v)
{
    // get_str throws its own error on a value that is not a string; the empty text lets the
    // callers report it through NotHexError, with the field's name.
    return v.isStr() ? v.get_str() : std::string();
}

std::runtime_error NotHexError(const std::string& strName, const std::string& strText)
{
    return std::runtime_error(strName + " must be hexadecimal string (not '" + strText + "')");
}

template <typename T>
bool DecodeHexInto(T& obj, const std::string& strHex)
{
    if (!IsHexString(strHex))
        return false;
    CDataStream ssData(HexToBytes(strHex), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    try {
        // Reads straight into the caller's object, so after a false result it may be partly filled
        // and should not be used.
        ssData >> obj;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

uint256 ParseHashText(const std::string& strHex, const std::string& strName)
{
    if (!IsHexString(strHex))
        throw NotHexError(strName, strHex);
    uint256 result;
    // SetHex gives no verdict that is looked at here, so bad text has to be stopped by the check
    // above.
    result.SetHex(strHex);
    return result;
}

uint256 ParseHashValue(const UniValue& v, const std::string& strName)
{
    return ParseHashText(HashValueText(v), strName);
}

std::vector<unsigned char> ParseHexValue(const UniValue& v, const std::string& strName)
{
    const std::string strHex = HashValueText(v);
    if (!IsHexString(strHex))
        throw NotHexError(strName, strHex);
    return HexToBytes(strHex);
}

CScript ParseScriptText(const std::string& str)
{
    std::call_once(opcodeNamesFilled, FillOpcodeNames);

    CScript result;
    size_t nPos = 0;
    while (nPos < str.size()) {
        if (IsWordSeparator(str[nPos])) {
            ++nPos;
            continue;
        }
        size_t nEnd = nPos;
        while (nEnd < str.size() && !IsWordSeparator(str[nEnd]))
            ++nEnd;
        const std::string w = str.substr(nPos, nEnd - nPos);
        nPos = nEnd;

        // The order of the tests matters: "0" and "16" are taken as numbers before names are
        // tried, while the 'x' keeps "0x51" from being one.
        if (IsNumberWord(w)) {
            result.PushInt64(StringToInt64(w));
        } else if (w.size() > 2 && w.compare(0, 2, "0x") == 0 && IsHexString(w.substr(2))) {
            // Raw bytes go in as they are, without a push in front.
            const std::vector<unsigned char> raw = HexToBytes(w.substr(2));
            // The text must bring its own push opcode: "0x02 0xabcd" appends 02 ab cd, which is a
            // push of two bytes.
            result.insert(result.end(), raw.begin(), raw.end());
        } else if (w.size() >= 2 && w.front() == '\'' && w.back() == '\'') {
            // Here the push opcode is added by operator<<, and '' pushes empty data. Words are
            // split before quotes are looked at, so quoted data cannot hold a separator.
            result << std::vector<unsigned char>(w.begin() + 1, w.end() - 1);
        } else {
            // The match is exact, letter case included.
            const auto it = mapOpcodeNames.find(w);
            if (it == mapOpcodeNames.end())
                throw std::runtime_error("script parse error");
            result << it->second;
        }
    }
    return result;
}

bool DecodeHexTx(CTransaction& tx, const std::string& strHexTx)
{
    return DecodeHexInto(tx, strHexTx);
}

bool DecodeHexBlk(CBlock& block, const std::string& strHexBlk)
{
    return DecodeHexInto(block, strHexBlk);
}
