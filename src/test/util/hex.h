#ifndef ZELQUENT_TEST_UTIL_HEX_H
#define ZELQUENT_TEST_UTIL_HEX_H

// Hex forms for test tables: scripts from their bytes, objects in and out of their
// serialized bytes. The stream settings default to the network's (as hashes and the wire
// see an object); stored formats pass the disk type and client version.

#include "script/script.h"
#include "serialize.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"

#include <gtest/gtest.h>

#include <string>

/** The script whose bytes the hex text spells, taken as they are (not parsed into pushes). */
CScript ScriptFromHex(const std::string& hex);

/** A stream holding the bytes the hex text spells, ready to be read. */
CDataStream StreamFromHex(const std::string& hex, int nType = SER_TYPE_NETWORK, int nVersion = NETWORK_PROTOCOL_VERSION);

/** The serialized bytes of obj as lower-case hex. */
template <typename T>
std::string SerializedHex(const T& obj, int nType = SER_TYPE_NETWORK, int nVersion = NETWORK_PROTOCOL_VERSION)
{
    CDataStream ss(nType, nVersion);
    ss << obj;
    return BytesToHex(ss.begin(), ss.end());
}

/** The object read from the bytes the hex text spells; a test failure unless all are read. */
template <typename T>
T FromSerializedHex(const std::string& hex, int nType = SER_TYPE_NETWORK, int nVersion = NETWORK_PROTOCOL_VERSION)
{
    CDataStream ss = StreamFromHex(hex, nType, nVersion);
    T obj;
    ss >> obj;
    EXPECT_TRUE(ss.empty()) << hex;
    return obj;
}

#endif // ZELQUENT_TEST_UTIL_HEX_H
