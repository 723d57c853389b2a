/*
 * Converts order positions to and from map text; writing -1 leaves the map untouched, and a
 * missing entry reads as -1.
 */
#include "wallet/orderpos.h"

#include "utilstrencodings.h"

void WriteOrderPos(const int64_t& nOrderPos, mapValue_t& mapValue)
{
    if (nOrderPos == -1)
        return;
    mapValue["n"] = Int64ToString(nOrderPos);
}

void ReadOrderPos(int64_t& nOrderPos, mapValue_t& mapValue)
{
    auto it = mapValue.find("n");
    if (it == mapValue.end()) {
        nOrderPos = -1;
        return;
    }
    nOrderPos = StringToInt64(it->second);
}
