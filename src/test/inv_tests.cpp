// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "protocol.h"

#include "limitedmap.h"
#include "serialize.h"
#include "version.h"
#include "logging.h"

#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <string>

namespace {

// Position i holds the name of numeric type i + 1: "tx" at index 0 is type 1 and "accvalue" at
// index 18 is type 19. The loop in TypeNames relies on that offset, so the order matters and its
// bound of 19 must match the length.
const char* const TYPE_NAMES[] = {"tx", "block", "filtered block", "tx lock request", "tx lock vote", "spork",
                                  "mn winner", "mn scan error", "mn budget vote", "mn budget proposal",
                                  "mn budget finalized", "mn budget finalized vote", "mn quorum", "mn announce",
                                  "mn ping", "mxtx", "pubcoins", "genwit", "accvalue"};

// The text puts the most significant byte first, while the stored bytes run the other way. HASH_A
// is therefore 255 with 0xff as its first stored byte, and HASH_B is 2^248 with 0x01 as its last.
const uint256 HASH_A("00000000000000000000000000000000000000000000000000000000000000ff");
const uint256 HASH_B("0100000000000000000000000000000000000000000000000000000000000000");

// Sends category "net" log lines to standard output, where the test can read them.
class InvLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLogCategories({"net"});
        // The tests compare captured output with exact texts, which a time prefix would break.
        fLogWithTimestamps = false;
    }
    void TearDown() override { SetLogCategories({}); }
};

// The least a serialization stream needs: bytes in, bytes out, type and version.
struct ByteStream {
    std::string strData;
    std::size_t nReadPos = 0;
    void write(const char* p, std::size_t n) { strData.append(p, n); }
    void read(char* p, std::size_t n)
    {
        // The subtraction can't wrap, because nReadPos advances only after this check passes and
        // so never exceeds the size. A refused read throws before copying and leaves the position
        // where it was.
        if (strData.size() - nReadPos < n) throw std::ios_base::failure("ByteStream: end of data");
        std::memcpy(p, strData.data() + nReadPos, n);
        nReadPos += n;
    }
    int GetType() const { return SER_TYPE_NETWORK; }
    int GetVersion() const { return NETWORK_PROTOCOL_VERSION; }
};

} // namespace

TEST_F(InvLogTest, TypeNames)
{
    const CInv invDefault;
    EXPECT_EQ(invDefault.type, 0);
    EXPECT_EQ(invDefault.hash, uint256());
    EXPECT_FALSE(invDefault.IsKnownType());

    for (int i = 1; i <= 19; i++) {
        const CInv inv(TYPE_NAMES[i - 1], HASH_A);
        EXPECT_EQ(inv.type, i) << TYPE_NAMES[i - 1];
        EXPECT_EQ(inv.hash, HASH_A);
        EXPECT_TRUE(inv.IsKnownType());
        EXPECT_EQ(CInv(i, HASH_B).GetCommand(), TYPE_NAMES[i - 1]);
    }
    EXPECT_EQ(CInv(MSG_TX, HASH_B).ToString(), "tx " + HASH_B.GetHex());
}

TEST_F(InvLogTest, UnknownTypesLogAndGiveUnknown)
{
    std::string strLog = CaptureLog([] {
        // An unknown name still yields an object: the type stays 0, the hash is kept and the log
        // line is the only complaint.
        const CInv inv("TX", HASH_B); // names are case-sensitive
        EXPECT_EQ(inv.type, 0);
        EXPECT_EQ(inv.hash, HASH_B);
    });
    EXPECT_EQ(strLog, "CInv::CInv(string, uint256) : unknown type 'TX'");

    // 0 and 20 are the neighbours of the known range 1 to 19; -1 covers negative numbers.
    for (const int nType : {0, 20, -1}) {
        strLog = CaptureLog([&] { EXPECT_EQ(CInv(nType, HASH_A).GetCommand(), "UNKNOWN"); });
        EXPECT_EQ(strLog, "CInv::GetCommand() : type=" + std::to_string(nType) + " unknown type");
        EXPECT_FALSE(CInv(nType, HASH_A).IsKnownType());
    }
    // ToString takes its name from GetCommand, so printing an unknown item writes a log line too.
    strLog = CaptureLog([] { EXPECT_EQ(CInv(0, HASH_A).ToString(), "UNKNOWN " + HASH_A.GetHex()); });
    EXPECT_EQ(strLog, "CInv::GetCommand() : type=0 unknown type");
}

TEST(Inv, MasternodeLayerTypes)
{
    for (const int nType : {-1, 0, 1, 5})
        EXPECT_FALSE(CInv(nType, HASH_A).IsMasternodeLayerType()) << nType;
    // The boundary lies between 5 and 6 and has no upper end: 100 counts although no name exists
    // for it.
    for (const int nType : {6, 15, 19, 100})
        EXPECT_TRUE(CInv(nType, HASH_A).IsMasternodeLayerType()) << nType;
}

TEST(Inv, OrderByTypeThenNumericHash)
{
    // Type first, whatever the hashes.
    EXPECT_TRUE(CInv(MSG_TX, HASH_B) < CInv(MSG_BLOCK, HASH_A));
    EXPECT_FALSE(CInv(MSG_BLOCK, HASH_A) < CInv(MSG_TX, HASH_B));
    // The type compares as a signed number; as unsigned, -1 would become 4294967295 and sort last.
    EXPECT_TRUE(CInv(-1, HASH_B) < CInv(0, HASH_A));
    // HASH_A is numerically smaller, though its first stored byte (0xff) is larger.
    EXPECT_TRUE(CInv(MSG_TX, HASH_A) < CInv(MSG_TX, HASH_B));
    EXPECT_FALSE(CInv(MSG_TX, HASH_B) < CInv(MSG_TX, HASH_A));
    // An item must not be less than itself, or ordered containers could not recognise equal keys.
    EXPECT_FALSE(CInv(MSG_TX, HASH_A) < CInv(MSG_TX, HASH_A));
}

TEST(Inv, AsLimitedMapKey)
{
    // The shape of the table of items already asked for: item to request time.
    limitedmap<CInv, int64_t> mapAsked(3);
    mapAsked.insert(CInv(MSG_TX, HASH_A), 2000);
    mapAsked.insert(CInv(MSG_TX, HASH_B), 1000);
    mapAsked.insert(CInv(MSG_BLOCK, HASH_A), 3000);
    // Three inserts against a limit of 3 leave two entries. The one dropped has the lowest time,
    // 1000, although it went in second: eviction goes by value, not by order of insertion.
    EXPECT_EQ(mapAsked.size(), 2u);
    EXPECT_EQ(mapAsked.find(CInv(MSG_TX, HASH_B)), mapAsked.end());
    mapAsked.set_value(mapAsked.find(CInv(MSG_TX, HASH_A)), 5000);
    EXPECT_EQ(mapAsked.find(CInv(MSG_TX, HASH_A))->second, 5000);
    mapAsked.erase(CInv(MSG_BLOCK, HASH_A));
    EXPECT_EQ(mapAsked.size(), 1u);
}

// The explicit length 4 keeps the zero bytes of the type, where a plain literal would end after
// \x02. The whole item takes 4 + 32 = 36 bytes.
TEST(Inv, WireForm)
{
    // Type 2 little endian, then the hash's byte image (least significant byte first).
    const std::string strExpected = std::string("\x02\x00\x00\x00", 4) + "\xff" + std::string(31, '\0');
    ByteStream ss;
    ::Serialize(ss, CInv(MSG_BLOCK, HASH_A));
    EXPECT_EQ(ss.strData, strExpected);

    CInv inv;
    ::Unserialize(ss, inv);
    EXPECT_EQ(inv.type, 2);
    EXPECT_EQ(inv.hash, HASH_A);

    ByteStream ssShort;
    // One byte short of 36: after the type, only 31 bytes remain for the 32-byte hash, and the
    // stream's exception must reach the caller.
    ssShort.strData = strExpected.substr(0, 35);
    EXPECT_THROW(::Unserialize(ssShort, inv), std::ios_base::failure);
}
