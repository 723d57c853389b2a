// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "invalid.h"

#include "jsonread.h"

#include <cstdint>
#include <stdexcept>

#include "invalid_outpoints.json.h"
#include "invalid_serials.json.h"

std::set<COutPoint> setInvalidOutPoints;
std::set<CBigNum> setInvalidSerials;

std::string InvalidOutPointsJson()
{
    return std::string(INVALID_OUTPOINTS_JSON, sizeof(INVALID_OUTPOINTS_JSON) - 1);
}

std::string InvalidSerialsJson()
{
    return std::string(INVALID_SERIALS_JSON, sizeof(INVALID_SERIALS_JSON) - 1);
}

UniValue ReadJsonArray(const std::string& strJson)
{
    return ReadJSONArray(strJson);
}

bool LoadInvalidOutPointSet(const std::string& strJson)
{
    const UniValue v = ReadJsonArray(strJson);
    if (v.empty())
        return false;

    for (size_t i = 0; i < v.size(); i++) {
        // find_value gives a null value for a missing key or a non-object element.
        const UniValue& txid = find_value(v[i], "txid");
        if (!txid.isStr())
            return false;
        uint256 hash;
        hash.SetHex(txid.get_str());
        if (hash == 0)
            return false;

        const UniValue& n = find_value(v[i], "n");
        if (!n.isNum())
            return false;
        // An index that is not a whole number in the 32-bit range names no output:
        // refuse it instead of letting it wrap onto another output.
        int64_t nIndex;
        try {
            nIndex = n.get_int64();
        } catch (const std::runtime_error&) {
            return false;
        }
        if (nIndex < 0 || nIndex > static_cast<int64_t>(UINT32_MAX))
            return false;

        setInvalidOutPoints.insert(COutPoint(hash, static_cast<uint32_t>(nIndex)));
    }
    return true;
}

bool LoadInvalidSerialSet(const std::string& strJson)
{
    const UniValue v = ReadJsonArray(strJson);
    if (v.empty())
        return false;

    for (size_t i = 0; i < v.size(); i++) {
        const UniValue& s = find_value(v[i], "s");
        if (!s.isStr())
            return false;
        CBigNum bnSerial(0);
        // GMP leaves the value undefined for text that is not hex: treat it as zero.
        if (!bnSerial.TrySetHex(s.get_str()) || bnSerial.IsZero())
            return false;
        setInvalidSerials.insert(bnSerial);
    }
    return true;
}

bool LoadInvalidOutPointSet()
{
    return LoadInvalidOutPointSet(InvalidOutPointsJson());
}

bool LoadInvalidSerialSet()
{
    return LoadInvalidSerialSet(InvalidSerialsJson());
}

bool ContainsInvalidOutPoint(const COutPoint& out)
{
    return setInvalidOutPoints.count(out) != 0;
}

bool ContainsInvalidSerial(const CBigNum& bnSerial)
{
    return setInvalidSerials.count(bnSerial) != 0;
}
