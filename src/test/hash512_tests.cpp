// BLAKE-512, BMW-512, Grøstl-512, JH-512, Keccak-512 (original padding), Skein-512-512 and
// the chained header hash built on them.

#include "crypto/blake512.h"
#include "crypto/bmw512.h"
#include "crypto/chainedhash512.h"
#include "crypto/groestl512.h"
#include "crypto/jh512.h"
#include "crypto/keccak512.h"
#include "crypto/skein512.h"
#include "test/util/hash_streaming.h"
#include "uint256.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

template <typename Ctx>
std::string HexDigest(const Bytes& msg)
{
    unsigned char out[Ctx::OUTPUT_SIZE];
    Ctx().Write(msg.data(), msg.size()).Finalize(out);
    return BytesToHex(out, out + sizeof(out));
}

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

/** n bytes counting down from 0xFF, the message of the Skein reference examples. */
Bytes Descending(size_t n)
{
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(0xFF - i);
    return v;
}

struct KnownDigest {
    const char* name;
    Bytes msg;
    const char* hex;
};

template <typename Ctx>
void ExpectKnownDigests(const std::vector<KnownDigest>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(HexDigest<Ctx>(c.msg), c.hex) << c.name;
}

} // namespace

// Published digests: the competition submissions' examples and short-message KATs.
TEST(Hash512Vectors, Blake512)
{
    ExpectKnownDigests<CBlake512>({
        {"empty", {},
         "a8cfbbd73726062df0c6864dda65defe58ef0cc52a5625090fa17601e1eecd1b628e94f396ae402a00acc9eab77b4d4c2e852aaaa25a636d80af3fc7913ef5b8"},
        {"one zero byte", Bytes(1, 0),
         "97961587f6d970faba6d2478045de6d1fabd09b61ae50932054d52bc29d31be4ff9102b9f69e2bbdb83be13d4b9c06091e5fa0b48bd081b634058be0ec49beb3"},
        // 144 bytes: the padding of the second block carries message bits.
        {"144 zero bytes", Bytes(144, 0),
         "313717d608e9cf758dcb1eb0f0c3cf9fc150b2d500fb33f51c52afc99d358a2f1374b8a38bba7974e7f6ef79cab16f22ce1e649d6e01ad9589c213045d545dde"},
    });
}

TEST(Hash512Vectors, Bmw512)
{
    ExpectKnownDigests<CBmw512>({
        {"empty", {},
         "6a725655c42bc8a2a20549dd5a233a6a2beb01616975851fd122504e604b46af7d96697d0b6333db1d1709d6df328d2a6c786551b0cce2255e8c7332b4819c0e"},
    });
}

TEST(Hash512Vectors, Groestl512)
{
    ExpectKnownDigests<CGroestl512>({
        {"empty", {},
         "6d3ad29d279110eef3adbd66de2a0345a77baede1557f5d099fce0c03d6dc2ba8e6d4a6633dfbd66053c20faa87d1a11f39a7fbe4a6c2f009801370308fc4ad8"},
    });
}

TEST(Hash512Vectors, Jh512)
{
    ExpectKnownDigests<CJh512>({
        {"empty", {},
         "90ecf2f76f9d2c8017d979ad5ab96b87d58fc8fc4b83060f3f900774faa2c8fabe69c5f4ff1ec2b61d6b316941cedee117fb04b1f4c5bc1b919ae841c50eec4f"},
    });
}

TEST(Hash512Vectors, Keccak512IsTheOriginalNotFips202)
{
    ExpectKnownDigests<CKeccak512>({
        {"empty", {},
         "0eab42de4c3ceb9235fc91acffe746b29c29a8c366b7c60e4e67c466f36a4304c00fa9caf9d87976ba469bcbe06713b435f091ef2769fb160cdab33d3670680e"},
        {"0xcc", Bytes(1, 0xcc),
         "8630c13cbd066ea74bbe7fe468fec1dee10edc1254fb4c1b7c5fd69b646e44160b8ce01d05a0908ca790dfb080f4b513bc3b6225ece7a810371441a5ac666eb9"},
        {"abc", Text("abc"),
         "18587dc2ea106b9a1563e32b3312421ca164c7f1f07bc922a9c83d77cea3a1e5d0c69910739025372dc14ac9642629379540c17e2a65b19d77aa511a9d00bb96"},
    });
    // SHA3-512 of the empty message: the FIPS 202 padding must not be what we run.
    EXPECT_NE(HexDigest<CKeccak512>({}),
              "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26");
}

TEST(Hash512Vectors, Skein512)
{
    ExpectKnownDigests<CSkein512>({
        {"empty", {},
         "bc5b4c50925519c290cc634277ae3d6257212395cba733bbad37a4af0fa06af41fca7903d06564fea7a2d3730dbdb80c1f85562dfcc070334ea4d1d9e72cba7a"},
        {"0xff", Bytes(1, 0xff),
         "71b7bce6fe6452227b9ced6014249e5bf9a9754c3ad618ccc4e0aae16b316cc8ca698d864307ed3e80b6ef1570812ac5272dc409b5a012df2a579102f340617a"},
        // One full block, kept back and closed as First and Final.
        {"ff..c0 (64 bytes)", Descending(64),
         "45863ba3be0c4dfc27e75d358496f4ac9a736a505d9313b42b2f5eada79fc17f63861e947afb1d056aa199575ad3f8c9a3cc1780b5e5fa4cae050e989876625b"},
        // Two full blocks: the first compressed during update, the second in close.
        {"ff..80 (128 bytes)", Descending(128),
         "91cca510c263c4ddd010530a33073309628631f308747e1bcbaa90e451cab92e5188087af4188773a332303e6667a7a210856f742139000071f48e8ba2a5adb7"},
    });
}

// --- every implementation of the two accelerated steps ----------------------------------

namespace {

template <typename Context, typename Impl, void (*InitWith)(Context&, const Impl&),
          void (*Update)(Context&, const unsigned char*, size_t), void (*Close)(Context&, unsigned char*)>
std::string HexDigestWith(const Impl& impl, const Bytes& msg)
{
    Context ctx;
    InitWith(ctx, impl);
    Update(ctx, msg.data(), msg.size());
    unsigned char out[64];
    Close(ctx, out);
    return BytesToHex(out, out + sizeof(out));
}

std::string GroestlWith(const Groestl512Implementation& impl, const Bytes& msg)
{
    return HexDigestWith<Groestl512Context, Groestl512Implementation, Groestl512InitWith, Groestl512Update,
                         Groestl512Close>(impl, msg);
}

std::string JhWith(const Jh512Implementation& impl, const Bytes& msg)
{
    return HexDigestWith<Jh512Context, Jh512Implementation, Jh512InitWith, Jh512Update, Jh512Close>(impl, msg);
}

/** The published digest, then every length to 300 (one to three blocks, each padding case)
 *  and a 64 KiB message against the landed form, which is the first. */
template <typename Impl>
void ExpectEveryImplementationAgrees(const std::vector<Impl>& impls, std::string (*digest)(const Impl&, const Bytes&),
                                     const char* emptyHex, const Impl& selected)
{
    ASSERT_FALSE(impls.empty());
    EXPECT_STREQ(impls[0].name, "portable");
    bool fSelectedListed = false;
    for (const Impl& impl : impls) fSelectedListed |= std::string(impl.name) == selected.name;
    EXPECT_TRUE(fSelectedListed) << selected.name;
    const Bytes big = hash_streaming::PatternMessage(1 << 16, 77);
    for (const Impl& impl : impls) {
        SCOPED_TRACE(impl.name);
        EXPECT_EQ(digest(impl, {}), emptyHex);
        for (size_t len = 0; len <= 300; ++len) {
            const Bytes msg = hash_streaming::PatternMessage(len, uint32_t(len) + 3);
            ASSERT_EQ(digest(impl, msg), digest(impls[0], msg)) << "length " << len;
        }
        EXPECT_EQ(digest(impl, big), digest(impls[0], big));
    }
}

} // namespace

TEST(Hash512Implementations, Groestl512)
{
    ExpectEveryImplementationAgrees(Groestl512AvailableImplementations(), GroestlWith,
                                    "6d3ad29d279110eef3adbd66de2a0345a77baede1557f5d099fce0c03d6dc2ba8e6d4a6633dfbd66053c20faa87d1a11f39a7fbe4a6c2f009801370308fc4ad8",
                                    Groestl512Selected());
}

TEST(Hash512Implementations, Jh512)
{
    ExpectEveryImplementationAgrees(Jh512AvailableImplementations(), JhWith,
                                    "90ecf2f76f9d2c8017d979ad5ab96b87d58fc8fc4b83060f3f900774faa2c8fabe69c5f4ff1ec2b61d6b316941cedee117fb04b1f4c5bc1b919ae841c50eec4f",
                                    Jh512Selected());
}

// --- streaming and context reuse, the same for all six ------------------------------------

template <typename Ctx>
class Hash512Context : public ::testing::Test
{
};

using Hash512Types = ::testing::Types<CBlake512, CBmw512, CGroestl512, CJh512, CKeccak512, CSkein512>;
TYPED_TEST_SUITE(Hash512Context, Hash512Types);

TYPED_TEST(Hash512Context, SplitWritesGiveTheSameDigest)
{
    hash_streaming::ExpectStreamingConsistent<TypeParam>();
    // The buffer edges of the Keccak rate (72) and of the two-block padding cases.
    for (size_t len : {71, 72, 119, 120, 143, 144, 256})
        hash_streaming::ExpectSplitInvariant<TypeParam>(hash_streaming::PatternMessage(len, uint32_t(len)));
}

TYPED_TEST(Hash512Context, FinalizeLeavesAFreshContext)
{
    const Bytes msg = hash_streaming::PatternMessage(100);
    unsigned char fresh[64], reused[64], empty[64], again[64];
    TypeParam().Write(msg.data(), msg.size()).Finalize(fresh);
    TypeParam().Finalize(empty);

    TypeParam ctx;
    ctx.Write(msg.data(), 37).Finalize(reused);  // an unrelated first message
    ctx.Write(msg.data(), msg.size()).Finalize(reused);
    ctx.Finalize(again);                         // closing twice: the empty message
    EXPECT_EQ(0, std::memcmp(fresh, reused, 64));
    EXPECT_EQ(0, std::memcmp(empty, again, 64));

    // Reset drops buffered bytes.
    ctx.Write(msg.data(), 5).Reset().Write(msg.data(), msg.size()).Finalize(reused);
    EXPECT_EQ(0, std::memcmp(fresh, reused, 64));
}

// --- the chained header hash -------------------------------------------------------------

namespace {

/** The 80-byte header image: nVersion, hashPrevBlock, hashMerkleRoot, nTime, nBits, nNonce. */
Bytes HeaderBytes(int32_t nVersion, const uint256& hashPrev, const uint256& hashMerkle, uint32_t nTime,
                  uint32_t nBits, uint32_t nNonce)
{
    Bytes h(80);
    auto putLE32 = [&](size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[pos + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    putLE32(0, static_cast<uint32_t>(nVersion));
    std::memcpy(&h[4], hashPrev.begin(), 32);
    std::memcpy(&h[36], hashMerkle.begin(), 32);
    putLE32(68, nTime);
    putLE32(72, nBits);
    putLE32(76, nNonce);
    return h;
}

Bytes MainGenesisHeader()
{
    uint256 merkle;
    merkle.SetHex("c8b9e6af9becf659d6edb2aa8e261d036e95fc336ca4bd419cccf344fadb7fd4");
    return HeaderBytes(1, uint256(), merkle, 1623089845, 0x1e0ffff0, 22256134);
}

template <typename Ctx>
Bytes Step(const Bytes& in)
{
    Bytes out(64);
    Ctx().Write(in.data(), in.size()).Finalize(out.data());
    return out;
}

struct ChainTrace {
    Bytes d[9];
    bool branch[3]; // steps 3, 6 and 9 took their first alternative
};

/** A step on the landed forms of Grøstl and JH, whatever the CPU offers. */
Bytes PortableGroestl(const Bytes& in)
{
    return HexToBytes(GroestlWith(Groestl512AvailableImplementations()[0], in));
}
Bytes PortableJh(const Bytes& in)
{
    return HexToBytes(JhWith(Jh512AvailableImplementations()[0], in));
}

/** The nine steps written out one by one, recording the three branch decisions. */
ChainTrace TraceChain(const Bytes& msg, Bytes (*groestl)(const Bytes&) = Step<CGroestl512>,
                      Bytes (*jh)(const Bytes&) = Step<CJh512>)
{
    ChainTrace t;
    t.d[0] = Step<CBlake512>(msg);
    t.d[1] = Step<CBmw512>(t.d[0]);
    t.branch[0] = (t.d[1][0] & 0x08) != 0;
    t.d[2] = t.branch[0] ? groestl(t.d[1]) : Step<CSkein512>(t.d[1]);
    t.d[3] = groestl(t.d[2]);
    t.d[4] = jh(t.d[3]);
    t.branch[1] = (t.d[4][0] & 0x08) != 0;
    t.d[5] = t.branch[1] ? Step<CBlake512>(t.d[4]) : Step<CBmw512>(t.d[4]);
    t.d[6] = Step<CKeccak512>(t.d[5]);
    t.d[7] = Step<CSkein512>(t.d[6]);
    t.branch[2] = (t.d[7][0] & 0x08) != 0;
    t.d[8] = t.branch[2] ? Step<CKeccak512>(t.d[7]) : jh(t.d[7]);
    return t;
}

uint256 Low256(const Bytes& d9)
{
    uint256 r;
    std::memcpy(r.begin(), d9.data(), 32);
    return r;
}

} // namespace

TEST(ChainedHash512, MainGenesisHeader)
{
    const Bytes header = MainGenesisHeader();
    const uint256 hash = ChainedHash512(header.data(), header.data() + header.size());
    EXPECT_EQ(hash.GetHex(), "000001c42e69d7894876ecd725cd1b92d629c154dde2044a6e561f9d77fa2845");

    // On the way: Skein at step 3, BLAKE at step 6, JH at step 9; the result is D9's first half.
    const ChainTrace t = TraceChain(header);
    EXPECT_FALSE(t.branch[0]);
    EXPECT_TRUE(t.branch[1]);
    EXPECT_FALSE(t.branch[2]);
    EXPECT_EQ(Low256(t.d[8]), hash);
}

TEST(ChainedHash512, EveryBranchCombination)
{
    // Header-like inputs differing in the nonce, until all eight branch combinations and
    // the empty message have been checked against the step-by-step chain.
    Bytes header = MainGenesisHeader();
    const Bytes empty;
    {
        const ChainTrace t = TraceChain(empty);
        EXPECT_EQ(ChainedHash512(empty.data(), empty.data()), Low256(t.d[8]));
    }
    bool seen[8] = {false};
    int nSeen = 0;
    for (uint32_t nonce = 0; nonce < 2000 && nSeen < 8; ++nonce) {
        std::memcpy(&header[76], &nonce, 4);
        const ChainTrace t = TraceChain(header);
        const int combo = (t.branch[0] ? 1 : 0) | (t.branch[1] ? 2 : 0) | (t.branch[2] ? 4 : 0);
        if (seen[combo]) continue;
        seen[combo] = true;
        ++nSeen;
        EXPECT_EQ(ChainedHash512(header.data(), header.data() + header.size()), Low256(t.d[8]))
            << "branch combination " << combo;
    }
    EXPECT_EQ(nSeen, 8);
}

TEST(ChainedHash512, OnlyBit3OfByteZeroSelects)
{
    // Step 3's input digest with byte 0 = 0x08 (only the selector bit) must take Grøstl,
    // with 0xF7 (every other bit) Skein; the step-by-step chain decides on mask 0x08 alone.
    Bytes header = MainGenesisHeader();
    bool found08 = false, foundF7 = false;
    for (uint32_t nonce = 0; nonce < 100000 && !(found08 && foundF7); ++nonce) {
        std::memcpy(&header[76], &nonce, 4);
        const ChainTrace t = TraceChain(header);
        if (t.d[1][0] != 0x08 && t.d[1][0] != 0xF7) continue;
        (t.d[1][0] == 0x08 ? found08 : foundF7) = true;
        EXPECT_EQ(ChainedHash512(header.data(), header.data() + header.size()), Low256(t.d[8]))
            << "byte 0 of D2 = " << int(t.d[1][0]);
    }
    EXPECT_TRUE(found08);
    EXPECT_TRUE(foundF7);
}

TEST(ChainedHash512, RandomHeadersMatchTheLandedSteps)
{
    // 100,000 random 80-byte headers: the chained hash with the selected Grøstl and JH
    // against the step-by-step chain on their landed forms.
    uint64_t x = 0x243f6a8885a308d3ULL;
    Bytes header(80);
    for (int n = 0; n < 100000; ++n) {
        for (size_t i = 0; i < header.size(); i += 8) {
            // splitmix64
            uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            z ^= z >> 31;
            std::memcpy(&header[i], &z, 8);
        }
        const ChainTrace t = TraceChain(header, PortableGroestl, PortableJh);
        ASSERT_EQ(ChainedHash512(header.data(), header.data() + header.size()), Low256(t.d[8])) << "header " << n;
    }
}
