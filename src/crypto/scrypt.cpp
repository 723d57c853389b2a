/*
 * Derives key bytes from a pass phrase and a salt with scrypt. ScryptDerive checks the parameters,
 * expands the pass phrase into p blocks with one PBKDF2 iteration, runs scryptROMix over them one
 * after another, and feeds the mixed blocks back to PBKDF2 as the salt of the output. scryptROMix
 * gets its memory cost from a table of N earlier states, and advances by scryptBlockMix, which in
 * turn chains Salsa20_8. The HMAC helpers keep keyed hash states that can be copied, so the pass
 * phrase is absorbed once per PBKDF2 call.
 */
#include "crypto/scrypt.h"

#include "allocators.h"
#include "crypto/byteorder.h"

// PBKDF2 here is keyed by the pass phrase and runs on the crypto library's SHA-256,
// whose low-level interface OpenSSL 3 marks as deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// The inner and outer hash of one HMAC. It is a plain value, so assigning it forks a computation
// that already holds the key.
struct HmacSha256Ctx {
    SHA256_CTX ictx;
    SHA256_CTX octx;
};

void HmacSha256Init(HmacSha256Ctx* ctx, const unsigned char* key, size_t keylen)
{
    unsigned char pad[64];
    unsigned char khash[32];
    // A key longer than the 64-byte hash block is replaced by its 32-byte digest; one of exactly
    // 64 bytes is used as it is.
    if (keylen > 64) {
        SHA256_Init(&ctx->ictx);
        SHA256_Update(&ctx->ictx, key, keylen);
        SHA256_Final(khash, &ctx->ictx);
        key = khash;
        keylen = 32;
    }

    SHA256_Init(&ctx->ictx);
    // Bytes past keylen keep the bare fill value, which equals padding the key with zeros to 64
    // bytes.
    std::memset(pad, 0x36, 64);
    for (size_t i = 0; i < keylen; i++) pad[i] ^= key[i];
    SHA256_Update(&ctx->ictx, pad, 64);

    SHA256_Init(&ctx->octx);
    // The pad is filled afresh because it still holds the key mixed with the inner value.
    std::memset(pad, 0x5c, 64);
    for (size_t i = 0; i < keylen; i++) pad[i] ^= key[i];
    SHA256_Update(&ctx->octx, pad, 64);

    WipeMemory(khash, sizeof(khash));
    WipeMemory(pad, sizeof(pad));
}

void HmacSha256Update(HmacSha256Ctx* ctx, const void* data, size_t len)
{
    SHA256_Update(&ctx->ictx, data, len);
}

// Closes the inner hash and runs its digest through the outer one. Both contexts are used up, so a
// caller that needs the key again must work on a copy.
void HmacSha256Final(unsigned char digest[32], HmacSha256Ctx* ctx)
{
    unsigned char ihash[32];
    SHA256_Final(ihash, &ctx->ictx);
    SHA256_Update(&ctx->octx, ihash, 32);
    SHA256_Final(digest, &ctx->octx);
    WipeMemory(ihash, sizeof(ihash));
}

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void XorWords(uint32_t* dst, const uint32_t* src, size_t n)
{
    for (size_t i = 0; i < n; i++) dst[i] ^= src[i];
}

/** A 64-byte aligned heap buffer that is wiped before it is freed. */
class CWipedBuffer
{
    // The address malloc returned, kept because free needs it rather than the aligned one.
    void* pRaw = nullptr;
    size_t nSize = 0;
    uint32_t* pWords = nullptr;

public:
    explicit CWipedBuffer(size_t size) : nSize(size)
    {
        // The 63 spare bytes leave room to round up: a block at 0x1010 gives words at 0x1040, with
        // the full size still behind them.
        pRaw = std::malloc(size + 63);
        if (!pRaw) throw std::bad_alloc();
        pWords = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(pRaw) + 63) & ~uintptr_t(63));
    }
    ~CWipedBuffer()
    {
        WipeMemory(pWords, nSize);
        std::free(pRaw);
    }
    // A copy would hold the same pointer and free it twice.
    CWipedBuffer(const CWipedBuffer&) = delete;
    CWipedBuffer& operator=(const CWipedBuffer&) = delete;

    uint32_t* Words() { return pWords; }
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(pWords); }
};

} // namespace

void Pbkdf2HmacSha256(const unsigned char* passwd, uint32_t passwdlen, const unsigned char* salt,
                      uint32_t saltlen, uint64_t c, unsigned char* buf, uint32_t dkLen)
{
    HmacSha256Ctx keyed, ctx;
    unsigned char ivec[4];
    unsigned char U[32];
    unsigned char T[32];

    // Key once, then salt once; every block and iteration starts from a copy.
    HmacSha256Init(&keyed, passwd, passwdlen);
    HmacSha256Ctx salted = keyed;
    HmacSha256Update(&salted, salt, saltlen);

    // The product is computed in 64 bits, so it cannot wrap for a dkLen near the 32-bit limit. A
    // dkLen of 0 writes nothing.
    for (uint64_t i = 0; i * 32 < dkLen; i++) {
        // Block numbers start at 1 and are hashed in big-endian order.
        WriteBE32(ivec, uint32_t(i + 1));
        ctx = salted;
        HmacSha256Update(&ctx, ivec, 4);
        HmacSha256Final(U, &ctx);
        std::memcpy(T, U, 32);

        // U is the first iteration already, so c = 1, as scrypt uses it, skips this loop.
        for (uint64_t j = 2; j <= c; j++) {
            ctx = keyed;
            HmacSha256Update(&ctx, U, 32);
            HmacSha256Final(U, &ctx);
            for (int k = 0; k < 32; k++) T[k] ^= U[k];
        }

        // The last block may be cut short: with dkLen = 40, block 1 copies 8 bytes.
        size_t clen = dkLen - i * 32;
        if (clen > 32) clen = 32;
        std::memcpy(buf + i * 32, T, clen);
    }

    WipeMemory(&keyed, sizeof(keyed));
    WipeMemory(&salted, sizeof(salted));
    WipeMemory(&ctx, sizeof(ctx));
    WipeMemory(U, sizeof(U));
    WipeMemory(T, sizeof(T));
}

void Salsa20_8(uint32_t B[16])
{
    uint32_t x[16];
    std::memcpy(x, B, sizeof(x));
    // Each pass does a column round and a row round, so four passes make the eight rounds. The
    // statements must keep their order, as each reads words changed just before.
    for (int i = 0; i < 8; i += 2) {
        // Columns.
        x[4] ^= Rotl(x[0] + x[12], 7);
        x[8] ^= Rotl(x[4] + x[0], 9);
        x[12] ^= Rotl(x[8] + x[4], 13);
        x[0] ^= Rotl(x[12] + x[8], 18);
        x[9] ^= Rotl(x[5] + x[1], 7);
        x[13] ^= Rotl(x[9] + x[5], 9);
        x[1] ^= Rotl(x[13] + x[9], 13);
        x[5] ^= Rotl(x[1] + x[13], 18);
        x[14] ^= Rotl(x[10] + x[6], 7);
        x[2] ^= Rotl(x[14] + x[10], 9);
        x[6] ^= Rotl(x[2] + x[14], 13);
        x[10] ^= Rotl(x[6] + x[2], 18);
        x[3] ^= Rotl(x[15] + x[11], 7);
        x[7] ^= Rotl(x[3] + x[15], 9);
        x[11] ^= Rotl(x[7] + x[3], 13);
        x[15] ^= Rotl(x[11] + x[7], 18);
        // Rows.
        x[1] ^= Rotl(x[0] + x[3], 7);
        x[2] ^= Rotl(x[1] + x[0], 9);
        x[3] ^= Rotl(x[2] + x[1], 13);
        x[0] ^= Rotl(x[3] + x[2], 18);
        x[6] ^= Rotl(x[5] + x[4], 7);
        x[7] ^= Rotl(x[6] + x[5], 9);
        x[4] ^= Rotl(x[7] + x[6], 13);
        x[5] ^= Rotl(x[4] + x[7], 18);
        x[11] ^= Rotl(x[10] + x[9], 7);
        x[8] ^= Rotl(x[11] + x[10], 9);
        x[9] ^= Rotl(x[8] + x[11], 13);
        x[10] ^= Rotl(x[9] + x[8], 18);
        x[12] ^= Rotl(x[15] + x[14], 7);
        x[13] ^= Rotl(x[12] + x[15], 9);
        x[14] ^= Rotl(x[13] + x[12], 13);
        x[15] ^= Rotl(x[14] + x[13], 18);
    }
    // Adding the input back keeps the function from being inverted by running the rounds
    // backwards.
    for (int i = 0; i < 16; i++) B[i] += x[i];
}

void scryptBlockMix(const uint32_t* Bin, uint32_t* Bout, uint32_t* X, uint32_t r)
{
    // The chain starts from the last input block, so the first output already depends on it.
    std::memcpy(X, &Bin[(2 * r - 1) * 16], 64);
    for (size_t i = 0; i < 2 * size_t(r); i++) {
        XorWords(X, &Bin[i * 16], 16);
        Salsa20_8(X);
        // Even-numbered results fill the first half, odd-numbered ones the second.
        std::memcpy(&Bout[(i / 2 + (i & 1) * r) * 16], X, 64);
    }
}

void scryptROMix(unsigned char* B, uint32_t r, uint32_t N, uint32_t* V, uint32_t* XY)
{
    const size_t words = 32 * size_t(r);
    uint32_t* X = XY;
    uint32_t* Y = XY + words;
    uint32_t* Z = XY + 2 * words;
    const size_t last = (2 * size_t(r) - 1) * 16;

    for (size_t k = 0; k < words; k++) X[k] = ReadLE32(&B[4 * k]);

    // Fills V with N successive states. Two steps per pass let X and Y swap roles without a copy,
    // which needs an even N.
    for (size_t i = 0; i < N; i += 2) {
        std::memcpy(&V[i * words], X, words * 4);
        scryptBlockMix(X, Y, Z, r);
        std::memcpy(&V[(i + 1) * words], Y, words * 4);
        scryptBlockMix(Y, X, Z, r);
    }
    for (size_t i = 0; i < N; i += 2) {
        // The table index comes from the first word of the last 64-byte block. The mask is a
        // modulo only because N is a power of two: N = 1024 keeps the low ten bits.
        size_t j = X[last] & (N - 1);
        XorWords(X, &V[j * words], words);
        scryptBlockMix(X, Y, Z, r);
        j = Y[last] & (N - 1);
        XorWords(Y, &V[j * words], words);
        scryptBlockMix(Y, X, Z, r);
    }

    for (size_t k = 0; k < words; k++) WriteLE32(&B[4 * k], X[k]);
}

void ScryptDerive(const void* pass, uint32_t passlen, const void* salt, uint32_t saltlen, void* out,
                  uint32_t N, uint32_t r, uint32_t p, uint32_t dkLen)
{
    // Parameters outside these bounds would make the 32-bit buffer sizes wrap or the
    // mixing loops index past V, so they are refused instead of trusted.
    const uint64_t maxBuffer = UINT32_MAX - 63;
    // The last test caps r below 2^24, so for parameters that pass them all the 64-bit products
    // cannot have wrapped.
    if (N < 2 || (N & (N - 1)) != 0 || r == 0 || p == 0 ||
        uint64_t(128) * r * p > maxBuffer || uint64_t(128) * r * N > maxBuffer ||
        uint64_t(256) * r + 64 > maxBuffer) {
        throw std::invalid_argument("scrypt: invalid parameters");
    }

    const size_t blockSize = 128 * size_t(r);
    CWipedBuffer B(blockSize * p);
    // The bulk of the memory: N = 16384 and r = 8 take 16 MiB.
    CWipedBuffer V(blockSize * N);
    // Room for X and Y of 128 * r bytes each and the 64-byte scratch block.
    CWipedBuffer XY(256 * size_t(r) + 64);

    const unsigned char* passBytes = static_cast<const unsigned char*>(pass);
    Pbkdf2HmacSha256(passBytes, passlen, static_cast<const unsigned char*>(salt), saltlen, 1, B.Bytes(),
                     uint32_t(blockSize * p));
    // The p blocks can share V and XY because each scryptROMix call refills both before reading
    // them.
    for (uint32_t i = 0; i < p; i++) scryptROMix(B.Bytes() + i * blockSize, r, N, V.Words(), XY.Words());
    Pbkdf2HmacSha256(passBytes, passlen, B.Bytes(), uint32_t(blockSize * p), 1, static_cast<unsigned char*>(out),
                     dkLen);
}

void ScryptHash(const void* pass, uint32_t passlen, const void* salt, uint32_t saltlen, void* out,
                uint32_t N, uint32_t r, uint32_t p, uint32_t dkLen)
{
    ScryptDerive(pass, passlen, salt, saltlen, out, N, r, p, dkLen);
}
