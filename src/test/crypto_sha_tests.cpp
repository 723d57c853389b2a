// Known-answer and streaming tests for SHA-1, SHA-256, SHA-512, RIPEMD-160, the two
// HMACs, scrypt and its building blocks, the double-SHA-256 shorthands, MurmurHash3
// and the BIP32 child hash.

#include "crypto/hmac_sha256.h"
#include "crypto/hmac_sha512.h"
#include "crypto/ripemd160.h"
#include "crypto/scrypt.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"
#include "crypto/sha512.h"
#include "hash.h"
#include "test/util/hash_streaming.h"
#include "uint256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Takes two digits at a time and skips spaces between pairs, so "21 43" gives the bytes 0x21 and
// 0x43. A single digit left at the end is ignored, and a pair that does not start with a number
// makes std::stoul throw.
Bytes FromHex(const std::string& hex)
{
    Bytes out;
    // Written as i + 1 < size because size() - 1 would wrap to a huge value for an empty string.
    // The step sits in the body since it is 1 for a space and 2 for a pair.
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Prints in memory order, high nibble first. For a uint256 this is digest order, the reverse of
// what GetHex prints.
std::string ToHex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string ToHex(const Bytes& v) { return ToHex(v.data(), v.size()); }

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A count of zero or less gives an empty string. The RIPEMD-160 vectors use it for 8 times 10
// digits, an 80-byte message that runs past one 64-byte block.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

// Hashes the message in a single Write on a new context. The reset and copy tests use this result
// as their reference, so it must not depend on any earlier state.
template <typename Ctx>
std::string HexDigest(const Bytes& msg)
{
    unsigned char out[Ctx::OUTPUT_SIZE];
    // data() of an empty vector may be null, so this also requires Write to accept a null pointer
    // with length 0. The temporary context lives until the end of the statement, which keeps the
    // chained calls valid.
    Ctx().Write(msg.data(), msg.size()).Finalize(out);
    return ToHex(out, sizeof(out));
}

/** Digest of one million 'a', written in 1000 pieces of 1000 bytes. */
template <typename Ctx>
std::string HexDigestMillionA()
{
    // 1000 is a multiple of neither block size: 15 * 64 + 40 and 7 * 128 + 104. Most writes
    // therefore start inside a block and exercise the context's partial-block buffer.
    const Bytes chunk(1000, 'a');
    Ctx ctx;
    for (int i = 0; i < 1000; ++i) ctx.Write(chunk.data(), chunk.size());
    unsigned char out[Ctx::OUTPUT_SIZE];
    ctx.Finalize(out);
    return ToHex(out, sizeof(out));
}

// 56 characters, or 448 bits. With the 0x80 byte and an 8-byte length that is 65 bytes, one more
// than a 64-byte block holds, so the padding spills into a second block.
const std::string MSG_448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 characters do the same for SHA-512: 112 + 1 + 16 = 129 bytes against a 128-byte block.
const std::string MSG_896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

struct DigestCase {
    std::string msg;
    std::string hex;
};

// Runs the listed messages through HexDigest in one piece each, then the million-byte message in
// pieces. The latter has its own parameter so that its text need not be stored in a case or
// printed on failure.
template <typename Ctx>
void ExpectDigests(const std::vector<DigestCase>& cases, const std::string& millionA)
{
    for (const auto& c : cases) EXPECT_EQ(HexDigest<Ctx>(FromText(c.msg)), c.hex) << "message \"" << c.msg << "\"";
    EXPECT_EQ(HexDigestMillionA<Ctx>(), millionA);
}

// ---- plain hash contexts: published vectors ---------------------------------------

TEST(CryptoSha, Sha1Vectors)
{
    ExpectDigests<CSHA1>({{"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                          {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                          {MSG_448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
                          {MSG_896, "a49b2446a02c645bf419f995b67091253a04a259"}},
                         "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(CryptoSha, Sha256Vectors)
{
    ExpectDigests<CSHA256>({{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                            {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                            {MSG_448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                            {MSG_896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"}},
                           "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// ---- SHA-256: every implementation this CPU offers ---------------------------------

std::string HexSha256(const SHA256Implementation& impl, const Bytes& msg)
{
    unsigned char out[32];
    // The implementation is handed to the constructor, so each one can be tested whatever
    // SHA256Selected returns.
    CSHA256(impl).Write(msg.data(), msg.size()).Finalize(out);
    return ToHex(out, sizeof(out));
}

std::string HexLibrarySha256(const Bytes& msg)
{
    unsigned char ref[EVP_MAX_MD_SIZE];
    unsigned int refLen = 0;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), ref, &refLen, EVP_sha256(), nullptr), 1);
    return ToHex(ref, refLen);
}

/** The portable code first, then each one the CPU has; the selected one is among them. */
std::vector<SHA256Implementation> Sha256Implementations()
{
    const std::vector<SHA256Implementation> impls = SHA256AvailableImplementations();
    EXPECT_FALSE(impls.empty());
    // The empty check above does not stop the function, so at() is used: on an empty list it
    // throws instead of reading past the end. The portable entry must be first because the
    // comparison test takes element 0 as its reference.
    EXPECT_STREQ(impls.at(0).name, "portable");
    bool fSelectedListed = false;
    // An entry counts as the selected one when both function pointers agree; the name takes no
    // part, so two entries sharing one pointer but not the other stay distinct.
    for (const auto& impl : impls) fSelectedListed |= impl.transform == SHA256Selected().transform &&
                                                      impl.transformD64 == SHA256Selected().transformD64;
    EXPECT_TRUE(fSelectedListed) << SHA256Selected().name;
    return impls;
}

TEST(CryptoSha, Sha256EveryImplementationPublishedVectors)
{
    for (const auto& impl : Sha256Implementations()) {
        SCOPED_TRACE(impl.name);
        EXPECT_EQ(HexSha256(impl, {}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        EXPECT_EQ(HexSha256(impl, FromText("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(HexSha256(impl, FromText(MSG_448)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        EXPECT_EQ(HexSha256(impl, FromText(MSG_896)), "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
        // One million bytes are exactly 15625 blocks, handed over in a single Write.
        // HexDigestMillionA covers the same message in pieces.
        EXPECT_EQ(HexSha256(impl, Bytes(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
}

TEST(CryptoSha, Sha256EveryImplementationMatchesPortableAndLibrary)
{
    const std::vector<SHA256Implementation> impls = Sha256Implementations();
    // Refers into impls, so that vector must stay alive and unchanged for the whole test.
    const SHA256Implementation& portable = impls.at(0);
    std::vector<std::string> expected;
    // Starts at 0 and appends once per length, so expected[len] is the digest for that length. The
    // library runs once here and not again per implementation. The pattern's second argument must
    // match the one used in the comparison below.
    for (size_t len = 0; len <= 1000; ++len) {
        expected.push_back(HexLibrarySha256(hash_streaming::PatternMessage(len, uint32_t(len) + 7)));
    }
    // 16384 blocks of input. The multi-block check below also takes its first one to five blocks
    // from here.
    const Bytes mebibyte = hash_streaming::PatternMessage(1 << 20, 12345);
    const std::string mebibyteDigest = HexLibrarySha256(mebibyte);
    for (const auto& impl : impls) {
        SCOPED_TRACE(impl.name);
        // ASSERT ends the whole test at the first mismatch, so one broken implementation does not
        // print up to 1001 failures.
        for (size_t len = 0; len <= 1000; ++len)
            ASSERT_EQ(HexSha256(impl, hash_streaming::PatternMessage(len, uint32_t(len) + 7)), expected[len])
                << "length " << len;
        EXPECT_EQ(HexSha256(impl, mebibyte), mebibyteDigest);

        // Several blocks in one call carry the state from block to block.
        for (size_t blocks = 1; blocks <= 5; ++blocks) {
            // Both states start from the same arbitrary words, which need not be the SHA-256
            // initial values because the raw transform is compared and not a digest.
            uint32_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            // The reference advances one block per call, from offsets 0, 64, 128 and so on, while
            // the tested transform gets all blocks at once. A transform that restarted from the
            // old state for each block would agree for one block and differ from two on.
            for (size_t i = 0; i < blocks; ++i) portable.transform(a, mebibyte.data() + 64 * i, 1);
            impl.transform(b, mebibyte.data(), blocks);
            // The words are printed as they lie in memory. Byte order does not matter here, as
            // both states come from the same machine.
            EXPECT_EQ(ToHex(reinterpret_cast<unsigned char*>(a), 32), ToHex(reinterpret_cast<unsigned char*>(b), 32))
                << blocks << " blocks";
        }
    }
}

TEST(CryptoSha, Sha256BatchOf64ByteDoubleHashes)
{
    // Nine inputs: an eight-wide batch and its remainder, and every shorter batch.
    const Bytes in = hash_streaming::PatternMessage(9 * 64, 4242);
    std::vector<std::string> expected;
    // Input i is the slice from 64 * i to 64 * i + 64, and its reference comes from Hash, the
    // general double hash. The batch function is thus compared with a separate path through the
    // code.
    for (size_t i = 0; i < 9; ++i) {
        const uint256 h = Hash(in.begin() + 64 * i, in.begin() + 64 * (i + 1));
        expected.push_back(ToHex(h.begin(), 32));
    }
    // The double hash of 64 zero bytes, the Merkle node of two null hashes.
    const Bytes zeros(64, 0);
    for (const auto& impl : Sha256Implementations()) {
        SCOPED_TRACE(impl.name);
        // Runs each batch size and not just 9, because a wide implementation may split them
        // differently: 9 can go as 8 + 1, while 7 does not fill an eight-wide batch.
        for (size_t n = 1; n <= 9; ++n) {
            // One spare output past the batch: nothing may be written there.
            Bytes out(32 * (n + 1), 0xee);
            impl.transformD64(out.data(), in.data(), n);
            for (size_t i = 0; i < n; ++i) EXPECT_EQ(ToHex(out.data() + 32 * i, 32), expected[i]) << "batch " << n << ", input " << i;
            // For a batch of 8 the buffer has 288 bytes and bytes 256 to 287 must still be 0xee. A
            // full-width store for a partial batch would overwrite them.
            EXPECT_EQ(Bytes(out.end() - 32, out.end()), Bytes(32, 0xee)) << "batch " << n;
        }
        unsigned char node[32];
        // node has room for exactly one 32-byte result, so the count must stay 1.
        impl.transformD64(node, zeros.data(), 1);
        EXPECT_EQ(ToHex(node, 32), "e2f61c3f71d1defd3fa999dfa36953755c690689799962b48bebd836974e8cf9");
    }
}

TEST(CryptoSha, Sha512Vectors)
{
    ExpectDigests<CSHA512>(
        {{"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
         {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                 "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
         {MSG_448, "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
                   "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
         {MSG_896, "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
                   "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"}},
        "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
        "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}

TEST(CryptoSha, Ripemd160Vectors)
{
    ExpectDigests<CRIPEMD160>({{"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
                               {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
                               {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
                               {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
                               {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
                               {MSG_448, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
                               {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                "b0e20b6e3116640286ed3a87a5713079b21f5189"},
                               {Repeat("1234567890", 8), "9b752e45573d4b39f4dbd3323cab82bf63326bfb"}},
                              "52783243c1697bdbe16d37f97f68f08325dc1528");
}

// ---- padding boundaries, cross-checked with the crypto library ---------------------

// Lengths on both sides of every padding boundary of the 64- and 128-byte blocks
// (55/56 and 111/112 are where the length field stops fitting into the last block).
template <typename Ctx>
void ExpectMatchesLibrary(const EVP_MD* md)
{
    // Leaves this helper before a null digest reaches EVP_Digest. ASSERT returns from the helper
    // but not from the calling test, so the remaining hash functions are still checked.
    ASSERT_NE(md, nullptr);
    // 300 bytes reach past four 64-byte blocks and past two 128-byte blocks, so the padding
    // boundaries are met in the first block and again after whole blocks have been processed.
    for (size_t len = 0; len <= 300; ++len) {
        const Bytes msg = hash_streaming::PatternMessage(len, uint32_t(len) + 99);
        unsigned char ref[EVP_MAX_MD_SIZE];
        unsigned int refLen = 0;
        ASSERT_EQ(EVP_Digest(msg.data(), msg.size(), ref, &refLen, md, nullptr), 1);
        // Confirms that the library digest has the size of the context under test before the two
        // hex strings are compared.
        ASSERT_EQ(refLen, Ctx::OUTPUT_SIZE);
        EXPECT_EQ(HexDigest<Ctx>(msg), ToHex(ref, refLen)) << "length " << len;
    }
}

TEST(CryptoSha, EveryLengthUpTo300MatchesLibrary)
{
    ExpectMatchesLibrary<CSHA1>(EVP_sha1());
    ExpectMatchesLibrary<CSHA256>(EVP_sha256());
    ExpectMatchesLibrary<CSHA512>(EVP_sha512());
    ExpectMatchesLibrary<CRIPEMD160>(EVP_ripemd160());
}

// ---- lifecycle and streaming -------------------------------------------------------

template <typename Ctx>
void ExpectResetLikeFresh()
{
    // 70 bytes: one 64-byte block plus 6 bytes left in the buffer, or a partly filled 128-byte
    // block for SHA-512. Reset has to clear both the chaining state and the count of buffered
    // bytes.
    const Bytes first = FromText("first message, long enough to leave a partial block behind: 0123456789");
    const Bytes second = FromText("abc");
    Ctx ctx;
    unsigned char out[Ctx::OUTPUT_SIZE];
    // This digest is overwritten unread. The call is there to leave the context in its finalized
    // state before Reset.
    ctx.Write(first.data(), first.size()).Finalize(out);
    ctx.Reset().Write(second.data(), second.size()).Finalize(out);
    EXPECT_EQ(ToHex(out, sizeof(out)), HexDigest<Ctx>(second));
    // Reset without a Finalize in between also discards a partly written message.
    ctx.Reset().Write(first.data(), 10);
    // Ten bytes are still buffered here. If Reset kept them, the digest would cover "first mess"
    // followed by "abc".
    ctx.Reset().Write(second.data(), second.size()).Finalize(out);
    EXPECT_EQ(ToHex(out, sizeof(out)), HexDigest<Ctx>(second));
}

TEST(CryptoSha, ResetGivesFreshContext)
{
    ExpectResetLikeFresh<CSHA1>();
    ExpectResetLikeFresh<CSHA256>();
    ExpectResetLikeFresh<CSHA512>();
    ExpectResetLikeFresh<CRIPEMD160>();
}

TEST(CryptoSha, CopiedContextForksTheState)
{
    const Bytes head = FromText("shared head ");
    CSHA256 a;
    a.Write(head.data(), head.size());
    // The 12 bytes of the head are still unprocessed in the buffer, so the copy must take the
    // buffer and the length as well as the chaining state.
    CSHA256 b = a;
    // Both contexts then get the same byte. If they shared a buffer, the two writes would add up
    // and the digests would no longer equal that of "shared head x".
    a.Write(reinterpret_cast<const unsigned char*>("x"), 1);
    b.Write(reinterpret_cast<const unsigned char*>("x"), 1);
    unsigned char da[32], db[32];
    a.Finalize(da);
    b.Finalize(db);
    EXPECT_EQ(ToHex(da, 32), ToHex(db, 32));
    EXPECT_EQ(ToHex(da, 32), HexDigest<CSHA256>(FromText("shared head x")));
}

// An HMAC context needs its key at construction, so the streaming helper gets this callable in
// place of a plain type. It owns a copy of the key and gives each caller a new context with
// nothing written yet.
template <typename Hmac>
struct KeyedFactory {
    Bytes key;
    Hmac operator()() const { return Hmac(key.data(), key.size()); }
};

TEST(CryptoSha, StreamingPlainContexts)
{
    hash_streaming::ExpectStreamingConsistent<CSHA1>();
    hash_streaming::ExpectStreamingConsistent<CSHA256>();
    hash_streaming::ExpectStreamingConsistent<CSHA512>();
    hash_streaming::ExpectStreamingConsistent<CRIPEMD160>();
}

TEST(CryptoSha, StreamingHmacs)
{
    // The lengths lie on both sides of each block size, 64 and 65 for SHA-256, 128 and 129 for
    // SHA-512, so keys used directly and keys hashed first are both streamed. Zero covers the
    // empty key.
    for (size_t keyLen : {0, 20, 64, 65, 128, 129, 200}) {
        const Bytes key = hash_streaming::PatternMessage(keyLen, 5);
        SCOPED_TRACE("key length " + std::to_string(keyLen));
        hash_streaming::ExpectStreamingConsistent<CHMAC_SHA256>(KeyedFactory<CHMAC_SHA256>{key});
        hash_streaming::ExpectStreamingConsistent<CHMAC_SHA512>(KeyedFactory<CHMAC_SHA512>{key});
    }
}

// ---- HMAC: RFC 4231 ----------------------------------------------------------------

struct HmacCase {
    std::string name;
    Bytes key;
    Bytes data;
    std::string hmac256; // test case 5 gives only the first 128 bits
    // Case 5 is cut to 128 bits here too, 32 hex digits instead of 128.
    std::string hmac512;
};

std::vector<HmacCase> Rfc4231Cases()
{
    return {
        {"1", Bytes(20, 0x0b), FromText("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
         "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"2", FromText("Jefe"), FromText("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
         "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {"3", Bytes(20, 0xaa), Bytes(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
         "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
        {"4", FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), Bytes(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
         "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
        {"5 (truncated)", Bytes(20, 0x0c), FromText("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b",
         "415fad6271580a531d4179bc891d87a6"},
        {"6 (key longer than a block)", Bytes(131, 0xaa),
         FromText("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
         "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {"7 (key and data longer than a block)", Bytes(131, 0xaa),
         FromText("This is a test using a larger than block-size key and a larger than block-size data. The key "
                  "needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
         "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
    };
}

// Computes the HMAC in one Write with a new context. The RFC vectors, the key rules and the BIP32
// message check all go through it.
template <typename Hmac>
std::string HexHmac(const Bytes& key, const Bytes& data)
{
    unsigned char out[Hmac::OUTPUT_SIZE];
    Hmac(key.data(), key.size()).Write(data.data(), data.size()).Finalize(out);
    return ToHex(out, sizeof(out));
}

TEST(CryptoSha, HmacRfc4231)
{
    for (const auto& c : Rfc4231Cases()) {
        SCOPED_TRACE("RFC 4231 test case " + c.name);
        // Compares as many digits as the case supplies: the full 64 as a rule, and 32 for the
        // truncated case 5.
        EXPECT_EQ(HexHmac<CHMAC_SHA256>(c.key, c.data).substr(0, c.hmac256.size()), c.hmac256);
        EXPECT_EQ(HexHmac<CHMAC_SHA512>(c.key, c.data).substr(0, c.hmac512.size()), c.hmac512);
    }
}

/** HMAC written out by hand over the plain context, for a key of at most one block. */
template <typename Hash, size_t BLOCK>
std::string ManualHmac(const Bytes& key, const Bytes& data)
{
    // Positions past the end of the key keep 0x36 and 0x5c, the same as XOR with zero, which is
    // how a short key is zero-filled to the block. The key must not exceed BLOCK, since the loop
    // indexes the pads by key position.
    Bytes ipad(BLOCK, 0x36), opad(BLOCK, 0x5c);
    for (size_t i = 0; i < key.size(); ++i) {
        ipad[i] ^= key[i];
        opad[i] ^= key[i];
    }
    unsigned char inner[Hash::OUTPUT_SIZE], out[Hash::OUTPUT_SIZE];
    // The inner hash must be finished first, because its digest is the message of the outer one.
    Hash().Write(ipad.data(), BLOCK).Write(data.data(), data.size()).Finalize(inner);
    Hash().Write(opad.data(), BLOCK).Write(inner, sizeof(inner)).Finalize(out);
    return ToHex(out, sizeof(out));
}

// BLOCK must be the block size of Hash, since the boundary keys and the hand-written HMAC are both
// built from it.
template <typename Hmac, typename Hash, size_t BLOCK>
void ExpectHmacKeyRules()
{
    const Bytes data = FromText("message under a boundary-sized key");
    const Bytes blockKey = hash_streaming::PatternMessage(BLOCK, 11);
    Bytes longKey = blockKey;
    longKey.push_back(0x42);

    // A key of exactly one block is used as it is ...
    EXPECT_EQ(HexHmac<Hmac>(blockKey, data), (ManualHmac<Hash, BLOCK>(blockKey, data)));
    // ... one byte more and it is replaced by its digest.
    Bytes digest(Hash::OUTPUT_SIZE);
    // The digest is shorter than a block, 32 against 64 bytes or 64 against 128, so using it as a
    // key does not cause a second hashing.
    Hash().Write(longKey.data(), longKey.size()).Finalize(digest.data());
    EXPECT_EQ(HexHmac<Hmac>(longKey, data), HexHmac<Hmac>(digest, data));
    // Shows that the extra byte counts; an implementation that cut long keys to one block would
    // give equal results here.
    EXPECT_NE(HexHmac<Hmac>(longKey, data), HexHmac<Hmac>(blockKey, data));
    // An empty key acts as a block of zeros.
    EXPECT_EQ(HexHmac<Hmac>(Bytes(), data), HexHmac<Hmac>(Bytes(BLOCK, 0), data));
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ(HexHmac<Hmac>(Bytes(), data), (ManualHmac<Hash, BLOCK>(Bytes(), data)));
    EXPECT_EQ(HexHmac<Hmac>(Bytes(), Bytes()), (ManualHmac<Hash, BLOCK>(Bytes(), Bytes())));
}

TEST(CryptoSha, HmacKeyLengthRules)
{
    ExpectHmacKeyRules<CHMAC_SHA256, CSHA256, 64>();
    ExpectHmacKeyRules<CHMAC_SHA512, CSHA512, 128>();
}

// ---- Hash / Hash160 ----------------------------------------------------------------

TEST(CryptoSha, DoubleSha256Shorthand)
{
    const Bytes empty;
    const uint256 h = Hash(empty.begin(), empty.end());
    // SHA-256 of the 32-byte SHA-256 digest of the empty message, image in digest order.
    EXPECT_EQ(ToHex(h.begin(), 32), "5df6e0e2761359d30a8275058e299fcc0381534545f55cf43e41983f5d4c9456");
    // GetHex prints the bytes in reverse: the digest above ends in 4c9456 and this text starts
    // with 56944c.
    EXPECT_EQ(h.GetHex(), "56944c5d3f98413ef45cf54545538103cc9f298e0575820ad3591376e2e0f65d");

    // A range of two null pointers is an empty message, so Hash must not dereference its iterators
    // when they are equal.
    const unsigned char* none = nullptr;
    EXPECT_EQ(Hash(none, none), h);

    const Bytes a = FromText("left half of a pair of hashes, ");
    const Bytes b = FromText("and the right half");
    Bytes ab = a;
    ab.insert(ab.end(), b.begin(), b.end());
    const uint256 whole = Hash(ab.begin(), ab.end());
    // The two-range form hashes the concatenation, so the 31 + 18 bytes must give the digest of
    // the joined 49 bytes. Hashing each part separately would fail here.
    EXPECT_EQ(Hash(a.begin(), a.end(), b.begin(), b.end()), whole);
    EXPECT_EQ(Hash(ab.data(), ab.data() + ab.size()), whole);
    // An empty range on either side must add nothing, so both calls have to match the one-range
    // result.
    EXPECT_EQ(Hash(empty.begin(), empty.end(), ab.begin(), ab.end()), whole);
    EXPECT_EQ(Hash(ab.begin(), ab.end(), empty.begin(), empty.end()), whole);

    // Merkle node: two 32-byte images one after the other.
    const uint256 left = Hash(a.begin(), a.end()), right = Hash(b.begin(), b.end());
    Bytes pair(left.begin(), left.end());
    pair.insert(pair.end(), right.begin(), right.end());
    EXPECT_EQ(Hash(left.begin(), left.end(), right.begin(), right.end()), Hash(pair.begin(), pair.end()));

    // The shorthand is SHA-256 applied twice.
    unsigned char once[32], twice[32];
    // Builds the double hash from two plain contexts; the second message is the 32 raw digest
    // bytes, not their hex text.
    CSHA256().Write(ab.data(), ab.size()).Finalize(once);
    CSHA256().Write(once, 32).Finalize(twice);
    EXPECT_EQ(ToHex(whole.begin(), 32), ToHex(twice, 32));
}

TEST(CryptoSha, Hash160Shorthand)
{
    const Bytes empty;
    EXPECT_EQ(ToHex(Hash160(empty.begin(), empty.end()).begin(), 20), "b472a266d0bd89c13706a4132ccfb16f7c3b9fcb");
    // The first four bytes are the BIP32 fingerprint of test vector 1's master key.
    const Bytes pubkey = FromHex("0339a36013301597daef41fbe593a02cc513d0b55527ec2df1050e2e8ff49c85c2");
    const uint160 id = Hash160(pubkey.begin(), pubkey.end());
    EXPECT_EQ(ToHex(id.begin(), 4), "3442193e");
    // All 20 bytes are compared as well, since the four-byte fingerprint above would miss an error
    // further along.
    EXPECT_EQ(ToHex(id.begin(), 20), "3442193e1bb70916e914552172cd4e2dbc9df811");
}

// ---- scrypt and its building blocks: RFC 7914 --------------------------------------

std::vector<uint32_t> WordsLE(const Bytes& b)
{
    std::vector<uint32_t> w(b.size() / 4);
    // Least significant byte first: 7e 87 9a 21 becomes 0x219a877e. Each byte is widened to
    // uint32_t before the shift, because shifting a promoted int by 24 could reach its sign bit.
    // Bytes beyond the last full group of four are not read.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
               uint32_t(b[4 * i + 3]) << 24;
    return w;
}

// Also the first 64 bytes of the expected BlockMix result, because BlockMix with r = 1 applies the
// core to the XOR of its two input halves first.
const std::string SALSA_OUT = "a41f859c6608cc993b81cacb020cef05044b2181a2fd337dfd7b1c6396682f29"
                              "b4393168e3c9e6bcfe6bc5b7a06d96bae424cc102c91745c24ad673dc7618f81";
// Two 64-byte halves whose XOR is the input of the core test: f7 ^ 89 = 7e and ce ^ 49 = 87. ROMix
// starts from the same block.
const std::string BLOCKMIX_IN = "f7ce0b653d2d72a4108cf5abe912ffdd777616dbbb27a70e8204f3ae2d0f6fad"
                                "89f68f4811d1e87bcc3bd7400a9ffd29094f0184639574f39ae5a1315217bcd7"
                                "894991447213bb226c25b54da86370fbcd984380374666bb8ffcb5bf40c254b0"
                                "67d27c51ce4ad5fed829c90b505a571b7f4d1cad6a523cda770e67bceaaf7e89";

TEST(CryptoScrypt, Salsa20_8Core)
{
    std::vector<uint32_t> w = WordsLE(FromHex("7e879a214f3ec9867ca940e641718f26baee555b8c61c1b50df846116dcd3b1d"
                                              "ee24f319df9b3d8514121e4b5ac5aa3276021d2909c74829edebc68db8b8c25e"));
    // Works in place on 16 words, so w holds the input before the call and the result after it.
    Salsa20_8(w.data());
    EXPECT_EQ(w, WordsLE(FromHex(SALSA_OUT)));
}

TEST(CryptoScrypt, BlockMix)
{
    const std::vector<uint32_t> in = WordsLE(FromHex(BLOCKMIX_IN));
    // For r = 1 a block is 128 bytes, or 32 words, and the scratch area holds one 64-byte Salsa
    // block of 16 words. Both must grow if r does, except for the scratch area, which stays at 16.
    std::vector<uint32_t> out(32), scratch(16);
    scryptBlockMix(in.data(), out.data(), scratch.data(), 1);
    EXPECT_EQ(out, WordsLE(FromHex(SALSA_OUT + "20edc975323881a80540f64c162dcd3c21077cfe5f8d5fe2b1a4168f953678b7"
                                               "7d3b3d803b60e4ab920996e59b4d53b65d2a225877d5edf5842cb9f14eefe425")));
}

TEST(CryptoScrypt, ROMix)
{
    Bytes block = FromHex(BLOCKMIX_IN);
    // V keeps one 32-word block for each of the N = 16 steps. XY holds two such blocks plus 16
    // words of scratch, 64 * r + 16 in all.
    std::vector<uint32_t> V(32 * 16), XY(64 + 16);
    // Mixes the bytes in place, so block is both input and result. Unlike the two tests above,
    // this one passes bytes and not words, so the conversion to words is covered as well.
    scryptROMix(block.data(), 1, 16, V.data(), XY.data());
    EXPECT_EQ(ToHex(block), "79ccc193629debca047f0b70604bf6b62ce3dd4a9626e355fafc6198e6ea2b46"
                            "d58413673b99b029d665c357601fb426a0b2f4bba200ee9f0a43d19b571a9c71"
                            "ef1142e65d5a266fddca832ce59faa7cac0b9cf1be2bffca300d01ee387619c4"
                            "ae12fd4438f203a0e4e1c47ec314861f4e9087cb33396a6873e8f9d2539a4b8e");
}

std::string HexPbkdf2(const std::string& pass, const std::string& salt, uint64_t c, uint32_t dkLen)
{
    // The size of the buffer and the dkLen passed below must agree, because the function gets a
    // bare pointer and writes dkLen bytes through it.
    Bytes out(dkLen);
    Pbkdf2HmacSha256(reinterpret_cast<const unsigned char*>(pass.data()), uint32_t(pass.size()),
                     reinterpret_cast<const unsigned char*>(salt.data()), uint32_t(salt.size()), c, out.data(), dkLen);
    return ToHex(out);
}

TEST(CryptoScrypt, Pbkdf2HmacSha256)
{
    // 64 bytes are two HMAC-SHA-256 outputs, so the second line of digits depends on the block
    // counter being advanced.
    const std::string oneRound = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                 "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783";
    EXPECT_EQ(HexPbkdf2("passwd", "salt", 1, 64), oneRound);
    // A length that is not a multiple of 32 ends with a cut block; the blocks before it
    // do not depend on the length.
    EXPECT_EQ(HexPbkdf2("passwd", "salt", 1, 40), oneRound.substr(0, 80));
    // One byte is two hex digits: the smallest output that is still a cut block.
    EXPECT_EQ(HexPbkdf2("passwd", "salt", 1, 1), oneRound.substr(0, 2));
    // With length 0 the output vector is empty and its pointer may be null, so the function must
    // not write through it.
    EXPECT_EQ(HexPbkdf2("passwd", "salt", 1, 0), "");
    EXPECT_EQ(HexPbkdf2("Password", "NaCl", 80000, 64),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    // A pass phrase longer than the 64-byte block is first hashed.
    const std::string longPass(100, 'p');
    unsigned char digest[32];
    CSHA256().Write(reinterpret_cast<const unsigned char*>(longPass.data()), longPass.size()).Finalize(digest);
    // The digest is raw bytes and may contain zeros, so the string is built with an explicit
    // length of 32. At that length it fits into a block and is used as it is, which must give the
    // result of the long pass phrase.
    EXPECT_EQ(HexPbkdf2(longPass, "salt", 1, 32),
              HexPbkdf2(std::string(reinterpret_cast<const char*>(digest), 32), "salt", 1, 32));
}

// ScryptDerive takes the output pointer ahead of N, r and p, with dkLen last. The wrapper hides
// that order and sizes the buffer to match dkLen.
std::string HexScrypt(const std::string& pass, const std::string& salt, uint32_t N, uint32_t r, uint32_t p,
                      uint32_t dkLen)
{
    Bytes out(dkLen);
    ScryptDerive(pass.data(), uint32_t(pass.size()), salt.data(), uint32_t(salt.size()), out.data(), N, r, p, dkLen);
    return ToHex(out);
}

TEST(CryptoScrypt, Rfc7914Vectors)
{
    // Both strings are empty, so null or zero-length input has to pass through each PBKDF2 step.
    EXPECT_EQ(HexScrypt("", "", 16, 1, 1, 64),
              "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
              "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906");
    // The case with p = 16: sixteen blocks are mixed one by one, which the other two vectors with
    // p = 1 do not cover. The table for one block takes 128 * 8 * 1024 bytes, or 1 MiB.
    EXPECT_EQ(HexScrypt("password", "NaCl", 1024, 8, 16, 64),
              "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
              "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
    // The largest table of the three: 128 * 8 * 16384 bytes, or 16 MiB.
    EXPECT_EQ(HexScrypt("pleaseletmein", "SodiumChloride", 16384, 8, 1, 64),
              "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
              "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887");
}

TEST(CryptoScrypt, ScryptHashForwardsToDerive)
{
    // The BIP38 seedb parameter set with a 12-byte salt.
    const std::string pass = "pass phrase", salt = "twelve bytes";
    Bytes viaHash(64);
    // Takes the arguments in the order of ScryptDerive; swapping two of them while forwarding
    // would change the result compared below.
    ScryptHash(pass.data(), uint32_t(pass.size()), salt.data(), uint32_t(salt.size()), viaHash.data(), 1024, 1, 1, 64);
    EXPECT_EQ(ToHex(viaHash), HexScrypt(pass, salt, 1024, 1, 1, 64));
    // A shorter output is the prefix of the longer one (the last PBKDF2 step is cut).
    EXPECT_EQ(HexScrypt(pass, salt, 1024, 1, 1, 32), ToHex(viaHash).substr(0, 64));
}

TEST(CryptoScrypt, RefusesParametersThatBreakTheBuffers)
{
    struct Params {
        uint32_t N, r, p;
    };
    // N not a power of two of at least 2, r or p zero, or 32-bit buffer sizes that wrap.
    for (const Params& bad : {Params{0, 1, 1}, Params{1, 1, 1}, Params{3, 1, 1}, Params{1000, 1, 1},
                              Params{16, 0, 1}, Params{16, 1, 0}, Params{1u << 31, 1, 1},
                              Params{16, 1u << 25, 1}, Params{16, 1, 1u << 25}}) {
        unsigned char out[32];
        // The type of the exception matters: a failed allocation would throw std::bad_alloc and
        // fail the test. The size limit shows in 128 * r: with r = 2^25 it is 2^32, which becomes
        // 0 in 32 bits, and N = 2^31 gives 2^38, also 0.
        EXPECT_THROW(ScryptDerive("x", 1, "y", 1, out, bad.N, bad.r, bad.p, 32), std::invalid_argument)
            << "N=" << bad.N << " r=" << bad.r << " p=" << bad.p;
    }
}

// ---- MurmurHash3 (x86_32) ----------------------------------------------------------

TEST(CryptoHash, MurmurHash3KnownValues)
{
    struct Case {
        uint32_t seed;
        std::string hex;
        uint32_t expected;
    };
    // Data of 0 to 4 bytes covers the tail lengths 0 to 3 and one whole 4-byte block. The length
    // is mixed in at the end: a single zero byte with seed 0 leaves 0 ^ 1 = 1, the same as seed 1
    // with no data, so both rows expect 0x514E28B7.
    const std::vector<Case> cases = {
        {0x00000000, "", 0x00000000},
        {0x00000001, "", 0x514E28B7},
        {0xffffffff, "", 0x81F16F39},
        {0x00000000, "00", 0x514E28B7},
        {0x00000000, "0000", 0x30F4C306},
        {0x00000000, "000000", 0x85F0B427},
        {0x00000000, "00000000", 0x2362F9DE},
        {0x00000000, "21", 0x72661CF4},
        {0x00000000, "2143", 0xA0F7B07A},
        {0x00000000, "214365", 0x7E4A8634},
        {0x00000000, "21436587", 0xF55B516B},
        {0x5082EDEE, "21436587", 0x2362F9DE},
        {0x00000000, "ffffffff", 0x76293B50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MurmurHash3(c.seed, FromHex(c.hex)), c.expected) << "seed " << c.seed << " data " << c.hex;

    // Longer inputs combine whole blocks with a tail: 13 bytes are three blocks and 1 byte, and
    // the 43 bytes of the next one are ten blocks and 3 bytes.
    EXPECT_EQ(MurmurHash3(1234, FromText("Hello, world!")), 0xFAF6CDB3u);
    EXPECT_EQ(MurmurHash3(0x9747b28c, FromText("The quick brown fox jumps over the lazy dog")), 0x2FA826CDu);
}

// ---- BIP32 child hash --------------------------------------------------------------

const Bytes ORDER = FromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");

/** (a + b) mod n for 32-byte big-endian numbers below n. */
Bytes AddModOrder(const Bytes& a, const Bytes& b)
{
    // One byte wider than the operands, because two numbers below n can add up to more than 2^256.
    // The top byte takes the last carry.
    Bytes sum(33);
    unsigned carry = 0;
    for (int i = 31; i >= 0; --i) {
        // At most 255 + 255 + 1 = 511, so the carry is 0 or 1. The loop runs from the least
        // significant byte, index 31, and stores one place further right in the wider sum.
        unsigned s = a[i] + b[i] + carry;
        sum[i + 1] = uint8_t(s);
        carry = s >> 8;
    }
    sum[0] = uint8_t(carry);
    // The leading zero brings n to 33 bytes. Vectors compare lexicographically, which agrees with
    // numeric order for big-endian numbers of equal length and not otherwise.
    Bytes n(1, 0);
    n.insert(n.end(), ORDER.begin(), ORDER.end());
    // One subtraction is enough: both operands are below n, so the sum is below 2n. The test
    // includes equality, so a sum of exactly n becomes zero.
    if (sum >= n) {
        int borrow = 0;
        for (int i = 32; i >= 0; --i) {
            // Schoolbook subtraction from the last byte up: 0x01 - 0x41 is -64, which is stored as
            // 192 with a borrow of 1 for the next byte.
            int d = int(sum[i]) - int(n[i]) - borrow;
            borrow = d < 0;
            sum[i] = uint8_t(d + (borrow ? 256 : 0));
        }
    }
    // The result is below n, so the leading byte is zero by now and can be dropped.
    return Bytes(sum.begin() + 1, sum.end());
}

TEST(CryptoHash, Bip32ChildHashVector1)
{
    struct Step {
        std::string name;
        std::string parentChain, parentKey; // private key of the parent
        // Values from 0x80000000 up are hardened and use the parent's secret as data; lower ones
        // use its public key.
        uint32_t index;
        // 0x00 in front of a secret, otherwise the first byte of the compressed public key, here
        // 0x03.
        unsigned char header;
        std::string data; // secret (hardened) or the public key's 32 x-bytes
        std::string childChain, childKey;
    };
    // The steps form a chain: the child chain code and key of m/0H are the parent values of
    // m/0H/1.
    const std::vector<Step> steps = {
        {"m/0H", "873dff81c02f525623fd1fe5167eac3a55a049de3d314bb42ee227ffed37d508",
         "e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35", 0x80000000, 0x00,
         "e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35",
         "47fdacbd0f1097043b78c63c20c34ef4ed9a111d980047ad16282c7ae6236141",
         "edb2e14f9ee77d26dd93b4ecede8d16ed408ce149b6cd80b0715a2d911a0afea"},
        {"m/0H/1", "47fdacbd0f1097043b78c63c20c34ef4ed9a111d980047ad16282c7ae6236141",
         "edb2e14f9ee77d26dd93b4ecede8d16ed408ce149b6cd80b0715a2d911a0afea", 1, 0x03,
         "5a784662a4a20a65bf6aab9ae98a6c068a81c52e4b032c0fb5400c706cfccc56",
         "2a7857631386ba23dacac34180dd1983734e444fdbf774041578e9b6adb37c19",
         "3c6cb8d0f6a264c91ea8b5030fadaa8e538b020f0a387421a12de9319dc93368"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const Bytes chain = FromHex(s.parentChain), data = FromHex(s.data);
        unsigned char out[64];
        // Fills all 64 bytes: the left half is the number added to the parent key, the right half
        // is the child's chain code.
        Bip32ChildHash(chain.data(), s.index, s.header, data.data(), out);
        EXPECT_EQ(ToHex(out + 32, 32), s.childChain);
        // The child key is the left half plus the parent key modulo the group order, so this
        // checks the left half without needing any curve arithmetic.
        EXPECT_EQ(ToHex(AddModOrder(Bytes(out, out + 32), FromHex(s.parentKey))), s.childKey);

        // The message is header, data, then the index most significant byte first.
        Bytes msg(1, s.header);
        msg.insert(msg.end(), data.begin(), data.end());
        // Shifts of 24, 16, 8 and 0 give 80 00 00 00 for index 0x80000000 and 00 00 00 01 for
        // index 1. The message comes to 1 + 32 + 4 = 37 bytes.
        for (int shift = 24; shift >= 0; shift -= 8) msg.push_back(uint8_t(s.index >> shift));
        // The chain code is the HMAC key and not part of the message. Comparing all 64 bytes ties
        // both halves to the same HMAC-SHA-512 call.
        EXPECT_EQ(ToHex(out, 64), HexHmac<CHMAC_SHA512>(chain, msg));
    }
}

} // namespace
