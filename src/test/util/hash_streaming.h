#ifndef ZELQUENT_TEST_UTIL_HASH_STREAMING_H
#define ZELQUENT_TEST_UTIL_HASH_STREAMING_H

// Checks that a streaming hash gives the same digest however a message is cut into
// Write calls. Works for any context type with
//   Ctx& Write(const unsigned char*, size_t), void Finalize(unsigned char*),
//   static constexpr size_t OUTPUT_SIZE;
// keyed contexts (HMACs) or adapters over C-style hashes are made by a factory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hash_streaming {

template <typename Ctx>
struct DefaultFactory {
    Ctx operator()() const { return Ctx(); }
};

/** Digest of msg written in pieces of the given sizes, repeated cyclically; 0 writes nothing. */
template <typename Ctx, typename Factory>
std::vector<unsigned char> DigestInPieces(const Factory& make, const std::vector<unsigned char>& msg,
                                          const std::vector<size_t>& pieces)
{
    Ctx ctx = make();
    size_t pos = 0;
    size_t zeroRun = 0;
    for (size_t k = 0; pos < msg.size(); k = (k + 1) % pieces.size()) {
        size_t n = std::min(pieces[k], msg.size() - pos);
        // Zero-length writes must be harmless, but a table of only zeros must end.
        zeroRun = n == 0 ? zeroRun + 1 : 0;
        if (zeroRun > pieces.size()) n = 1;
        ctx.Write(msg.data() + pos, n);
        pos += n;
    }
    ctx.Write(msg.data(), 0);
    std::vector<unsigned char> out(Ctx::OUTPUT_SIZE);
    ctx.Finalize(out.data());
    return out;
}

/** A deterministic test message of the given length. */
inline std::vector<unsigned char> PatternMessage(size_t len, uint32_t seed = 1)
{
    std::vector<unsigned char> msg(len);
    uint32_t x = seed;
    for (auto& b : msg) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 24);
    }
    return msg;
}

/**
 * Compares the one-write digest of msg against: every two-piece split, byte-by-byte
 * writes, piece patterns around the block sizes of 64 and 128 bytes, and pseudo-random
 * piece sizes with empty writes in between.
 */
template <typename Ctx, typename Factory = DefaultFactory<Ctx>>
void ExpectSplitInvariant(const std::vector<unsigned char>& msg, const Factory& make = Factory())
{
    const std::vector<unsigned char> whole = DigestInPieces<Ctx>(make, msg, {msg.size() + 1});
    SCOPED_TRACE("message length " + std::to_string(msg.size()));

    for (size_t cut = 0; cut <= msg.size(); ++cut) {
        Ctx ctx = make();
        ctx.Write(msg.data(), cut);
        ctx.Write(msg.data() + cut, msg.size() - cut);
        std::vector<unsigned char> out(Ctx::OUTPUT_SIZE);
        ctx.Finalize(out.data());
        ASSERT_EQ(out, whole) << "split at " << cut;
    }

    const std::vector<std::vector<size_t>> patterns = {
        {1}, {0, 1}, {63, 1}, {64}, {65}, {1, 63}, {127, 1}, {128}, {129}, {55}, {56}, {111}, {112},
        {3, 5, 7, 11, 13}, {0, 64, 0, 1}, {200, 0, 17},
    };
    for (const auto& pattern : patterns) {
        std::string name;
        for (size_t p : pattern) name += std::to_string(p) + " ";
        EXPECT_EQ(DigestInPieces<Ctx>(make, msg, pattern), whole) << "pieces " << name;
    }

    std::vector<size_t> random;
    uint32_t x = 7;
    for (int i = 0; i < 50; ++i) {
        x = x * 1664525u + 1013904223u;
        random.push_back((x >> 16) % 300);
    }
    EXPECT_EQ(DigestInPieces<Ctx>(make, msg, random), whole) << "random pieces";
}

/** ExpectSplitInvariant over messages of lengths that cross one to three blocks. */
template <typename Ctx, typename Factory = DefaultFactory<Ctx>>
void ExpectStreamingConsistent(const Factory& make = Factory())
{
    for (size_t len : {0, 1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 200, 300, 1000})
        ExpectSplitInvariant<Ctx>(PatternMessage(len, uint32_t(len)), make);
}

} // namespace hash_streaming

#endif // ZELQUENT_TEST_UTIL_HASH_STREAMING_H
