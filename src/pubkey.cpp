// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "pubkey.h"

#include "curvecontext.h"
#include "hash.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <cstring>

#include <cassert>

namespace {
// Created by the first CVerifyContextHandle, destroyed by the last (start-up and shutdown
// hold one); read-only between.
CCurveContext contextVerify(SECP256K1_CONTEXT_VERIFY, false);

// A length byte of a DER integer: the short form, or 0x80 + k followed by k big-endian
// bytes. Zero length bytes are skipped; four or more significant ones are refused.
bool ReadDerIntegerLength(const unsigned char* input, size_t inputlen, size_t& pos, size_t& nLen)
{
    if (pos == inputlen)
        return false;
    size_t nLenByte = input[pos++];
    // Long form. For the bytes 82 00 20, nLenByte becomes 2, the zero byte is skipped, and the
    // remaining byte gives a length of 32. A lone 80 gives length 0.
    if (nLenByte & 0x80) {
        nLenByte -= 0x80;
        if (nLenByte > inputlen - pos)
            return false;
        while (nLenByte > 0 && input[pos] == 0) {
            pos++;
            nLenByte--;
        }
        // With at most three bytes left, the length cannot exceed 0xFFFFFF, so the shifts below
        // cannot overflow.
        if (nLenByte >= 4)
            return false;
        nLen = 0;
        while (nLenByte > 0) {
            nLen = (nLen << 8) + input[pos];
            pos++;
            nLenByte--;
        }
    } else {
        nLen = nLenByte;
    }
    // Since pos never passes inputlen, the subtraction cannot wrap, whereas pos + nLen might on a
    // small size_t. The caller depends on this check when it steps over the integer.
    return nLen <= inputlen - pos;
}

// Copies a big-endian integer right-aligned into 32 bytes; false if it needs more.
bool CopyDerInteger(const unsigned char* p, size_t nLen, unsigned char out[32])
{
    // DER puts a zero byte before an integer whose top bit is set, so a full-size value arrives as
    // 33 bytes and must shrink to 32 before the size test.
    while (nLen > 0 && *p == 0) {
        p++;
        nLen--;
    }
    if (nLen > 32)
        return false;
    // Bytes to the left of the value are not written, so the caller must pass a zeroed buffer. A
    // 31-byte integer lands at out + 1.
    std::memcpy(out + 32 - nLen, p, nLen);
    return true;
}
} // namespace

// Returns 0 when the structure cannot be read and 1 when it can, even if R or S is out of range;
// sig then holds the all-zero signature, which fails verification. Bytes after S are ignored.
int ParseDerSignatureLax(const secp256k1_context* ctx, secp256k1_ecdsa_signature* sig,
                         const unsigned char* input, size_t inputlen)
{
    unsigned char tmpsig[64] = {};
    // Whatever happens below, the caller holds a well-formed signature that verifies nothing.
    secp256k1_ecdsa_signature_parse_compact(ctx, sig, tmpsig);

    size_t pos = 0;
    if (inputlen == 0 || input[pos] != 0x30)
        return 0;
    pos++;
    if (pos == inputlen)
        return 0;

    // Sequence length: only skipped, its value is not trusted.
    size_t nLenByte = input[pos++];
    if (nLenByte & 0x80) {
        nLenByte -= 0x80;
        if (nLenByte > inputlen - pos)
            return 0;
        pos += nLenByte;
    }

    // R
    if (pos == inputlen || input[pos] != 0x02)
        return 0;
    pos++;
    size_t nRLen = 0;
    if (!ReadDerIntegerLength(input, inputlen, pos, nRLen))
        return 0;
    const size_t nRPos = pos;
    pos += nRLen;

    // S
    if (pos == inputlen || input[pos] != 0x02)
        return 0;
    pos++;
    size_t nSLen = 0;
    if (!ReadDerIntegerLength(input, inputlen, pos, nSLen))
        return 0;
    const size_t nSPos = pos;

    // The compact form is R in the first 32 bytes and S in the last 32. If R is too long, S is not
    // copied at all.
    bool fOverflow = !CopyDerInteger(input + nRPos, nRLen, tmpsig) ||
                     !CopyDerInteger(input + nSPos, nSLen, tmpsig + 32);
    // The library refuses an R or S that is not below the group order.
    if (!fOverflow)
        fOverflow = !secp256k1_ecdsa_signature_parse_compact(ctx, sig, tmpsig);
    if (fOverflow) {
        std::memset(tmpsig, 0, sizeof(tmpsig));
        secp256k1_ecdsa_signature_parse_compact(ctx, sig, tmpsig);
    }
    return 1;
}

bool CPubKey::IsFullyValid() const
{
    if (!IsValid())
        return false;
    secp256k1_pubkey pubkey;
    // Parsing decodes the point, so bytes of the right size that are not on the curve fail here.
    return secp256k1_ec_pubkey_parse(contextVerify.Get(), &pubkey, vch, size());
}

bool CPubKey::Verify(const uint256& hash, const std::vector<unsigned char>& vchSig) const
{
    if (!IsValid())
        return false;
    secp256k1_pubkey pubkey;
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ec_pubkey_parse(contextVerify.Get(), &pubkey, vch, size()))
        return false;
    if (!ParseDerSignatureLax(contextVerify.Get(), &sig, vchSig.data(), vchSig.size()))
        return false;
    // The library only accepts low S; the low-S rule itself is policy, enforced via HasLowS.
    secp256k1_ecdsa_signature_normalize(contextVerify.Get(), &sig, &sig);
    return secp256k1_ecdsa_verify(contextVerify.Get(), &sig, hash.begin(), &pubkey);
}

bool CPubKey::HasLowS(const std::vector<unsigned char>& vchSig)
{
    secp256k1_ecdsa_signature sig;
    if (!ParseDerSignatureLax(contextVerify.Get(), &sig, vchSig.data(), vchSig.size()))
        return false;
    // With a null output the library only tests, and returns 1 when S is high. An out-of-range
    // signature was replaced by zeros and so counts as low: true here does not mean that the
    // signature verifies.
    return !secp256k1_ecdsa_signature_normalize(contextVerify.Get(), nullptr, &sig);
}

bool CPubKey::RecoverCompact(const uint256& hash, const std::vector<unsigned char>& vchSig)
{
    if (vchSig.size() != 65)
        return false;
    const int nHeader = vchSig[0];
    // The header byte is 27 plus the recovery id, plus 4 for a compressed key. So 28 gives id 1
    // uncompressed, and 31 gives id 0 compressed. The mask keeps the id within 0 to 3, the range
    // the library accepts.
    const int nRecId = (nHeader - 27) & 3;
    const bool fComp = ((nHeader - 27) & 4) != 0;
    secp256k1_ecdsa_recoverable_signature sig;
    if (!secp256k1_ecdsa_recoverable_signature_parse_compact(contextVerify.Get(), &sig,
                                                             &vchSig[1], nRecId))
        return false;
    secp256k1_pubkey pubkey;
    if (!secp256k1_ecdsa_recover(contextVerify.Get(), &pubkey, &sig, hash.begin()))
        return false;
    unsigned char pub[PUBLIC_KEY_SIZE];
    // On input this is the room in the buffer, on return the length written: 33 or 65. The key
    // object changes only after every step has succeeded.
    size_t publen = PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(contextVerify.Get(), pub, &publen, &pubkey,
                                  fComp ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    Set(pub, pub + publen);
    return true;
}

bool CPubKey::MakeUncompressed()
{
    if (!IsValid())
        return false;
    secp256k1_pubkey pubkey;
    if (!secp256k1_ec_pubkey_parse(contextVerify.Get(), &pubkey, vch, size()))
        return false;
    unsigned char pub[PUBLIC_KEY_SIZE];
    size_t publen = PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(contextVerify.Get(), pub, &publen, &pubkey,
                                  SECP256K1_EC_UNCOMPRESSED);
    Set(pub, pub + publen);
    return true;
}

bool CPubKey::DeriveChild(CPubKey& pubkeyChild, unsigned char ccChild[32], unsigned int nChild,
                          const unsigned char cc[32]) const
{
    assert(IsValid());
    // Indexes from 2^31 up are hardened in BIP32 and need the private key, so they cannot be
    // derived here.
    assert((nChild >> 31) == 0);
    assert(size() == COMPRESSED_PUBLIC_KEY_SIZE);
    unsigned char out[64];
    // The first half of the output is the tweak for the key, the second half the child's chain
    // code.
    Bip32ChildHash(cc, nChild, vch[0], vch + 1, out);
    std::memcpy(ccChild, out + 32, 32);
    secp256k1_pubkey pubkey;
    if (!secp256k1_ec_pubkey_parse(contextVerify.Get(), &pubkey, vch, size()))
        return false;
    // Fails if the tweak is not below the group order or the sum is the point at infinity. By then
    // ccChild has been written but pubkeyChild has not, so the caller must discard both.
    if (!secp256k1_ec_pubkey_tweak_add(contextVerify.Get(), &pubkey, out))
        return false;
    unsigned char pub[COMPRESSED_PUBLIC_KEY_SIZE];
    size_t publen = COMPRESSED_PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(contextVerify.Get(), pub, &publen, &pubkey,
                                  SECP256K1_EC_COMPRESSED);
    pubkeyChild.Set(pub, pub + publen);
    return true;
}

void CExtendedKeyHeader::EncodeHeader(unsigned char code[HEADER_SIZE]) const
{
    code[0] = nDepth;
    std::memcpy(code + 1, vchFingerprint, 4);
    // The child number is stored big endian at offsets 5 to 8: 0x01020304 becomes 01 02 03 04. The
    // chain code follows and ends the header at 41 bytes.
    code[5] = (nChild >> 24) & 0xFF;
    code[6] = (nChild >> 16) & 0xFF;
    code[7] = (nChild >> 8) & 0xFF;
    code[8] = (nChild >> 0) & 0xFF;
    std::memcpy(code + 9, vchChainCode, 32);
}

void CExtendedKeyHeader::DecodeHeader(const unsigned char code[HEADER_SIZE])
{
    nDepth = code[0];
    std::memcpy(vchFingerprint, code + 1, 4);
    // Without the casts each byte would be promoted to signed int, and shifting 0x80 or more by 24
    // would overflow it.
    nChild = (static_cast<unsigned int>(code[5]) << 24) | (static_cast<unsigned int>(code[6]) << 16) |
             (static_cast<unsigned int>(code[7]) << 8) | static_cast<unsigned int>(code[8]);
    std::memcpy(vchChainCode, code + 9, 32);
}

void CExtendedPubKey::Encode(unsigned char code[ENCODED_SIZE]) const
{
    EncodeHeader(code);
    // The slot for the key has a fixed size, so an uncompressed or empty key must not get this
    // far.
    assert(pubkey.size() == CPubKey::COMPRESSED_PUBLIC_KEY_SIZE);
    std::memcpy(code + HEADER_SIZE, pubkey.begin(), CPubKey::COMPRESSED_PUBLIC_KEY_SIZE);
}

void CExtendedPubKey::Decode(const unsigned char code[ENCODED_SIZE])
{
    DecodeHeader(code);
    // Decode reports nothing about the key; IsFullyValid tells whether it is a point on the curve.
    pubkey.Set(code + HEADER_SIZE, code + ENCODED_SIZE);
}

bool CExtendedPubKey::DeriveChild(CExtendedPubKey& out, unsigned int nChildIn) const
{
    // The header fields are filled in before the derivation, so out must be discarded when the
    // result is false.
    out.nDepth = nDepth + 1;
    const CKeyID id = pubkey.GetID();
    // The fingerprint is the first four bytes of the parent's key id, not the child's.
    std::memcpy(out.vchFingerprint, id.begin(), 4);
    out.nChild = nChildIn;
    return pubkey.DeriveChild(out.pubkey, out.vchChainCode, nChildIn, vchChainCode);
}

CVerifyContextHandle::CVerifyContextHandle()
{
    // A handle must be alive whenever a method here uses contextVerify.
    contextVerify.Acquire();
}

CVerifyContextHandle::~CVerifyContextHandle()
{
    contextVerify.Release();
}
