/*
 * Checks the peer message header and the address record against literal bytes: which commands,
 * start bytes and sizes IsValid accepts, what it logs, and how both types look when serialized.
 * The expected hex is spelled out, so a change of field order or byte order shows up even when
 * writing and reading still agree with each other.
 */
#include "messageheader.h"

#include "chainparams.h"
#include "protocol.h"
#include "test/util/hex.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class MessageHeaderTest : public BasicTestingSetup
{
};

CMessageHeader HeaderWithCommandBytes(const char (&pchCommand)[12], uint32_t nSize = 0)
{
    // The constructor takes a C string and cannot place bytes after a zero. Copying over the whole
    // field lets a case such as "ping", a zero, then "x" reach IsValid unchanged.
    CMessageHeader hdr("", nSize);
    std::memcpy(hdr.pchCommand, pchCommand, 12);
    return hdr;
}

TEST_F(MessageHeaderTest, ValidityOfCommandAndStart)
{
    struct Case {
        const char* pszName;
        char pchCommand[12];
        bool fValid;
    } cases[] = {
        {"ping padded with zeros", {'p', 'i', 'n', 'g'}, true},
        {"all zero", {}, true},
        {"twelve characters", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'}, true},
        {"space and tilde", {' ', '~'}, true},
        {"letter after the end", {'p', 'i', 'n', 'g', 0, 'x'}, false},
        {"byte 0x7f", {'p', 0x7f}, false},
        {"byte 0x1f", {'p', 0x1f}, false},
        {"byte 0x80", {'p', static_cast<char>(0x80)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderWithCommandBytes(c.pchCommand).IsValid(), c.fValid) << c.pszName;

    CMessageHeader hdr("ping", 0);
    hdr.pchMessageStart[3] ^= 1;
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(hdr.IsValid()); });
    EXPECT_EQ(strLog, "");
}

TEST_F(MessageHeaderTest, SizeLimitAndItsLogLine)
{
    std::string strLog = CaptureLog([] { EXPECT_TRUE(CMessageHeader("ping", 0x2000000).IsValid()); });
    EXPECT_EQ(strLog, "");
    // 0x2000000 is 33554432 and still allowed; one more is the 33554433 in the log line.
    strLog = CaptureLog([] { EXPECT_FALSE(CMessageHeader("ping", 0x2000001).IsValid()); });
    EXPECT_EQ(strLog, "CMessageHeader::IsValid() : (ping, 33554433 bytes) nMessageSize > MAX_SIZE\n");
}

TEST_F(MessageHeaderTest, ConstructionAndWireForm)
{
    // Thirteen characters: the last is dropped and the other twelve fill the field with no room
    // for a closing zero, so GetCommand has to stop by length.
    const CMessageHeader hdrLong("abcdefghijklm", 5);
    EXPECT_EQ(hdrLong.GetCommand(), "abcdefghijkl");
    EXPECT_TRUE(hdrLong.IsValid());

    const CMessageHeader hdrRead;
    EXPECT_EQ(hdrRead.GetCommand(), "");
    EXPECT_EQ(hdrRead.nMessageSize, 0xFFFFFFFFU);
    EXPECT_EQ(std::memcmp(hdrRead.pchMessageStart, Params().MessageStart(), 4), 0);

    CMessageHeader hdr("verack", 0);
    hdr.nChecksum = MessageChecksum(nullptr, nullptr);
    // The empty payload's double SHA-256 starts 5d f6 e0 e2.
    EXPECT_EQ(hdr.nChecksum, 0xE2E0F65DU);
    const std::string strHex = SerializedHex(hdr);
    EXPECT_EQ(strHex.size(), 2 * CMessageHeader::HEADER_SIZE);
    // Skipping 8 hex digits drops the four start bytes, which depend on the network. The checksum
    // is little-endian, so 0xE2E0F65D is written 5d f6 e0 e2.
    EXPECT_EQ(strHex.substr(8), "76657261636b000000000000" "00000000" "5df6e0e2");

    CMessageHeader hdrBack;
    StreamFromHex(strHex) >> hdrBack;
    EXPECT_EQ(hdrBack.GetCommand(), "verack");
    EXPECT_EQ(hdrBack.nChecksum, hdr.nChecksum);
}

TEST(AddressRecord, WireDiskAndHashForms)
{
    CAddress addr(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK | NODE_BLOOM);
    addr.nTime = 0x01020304;
    // An IPv4 address travels as an IPv6-mapped one: ten zero bytes, ffff, then 1.2.3.4. The port
    // is big-endian, 37020 being 0x909c, while the services and the time are little-endian.
    const std::string strService = "00000000000000000000ffff01020304" "909c";
    const std::string strServices = "0500000000000000";
    // The disk form opens with the version: 1000000 is 0x0F4240, stored as 40 42 0f 00. The
    // network form carries the time from 31402 on; the hash form leaves it out even at 70916.
    struct Case {
        int nType;
        int nVersion;
        std::string strHex;
    } cases[] = {
        {SER_TYPE_NETWORK, 31401, strServices + strService},
        {SER_TYPE_NETWORK, 31402, "04030201" + strServices + strService},
        {SER_TYPE_DISK, 1000000, "40420f00" "04030201" + strServices + strService},
        {SER_TYPE_HASH, 70916, strServices + strService},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerializedHex(addr, c.nType, c.nVersion), c.strHex) << c.nType << " " << c.nVersion;
        CAddress addrBack;
        StreamFromHex(c.strHex, c.nType, c.nVersion) >> addrBack;
        EXPECT_EQ(static_cast<const CService&>(addrBack), static_cast<const CService&>(addr));
        EXPECT_EQ(addrBack.nServices, addr.nServices);
        // A form without the time keeps Init's "never seen".
        const bool fHasTime = c.nType == SER_TYPE_DISK || (c.nVersion >= 31402 && c.nType != SER_TYPE_HASH);
        EXPECT_EQ(addrBack.nTime, fHasTime ? addr.nTime : 100000000U);
    }
}

} // namespace
