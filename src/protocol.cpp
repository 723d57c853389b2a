// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "protocol.h"

#include "logging.h"
#include "textformat.h"

namespace {

// Indexed by inventory type; 0 is no object and not a known type.
const char* const INV_TYPE_NAMES[] = {
    "ERROR",
    "tx",
    "block",
    "filtered block",
    "tx lock request",
    "tx lock vote",
    "spork",
    "mn winner",
    "mn scan error",
    "mn budget vote",
    "mn budget proposal",
    "mn budget finalized",
    "mn budget finalized vote",
    "mn quorum",
    "mn announce",
    "mn ping",
    "mxtx",
    "pubcoins",
    "genwit",
    "accvalue",
};

// The table has 20 entries, so this is 19, equal to MSG_ACC_VALUE. The assertion catches a missing
// or extra name but not two swapped ones: the names must follow the enum's order.
constexpr int LAST_KNOWN_TYPE = static_cast<int>(sizeof(INV_TYPE_NAMES) / sizeof(INV_TYPE_NAMES[0])) - 1;
static_assert(LAST_KNOWN_TYPE == MSG_ACC_VALUE, "a name for every inventory type");

} // namespace

CInv::CInv() : type(0), hash() {}

CInv::CInv(int typeIn, const uint256& hashIn) : type(typeIn), hash(hashIn) {}

CInv::CInv(const std::string& strType, const uint256& hashIn) : type(0), hash(hashIn)
{
    // Starts at 1 so that the text "ERROR" does not count as a known name; "block" gives 2.
    for (int i = 1; i <= LAST_KNOWN_TYPE; i++) {
        if (strType == INV_TYPE_NAMES[i]) {
            type = i;
            return;
        }
    }
    LogIfCategory("net", "CInv::CInv(string, uint256) : unknown type '%s'", strType);
}

bool CInv::IsKnownType() const
{
    // The type may come straight off the wire and hold any int, negative ones included. GetCommand
    // relies on this test before it indexes the table.
    return type >= 1 && type <= LAST_KNOWN_TYPE;
}

bool CInv::IsMasternodeLayerType() const
{
    // There is no upper bound, so an unknown type such as 25 also counts.
    return type >= MSG_SPORK;
}

std::string CInv::GetCommand() const
{
    if (!IsKnownType()) {
        LogIfCategory("net", "CInv::GetCommand() : type=%d unknown type", type);
        return "UNKNOWN";
    }
    return INV_TYPE_NAMES[type];
}

std::string CInv::ToString() const
{
    return FormatToString("%s %s", GetCommand(), hash.ToString());
}
