/*
 * Converts JSON parameters to hashes, bytes and amounts, and formats amounts and help examples.
 * Hash and byte parsing share one path: the object variants look up the member and pass it to the
 * value variants, which take their text through a common hex check before converting it. On that
 * path a value of the wrong type is refused like bad hex, whereas the list check, the object check
 * and the amount conversion report type errors.
 */
#include "rpc/valuehelpers.h"

#include "chainrules.h"
#include "rpc/protocol.h"
#include "textformat.h"
#include "utilstrencodings.h"

#include <cstdint>

namespace {

// Turns a non-string into an empty text, so the hex check decides on it instead of get_str
// throwing its own error.
std::string HexText(const UniValue& v)
{
    return v.isStr() ? v.get_str() : std::string();
}

std::string CheckedHexText(const UniValue& v, const std::string& strName)
{
    const std::string strHex = HexText(v);
    if (!IsHexString(strHex))
        throw JSONRPCError(RPC_INVALID_PARAMETER, strName + " must be hexadecimal string (not '" + strHex + "')");
    return strHex;
}

} // namespace

void RPCTypeCheck(const UniValue& params, const std::list<UniValue::VType>& typesExpected, bool fAllowNull)
{
    size_t i = 0;
    for (UniValue::VType t : typesExpected) {
        // Missing trailing parameters pass, which lets optional ones be left out; parameters
        // beyond the type list are not looked at.
        if (params.size() <= i)
            break;
        const UniValue& v = params[i];
        if (!(v.type() == t || (fAllowNull && v.isNull())))
            throw JSONRPCError(RPC_TYPE_ERROR, textformat::FormatToString("Expected type %s, got %s", uvTypeName(t),
                                                                          uvTypeName(v.type())));
        i++;
    }
}

void RPCTypeCheckObj(const UniValue& o, const std::map<std::string, UniValue::VType>& typesExpected, bool fAllowNull)
{
    for (const auto& t : typesExpected) {
        // An absent member comes back as null, so it is treated the same as an explicit null.
        const UniValue& v = find_value(o, t.first);
        if (!fAllowNull && v.isNull())
            throw JSONRPCError(RPC_TYPE_ERROR, textformat::FormatToString("Missing %s", t.first));
        if (!(v.type() == t.second || (fAllowNull && v.isNull())))
            throw JSONRPCError(RPC_TYPE_ERROR, textformat::FormatToString("Expected type %s for %s, got %s",
                                                                          uvTypeName(t.second), t.first,
                                                                          uvTypeName(v.type())));
    }
}

uint256 ParseHashV(const UniValue& v, const std::string& strName)
{
    const std::string strHex = CheckedHexText(v, strName);
    if (strHex.size() != 64)
        throw JSONRPCError(RPC_INVALID_PARAMETER,
                           textformat::FormatToString("%s must be of length %d (not %d)", strName, 64, strHex.size()));
    uint256 result;
    result.SetHex(strHex);
    return result;
}

uint256 ParseHashO(const UniValue& o, const std::string& strKey)
{
    return ParseHashV(find_value(o, strKey), strKey);
}

std::vector<unsigned char> ParseHexV(const UniValue& v, const std::string& strName)
{
    return HexToBytes(CheckedHexText(v, strName));
}

std::vector<unsigned char> ParseHexO(const UniValue& o, const std::string& strKey)
{
    return ParseHexV(find_value(o, strKey), strKey);
}

CAmount AmountFromValue(const UniValue& value)
{
    if (!value.isNum())
        throw JSONRPCError(RPC_TYPE_ERROR, "Amount is not a number");
    const double dAmount = value.get_real();
    // The negated comparison also refuses NaN, which a plain "dAmount <= 0" would let through.
    if (!(dAmount > 0) || dAmount > 21000000.0)
        throw JSONRPCError(RPC_TYPE_ERROR, "Invalid amount");
    // Adding 0.5 before the truncating cast rounds to the nearest unit: a product of 28999999.9999
    // becomes 29000000, not 28999999.
    const CAmount nAmount = static_cast<CAmount>(dAmount * COIN + 0.5);
    if (!MoneyRange(nAmount))
        throw JSONRPCError(RPC_TYPE_ERROR, "Invalid amount");
    return nAmount;
}

UniValue ValueFromAmount(const CAmount& amount)
{
    const bool fNegative = amount < 0;
    // Through unsigned arithmetic, so that the most negative amount converts too.
    const uint64_t nAbs = fNegative ? static_cast<uint64_t>(0) - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    const uint64_t nWhole = nAbs / COIN;
    const uint64_t nRemainder = nAbs % COIN;
    // The sign is printed separately because a whole part of 0 cannot carry it: with a COIN of
    // 100000000, -50000000 splits into 0 and 50000000 and gives -0.50000000.
    return UniValue(UniValue::VNUM,
                    textformat::FormatToString("%s%d.%08d", fNegative ? "-" : "", nWhole, nRemainder));
}

std::string HelpExampleCli(const std::string& strMethod, const std::string& strArgs)
{
    return "> zelquent-cli " + strMethod + " " + strArgs + "\n";
}

std::string HelpExampleRpc(const std::string& strMethod, const std::string& strArgs)
{
    return "> curl --user myusername --data-binary '{\"jsonrpc\": \"1.0\", \"id\":\"curltest\", "
           "\"method\": \"" +
           strMethod + "\", \"params\": [" + strArgs + "] }' -H 'content-type: text/plain;' http://127.0.0.1:37019/\n";
}

std::string HelpExamples(const std::string& strMethod, const std::string& strArgs)
{
    return "\nExamples:\n" + HelpExampleCli(strMethod, strArgs) + HelpExampleRpc(strMethod, strArgs);
}
