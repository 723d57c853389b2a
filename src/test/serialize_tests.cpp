#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "clientversion.h"
#include "hash.h"
#include "hashwriter.h"
#include "serialize.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"

#include "test/util/hex.h"

using ::testing::HasSubstr;

namespace {

// Runs f, expecting the stream failure with exactly this message (the library may append
// its category description after it).
template <typename F>
void ExpectStreamFailure(F f, const std::string& strMessage)
{
    try {
        f();
        ADD_FAILURE() << "no failure, expected \"" << strMessage << "\"";
    } catch (const std::ios_base::failure& e) {
        EXPECT_EQ(e.code(), std::io_errc::stream);
        EXPECT_EQ(std::string(e.what()).compare(0, strMessage.size(), strMessage), 0)
            << "got \"" << e.what() << "\", expected \"" << strMessage << "\"";
    }
}

// A structure whose in-memory size is large, to exercise chunked vector reads.
struct CBigItem {
    unsigned char pad[1000] = {};
    uint32_t n = 0;
    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(n);
    }
};

} // namespace

TEST(Serialize, PrimitivesAreLittleEndianFixedWidth)
{
    EXPECT_EQ(SerializedHex(int8_t(-2)), "fe");
    EXPECT_EQ(SerializedHex(uint16_t(0x0102)), "0201");
    EXPECT_EQ(SerializedHex(int32_t(-1)), "ffffffff");
    EXPECT_EQ(SerializedHex(uint32_t(0x01020304)), "04030201");
    EXPECT_EQ(SerializedHex(int64_t(1)), "0100000000000000");
    EXPECT_EQ(SerializedHex(true), "01");
    EXPECT_EQ(SerializedHex(false), "00");
    EXPECT_EQ(SerializedHex(1.0), "000000000000f03f");

    uint256 n(0x0102);
    EXPECT_EQ(SerializedHex(n), "0201" + std::string(60, '0'));

    CDataStream ss = StreamFromHex("fe" "0201" "ffffffff" "000000000000f03f");
    int8_t a;
    uint16_t b;
    int32_t c;
    double d;
    ss >> a >> b >> c >> d;
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0x0102);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(d, 1.0);
    EXPECT_TRUE(ss.empty());
}

TEST(Serialize, CompactSizeWritesShortestForm)
{
    const struct {
        uint64_t n;
        const char* hex;
    } cases[] = {
        {0, "00"},
        {252, "fc"},
        {253, "fdfd00"},
        {65535, "fdffff"},
        {65536, "fe00000100"},
        {MAX_SIZE, "fe00000002"},
        {0xFFFFFFFFULL, "feffffffff"},
        {0x100000000ULL, "ff0000000001000000"},
    };
    for (const auto& c : cases) {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        WriteCompactSize(ss, c.n);
        EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), c.hex) << c.n;
        EXPECT_EQ(GetSizeOfCompactSize(c.n), ss.size()) << c.n;
        CSizeComputer sc(SER_TYPE_NETWORK, 0);
        sc.AddCompactSize(c.n);
        EXPECT_EQ(sc.size(), ss.size()) << c.n;
        if (c.n <= MAX_SIZE) {
            EXPECT_EQ(ReadCompactSize(ss), c.n);
        }
    }
}

TEST(Serialize, CompactSizeReaderRejectsLongFormsAndLargeValues)
{
    const std::string strNonCanonical = "non-canonical ReadCompactSize()";
    const std::string strTooLarge = "ReadCompactSize() : size too large";
    const struct {
        const char* hex;
        uint64_t nExpected;  // when strError is empty
        std::string strError;
    } cases[] = {
        {"fdfc00", 0, strNonCanonical},
        {"fdfd00", 253, ""},
        {"feffff0000", 0, strNonCanonical},
        {"fe00000100", 65536, ""},
        {"fe00000002", 33554432, ""},
        {"fe01000002", 0, strTooLarge},
        {"ffffffffff00000000", 0, strNonCanonical},
        {"ff0000000001000000", 0, strTooLarge},
        {"ffffffffffffffffff", 0, strTooLarge},
        {"fd01", 0, "CDataStream::read() : end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        CDataStream ss = StreamFromHex(c.hex);
        if (c.strError.empty())
            EXPECT_EQ(ReadCompactSize(ss), c.nExpected);
        else
            ExpectStreamFailure([&] { ReadCompactSize(ss); }, c.strError);
    }
}

TEST(Serialize, VarIntTable)
{
    const struct {
        uint64_t n;
        const char* hex;
    } cases[] = {
        {0, "00"},           {127, "7f"},           {128, "8000"},       {255, "807f"},
        {256, "8100"},       {16383, "fe7f"},       {16384, "ff00"},     {16511, "ff7f"},
        {16512, "808000"},   {65535, "82fe7f"},     {4294967295ULL, "8efefefe7f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        WriteVarInt(ss, c.n);
        EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), c.hex);
        EXPECT_EQ(GetSizeOfVarInt(c.n), ss.size());
        EXPECT_EQ(GetSerializeSize(VARINT(c.n), SER_TYPE_DISK, 0), ss.size());
        EXPECT_EQ(ReadVarInt<uint64_t>(ss), c.n);
        if (c.n <= 0xFFFFFFFFULL) {
            const uint32_t n32 = static_cast<uint32_t>(c.n);
            CDataStream ss32(SER_TYPE_DISK, nClientVersionNumber);
            ss32 << VARINT(n32);
            EXPECT_EQ(BytesToHex(ss32.begin(), ss32.end()), c.hex);
            uint32_t nBack = 0;
            ss32 >> VARINT(nBack);
            EXPECT_EQ(nBack, n32);
        }
    }
}

TEST(Serialize, VarIntRoundTripsFullRangesIncludingNegatives)
{
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    const int32_t vSigned[] = {0, 1, 127, 128, std::numeric_limits<int32_t>::max(), -1, -128,
                               std::numeric_limits<int32_t>::min()};
    const uint64_t vWide[] = {0, 0x7F, 0xFFFFFFFFULL, 0x100000000ULL, std::numeric_limits<uint64_t>::max()};
    for (int32_t n : vSigned)
        ss << VARINT(n);
    for (uint64_t n : vWide)
        ss << VARINT(n);
    for (int32_t n : vSigned)
        EXPECT_EQ(ReadVarInt<int32_t>(ss), n);
    for (uint64_t n : vWide)
        EXPECT_EQ(ReadVarInt<uint64_t>(ss), n);
    EXPECT_TRUE(ss.empty());

    // A negative value takes the form of its unsigned image: -1 as 0xFFFFFFFF.
    CDataStream ssNeg(SER_TYPE_DISK, nClientVersionNumber);
    WriteVarInt(ssNeg, int32_t(-1));
    EXPECT_EQ(BytesToHex(ssNeg.begin(), ssNeg.end()), "8efefefe7f");
}

TEST(Serialize, TruncatedVarIntFailsWithEndOfData)
{
    CDataStream ss = StreamFromHex("8080");
    ExpectStreamFailure([&] { ReadVarInt<uint32_t>(ss); }, "CDataStream::read() : end of data");
}

TEST(Serialize, ByteVectorForgedLengthFailsAfterBoundedAllocation)
{
    // Announces MAX_SIZE bytes, carries ten.
    CDataStream ss = StreamFromHex("fe00000002" + std::string(20, 'a'));
    std::vector<unsigned char> v;
    ExpectStreamFailure([&] { ss >> v; }, "CDataStream::read() : end of data");
    EXPECT_LE(v.capacity(), MAX_VECTOR_CHUNK_BYTES);

    // A vector of structures is grown in steps of the same byte budget.
    CDataStream ss2 = StreamFromHex("fe00000002" "01000000");
    std::vector<CBigItem> vItems;
    ExpectStreamFailure([&] { ss2 >> vItems; }, "CDataStream::read() : end of data");
    EXPECT_LE(vItems.capacity() * sizeof(CBigItem), MAX_VECTOR_CHUNK_BYTES);
    ASSERT_FALSE(vItems.empty());
    EXPECT_EQ(vItems[0].n, 1u);
}

TEST(Serialize, ContainersRoundTrip)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> v = {{"a", {1, 2}}, {"", {}}};
    std::map<int32_t, std::string> m = {{2, "two"}, {1, "one"}};
    std::set<std::string> st = {"y", "x"};
    std::string strLong(300, 'z');
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << v << m << st << strLong;
    EXPECT_EQ(ss.size(), GetSerializeSize(v, SER_TYPE_DISK, 0) + GetSerializeSize(m, SER_TYPE_DISK, 0) +
                              GetSerializeSize(st, SER_TYPE_DISK, 0) + GetSerializeSize(strLong, SER_TYPE_DISK, 0));
    // Map entries go out in ascending key order.
    EXPECT_EQ(SerializedHex(m), "02" "01000000" "036f6e65" "02000000" "0374776f");

    decltype(v) v2;
    decltype(m) m2 = {{9, "stale"}};
    decltype(st) st2;
    std::string str2;
    ss >> v2 >> m2 >> st2 >> str2;
    EXPECT_EQ(v2, v);
    EXPECT_EQ(m2, m);
    EXPECT_EQ(st2, st);
    EXPECT_EQ(str2, strLong);
}

TEST(Serialize, MapWithRepeatedKeyKeepsFirstValue)
{
    // count 2, key 1 -> "a", key 1 -> "b"
    CDataStream ss = StreamFromHex("02" "01000000" "0161" "01000000" "0162");
    std::map<int32_t, std::string> m;
    UnserializeMap(ss, m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[1], "a");
}

TEST(Serialize, LimitedStringAcceptsItsLimitOnly)
{
    std::string str;
    CDataStream ssAt = StreamFromHex("03616263");
    ssAt >> LIMITED_STRING(str, 3);
    EXPECT_EQ(str, "abc");

    CDataStream ssOver = StreamFromHex("03616263");
    ExpectStreamFailure([&] { ssOver >> LIMITED_STRING(str, 2); }, "String length limit exceeded");

    const std::string strShort = "ab";
    EXPECT_EQ(SerializedHex(LIMITED_STRING(strShort, 20)), "026162");
}

TEST(DataStream, ReadToExactEndEmptiesAndKeepsCapacity)
{
    CDataStream ss = StreamFromHex("01020304");
    char buf[5];
    ExpectStreamFailure([&] { ss.read(buf, 5); }, "CDataStream::read() : end of data");
    EXPECT_EQ(ss.size(), 4u);  // unchanged by the failed read

    ss.read(buf, 2);
    EXPECT_EQ(ss.size(), 2u);
    EXPECT_EQ(ss[0], 3);
    ss.read(buf, 2);
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(ss.begin(), ss.end());

    // Later writes start from an empty buffer: writing it out shows only the new bytes.
    ss << uint8_t(9);
    CDataStream ssOut(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssOut << ss;
    EXPECT_EQ(BytesToHex(ssOut.begin(), ssOut.end()), "09");
}

TEST(DataStream, HugeReadCannotWrapPastTheEnd)
{
    CDataStream ss = StreamFromHex("0102");
    char c;
    ss.read(&c, 1);
    // Through a volatile, so the compiler does not flag the (refused) copy.
    volatile size_t nHuge = std::numeric_limits<uint32_t>::max();
    ExpectStreamFailure([&] { ss.read(&c, nHuge); },
                        "CDataStream::read() : end of data");
    EXPECT_EQ(ss.size(), 1u);
}

TEST(DataStream, ByteEditingAtTheReadPosition)
{
    CDataStream ss = StreamFromHex("0a0b0c");
    ss.erase(ss.begin());  // only advances the read position
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), "0b0c");
    ss.insert(ss.begin(), 0x01);  // reuses the consumed byte
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), "010b0c");
    ss.erase(ss.begin() + 1);
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), "010c");
    ss.erase(ss.begin());
    ss.erase(ss.begin());
    EXPECT_TRUE(ss.empty());

    ss.SetVersion(INIT_PROTO_VERSION);
    EXPECT_EQ(ss.GetVersion(), INIT_PROTO_VERSION);
    ss << uint16_t(1);
    ss.clear();
    EXPECT_TRUE(ss.empty());
}

TEST(DataStream, WritingIntoAnotherStreamCopiesTheWholeBuffer)
{
    CDataStream ss = StreamFromHex("aabbcc");
    char c;
    ss.read(&c, 1);
    CDataStream ssOut(SER_TYPE_DISK, nClientVersionNumber);
    ssOut << ss;
    // From the buffer's first byte, no length in front.
    EXPECT_EQ(BytesToHex(ssOut.begin(), ssOut.end()), "aabbcc");
}

TEST(SpanReader, ReadsInPlaceAndFailsPastTheEndAsDataStreamDoes)
{
    const std::vector<char> vch = {0x02, 'a', 'b', 0x01, 0x02, 0x03, 0x04};
    CSpanReader reader(vch.data(), vch.data() + vch.size(), SER_TYPE_DISK, nClientVersionNumber);
    EXPECT_EQ(reader.GetType(), SER_TYPE_DISK);
    std::string str;
    reader >> str;
    EXPECT_EQ(str, "ab");
    char buf[5];
    ExpectStreamFailure([&] { reader.read(buf, 5); }, "CDataStream::read() : end of data");
    EXPECT_EQ(reader.size(), 4u); // unchanged by the failed read
    volatile size_t nHuge = std::numeric_limits<size_t>::max();
    ExpectStreamFailure([&] { reader.read(buf, nHuge); }, "CDataStream::read() : end of data");
    uint32_t n = 0;
    reader >> n;
    EXPECT_EQ(n, 0x04030201u);
    EXPECT_TRUE(reader.empty());
    reader.read(buf, 0);
    ExpectStreamFailure([&] { reader >> n; }, "CDataStream::read() : end of data");

    CSpanReader none(nullptr, nullptr, SER_TYPE_DISK, nClientVersionNumber);
    ExpectStreamFailure([&] { ReadCompactSize(none); }, "CDataStream::read() : end of data");
}

TEST(AutoFile, NullHandleFailsEveryOperation)
{
    CAutoFile file(nullptr, SER_TYPE_DISK, nClientVersionNumber);
    EXPECT_TRUE(file.IsNull());
    char c = 0;
    ExpectStreamFailure([&] { file << uint32_t(1); }, "CAutoFile::operator<< : file handle is NULL");
    uint32_t n;
    ExpectStreamFailure([&] { file >> n; }, "CAutoFile::operator>> : file handle is NULL");
    ExpectStreamFailure([&] { file.read(&c, 1); }, "CAutoFile::read : file handle is NULL");
    ExpectStreamFailure([&] { file.write(&c, 1); }, "CAutoFile::write : file handle is NULL");
}

TEST(AutoFile, WritesReadsAndReportsEndOfFile)
{
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    CAutoFile file(f, SER_TYPE_DISK, nClientVersionNumber);
    CDataStream ssEmpty(SER_TYPE_DISK, nClientVersionNumber);
    file << ssEmpty;  // writes nothing
    EXPECT_EQ(ftell(f), 0);

    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << std::string("hello") << VARINT(uint32_t(300));
    file << ss << uint32_t(7);
    rewind(f);
    std::string str;
    uint32_t nVar = 0, n = 0;
    file >> str >> VARINT(nVar) >> n;
    EXPECT_EQ(str, "hello");
    EXPECT_EQ(nVar, 300u);
    EXPECT_EQ(n, 7u);
    ExpectStreamFailure([&] { file >> n; }, "CAutoFile::read : end of file");
}

namespace {
// A temporary file holding bytes 0, 1, 2, ... (mod 256), rewound.
FILE* FileOfCountingBytes(size_t nBytes)
{
    FILE* f = tmpfile();
    for (size_t i = 0; i < nBytes; ++i)
        fputc(static_cast<int>(i & 0xff), f);
    rewind(f);
    return f;
}
} // namespace

TEST(BufferedFile, ReadsRewindsAndRespectsLimits)
{
    // 25-byte ring with a 10-byte rewind window over a 100-byte file.
    CBufferedFile bf(FileOfCountingBytes(100), 25, 10, SER_TYPE_DISK, nClientVersionNumber);
    unsigned char buf[16];

    // Reads crossing the ring's end come back in order.
    for (int i = 0; i < 5; ++i) {
        bf.read(reinterpret_cast<char*>(buf), 15);
        for (int j = 0; j < 15; ++j)
            ASSERT_EQ(buf[j], i * 15 + j);
    }
    EXPECT_EQ(bf.GetReadPos(), 75u);

    // n + rewind window above the buffer size fails even though bytes would be at hand.
    ExpectStreamFailure([&] { bf.read(reinterpret_cast<char*>(buf), 16); }, "Read larger than buffer size");

    // Stepping back within the window works; further back lands at source - window.
    EXPECT_TRUE(bf.SetReadPos(70));
    uint8_t b;
    bf >> b;
    EXPECT_EQ(b, 70);
    EXPECT_FALSE(bf.SetReadPos(0));
    EXPECT_EQ(bf.GetReadPos(), 65u);  // source position 75
    bf >> b;
    EXPECT_EQ(b, 65);
    EXPECT_FALSE(bf.SetReadPos(1000));
    EXPECT_EQ(bf.GetReadPos(), 75u);

    // Limits: below the reader is refused and the old limit kept.
    EXPECT_FALSE(bf.SetReadLimit(74));
    EXPECT_TRUE(bf.SetReadLimit(78));
    bf.read(reinterpret_cast<char*>(buf), 3);
    ExpectStreamFailure([&] { bf >> b; }, "Read attempted past buffer limit");
    EXPECT_TRUE(bf.SetReadLimit());

    // A bounded search gives up after that many other bytes, on the next one to look at.
    EXPECT_FALSE(bf.SkipToByte(90, 5));
    EXPECT_EQ(bf.GetReadPos(), 83u);
    EXPECT_FALSE(bf.SkipToByte(90, 7));
    EXPECT_EQ(bf.GetReadPos(), 90u);
    EXPECT_TRUE(bf.SkipToByte(90, 1));
    EXPECT_EQ(bf.GetReadPos(), 90u);
    bf >> b;
    EXPECT_EQ(b, 90);

    // The file's end: the refill fails, and the reader then knows it is at the end.
    bf.read(reinterpret_cast<char*>(buf), 9);
    ExpectStreamFailure([&] { bf >> b; }, "CBufferedFile::Fill : end of file");
    EXPECT_TRUE(bf.AtEnd());
    ExpectStreamFailure([&] { bf.SkipToByte(1); }, "CBufferedFile::Fill : end of file");
}

TEST(HashWriter, EqualsDoubleSha256OfTheSerialization)
{
    const std::vector<unsigned char> v(200, 0x5a);
    const std::string str = "message";
    CDataStream ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << v << str << uint64_t(42);

    CHashWriter hw(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    hw << v << str << uint64_t(42);
    EXPECT_EQ(hw.GetHash(), Hash(ss.begin(), ss.end()));
    EXPECT_EQ(HashSerialized(v), Hash(ss.begin(), ss.begin() + 201));

    // The double SHA-256 of the empty message, a published value.
    CHashWriter hwEmpty(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    EXPECT_EQ(hwEmpty.GetHash().GetHex(), "56944c5d3f98413ef45cf54545538103cc9f298e0575820ad3591376e2e0f65d");
}
