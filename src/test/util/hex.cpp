/*
 * Builds scripts and streams from hex text; both decode through HexToBytes, so they accept the
 * same spellings.
 */
#include "test/util/hex.h"

#include <vector>

CScript ScriptFromHex(const std::string& hex)
{
    const std::vector<unsigned char> v = HexToBytes(hex);
    return CScript(v.begin(), v.end());
}

CDataStream StreamFromHex(const std::string& hex, int nType, int nVersion)
{
    return CDataStream(HexToBytes(hex), nType, nVersion);
}
