// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "key.h"

#include "crypto/hmac_sha512.h"
#include "curvecontext.h"
#include "hash.h"
#include "random.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <cstring>

#include <cassert>

namespace {
// Created and blinded by EllipticCurveStart, destroyed by EllipticCurveStop (both on the
// main thread at start-up and shutdown); read-only between, so signing may run on many
// threads at once with it.
CCurveContext contextSign(SECP256K1_CONTEXT_SIGN, true);

// Fixed parts of the 214-byte SEC 1 ECPrivateKey we write: explicit secp256k1 domain
// parameters and the compressed public key.
const unsigned char DER_PRIVKEY_BEGIN[8] = {
    0x30, 0x81, 0xD3, 0x02, 0x01, 0x01, 0x04, 0x20,
};
const unsigned char DER_PRIVKEY_MIDDLE[141] = {
    0xA0, 0x81, 0x85, 0x30, 0x81, 0x82, 0x02, 0x01, 0x01, 0x30, 0x2C, 0x06, 0x07, 0x2A, 0x86, 0x48,
    0xCE, 0x3D, 0x01, 0x01, 0x02, 0x21, 0x00,
    // p
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFC, 0x2F,
    // curve a = 0, b = 7
    0x30, 0x06, 0x04, 0x01, 0x00, 0x04, 0x01, 0x07,
    // G, compressed
    0x04, 0x21, 0x02, 0x79, 0xBE, 0x66, 0x7E, 0xF9, 0xDC, 0xBB, 0xAC, 0x55, 0xA0, 0x62, 0x95, 0xCE,
    0x87, 0x0B, 0x07, 0x02, 0x9B, 0xFC, 0xDB, 0x2D, 0xCE, 0x28, 0xD9, 0x59, 0xF2, 0x81, 0x5B, 0x16,
    0xF8, 0x17, 0x98,
    // n
    0x02, 0x21, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFE, 0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0,
    0x36, 0x41, 0x41,
    // cofactor 1, then the public key's tag and bit-string header
    0x02, 0x01, 0x01, 0xA1, 0x24, 0x03, 0x22, 0x00,
};

// The HMAC-SHA512 key BIP32 fixes for the master key (12 ASCII bytes).
const unsigned char BIP32_MASTER_HMAC_KEY[12] = {
    0x42, 0x69, 0x74, 0x63, 0x6F, 0x69, 0x6E, 0x20, 0x73, 0x65, 0x65, 0x64,
};

// Signed by VerifyPubKey without the terminating NUL, hence the "- 1" wherever its sizeof is used
// there.
const char KEY_VERIFICATION_TEXT[] = "Velmora key verification\n";

// Writes the 214-byte DER form of seckey, whose public key is pubkey; the caller provides
// at least 279 bytes.
void ExportDerPrivateKey(const secp256k1_context* ctx, unsigned char* privkey, size_t* privkeylen,
                         const unsigned char* seckey, const secp256k1_pubkey& pubkey)
{
    unsigned char* ptr = privkey;
    std::memcpy(ptr, DER_PRIVKEY_BEGIN, sizeof(DER_PRIVKEY_BEGIN));
    ptr += sizeof(DER_PRIVKEY_BEGIN);
    std::memcpy(ptr, seckey, 32);
    ptr += 32;
    std::memcpy(ptr, DER_PRIVKEY_MIDDLE, sizeof(DER_PRIVKEY_MIDDLE));
    ptr += sizeof(DER_PRIVKEY_MIDDLE);
    // In: the room offered to the serializer; out: the bytes it wrote.
    size_t pubkeylen = CPubKey::COMPRESSED_PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(ctx, ptr, &pubkeylen, &pubkey, SECP256K1_EC_COMPRESSED);
    ptr += pubkeylen;
    *privkeylen = ptr - privkey;
    // 8 + 32 + 141 + 33 = 214 bytes.
    assert(*privkeylen == CKey::COMPRESSED_PRIVATE_KEY_SIZE);
}
} // namespace

// Reads a DER private key only as far as the secret: curve parameters and public key after it are
// not looked at, so the caller must learn the compression flag elsewhere. Returns 1 with the
// secret in out32, or 0 with out32 all zero.
int ImportDerPrivateKey(const secp256k1_context* ctx, unsigned char* out32, const unsigned char* privkey,
                        size_t privkeylen)
{
    std::memset(out32, 0, 32);
    const unsigned char* const end = privkey + privkeylen;
    if (privkeylen == 0 || privkey[0] != 0x30 || privkeylen == 1)
        return 0;
    privkey++;
    // Sequence length: long form with one or two length bytes only.
    if ((*privkey & 0x80) == 0)
        return 0;
    const size_t nLenBytes = *privkey & 0x7F;
    privkey++;
    if (nLenBytes < 1 || nLenBytes > 2)
        return 0;
    if (static_cast<size_t>(end - privkey) < nLenBytes)
        return 0;
    // Big endian. The header written above, 0x81 0xD3, has one length byte and gives 211, which
    // with the three bytes before it makes 214; 0x82 0x01 0x13 would give 275.
    size_t nSeqLen = privkey[nLenBytes - 1] | (nLenBytes > 1 ? static_cast<size_t>(privkey[0]) << 8 : 0);
    privkey += nLenBytes;
    // At least three bytes must remain for the INTEGER test below, and the announced length must
    // fit in the input. Bytes past that length are tolerated.
    if (static_cast<size_t>(end - privkey) <= 2 || static_cast<size_t>(end - privkey) < nSeqLen)
        return 0;
    // INTEGER version 1
    if (privkey[0] != 0x02 || privkey[1] != 0x01 || privkey[2] != 0x01)
        return 0;
    privkey += 3;
    // OCTET STRING with the secret, at most 32 bytes
    if (end - privkey < 2 || privkey[0] != 0x04)
        return 0;
    // Only a short-form length gets through: a long-form byte is 0x80 or more and fails the limit
    // of 32.
    const size_t nSecretLen = privkey[1];
    privkey += 2;
    if (nSecretLen > 32 || static_cast<size_t>(end - privkey) < nSecretLen)
        return 0;
    // Right-aligned, so a secret stored without its leading zeros keeps its value: 31 bytes go to
    // out32[1] to out32[31], and out32[0] stays zero from the memset.
    std::memcpy(out32 + (32 - nSecretLen), privkey, nSecretLen);
    // Refuses zero and values not below the group order n, which are no private keys.
    if (!secp256k1_ec_seckey_verify(ctx, out32)) {
        std::memset(out32, 0, 32);
        return 0;
    }
    return 1;
}

bool CKey::Check(const unsigned char* vch)
{
    return secp256k1_ec_seckey_verify(contextSign.Get(), vch);
}

void CKey::MakeNewKey(bool fCompressedIn)
{
    // Draws again until the number lies in 1 to n - 1. Reducing an oversized draw modulo n instead
    // would favour small values.
    do {
        GetRandBytes(keydata.data(), keydata.size());
    } while (!Check(keydata.data()));
    fValid = true;
    fCompressed = fCompressedIn;
}

// The compression flag has to come from the caller, because the import ignores the public key
// inside the DER. On failure the old flag stays, but the key is invalid.
bool CKey::SetPrivKey(const CPrivKey& vchPrivKey, bool fCompressedIn)
{
    if (!ImportDerPrivateKey(contextSign.Get(), keydata.data(), vchPrivKey.data(), vchPrivKey.size())) {
        // The secret is zero now; a key left valid would trip the signing assertion later.
        fValid = false;
        return false;
    }
    fCompressed = fCompressedIn;
    fValid = true;
    return true;
}

CPrivKey CKey::GetPrivKey() const
{
    assert(fValid);
    secp256k1_pubkey pubkey;
    const int ret = secp256k1_ec_pubkey_create(contextSign.Get(), &pubkey, keydata.data());
    assert(ret);
    return DerWithPublicKey(pubkey);
}

// Spares the point multiplication that the overload above needs. vchPubKey must belong to this
// key: it is written into the DER without being compared with the secret. One that does not parse
// is replaced by the computed key.
CPrivKey CKey::GetPrivKey(const CPubKey& vchPubKey) const
{
    assert(fValid);
    secp256k1_pubkey pubkey;
    if (!secp256k1_ec_pubkey_parse(contextSign.Get(), &pubkey, vchPubKey.data(), vchPubKey.size()))
        return GetPrivKey();
    return DerWithPublicKey(pubkey);
}

// The public key is written compressed whatever fCompressed says, so the DER does not record that
// flag; LoadWithPubKey takes it from the separately stored public key.
CPrivKey CKey::DerWithPublicKey(const secp256k1_pubkey& pubkey) const
{
    CPrivKey privkey;
    privkey.resize(PRIVATE_KEY_SIZE);
    size_t privkeylen = 0;
    ExportDerPrivateKey(contextSign.Get(), privkey.data(), &privkeylen, keydata.data(), pubkey);
    // The buffer was sized for the longest form; cut it to what was written.
    privkey.resize(privkeylen);
    return privkey;
}

uint256 CKey::GetPrivKeyAs256() const
{
    uint256 result;
    std::memcpy(result.begin(), keydata.data(), 32);
    return result;
}

CPubKey CKey::GetPubKey() const
{
    assert(fValid);
    secp256k1_pubkey pubkey;
    const int ret = secp256k1_ec_pubkey_create(contextSign.Get(), &pubkey, keydata.data());
    assert(ret);
    unsigned char pub[CPubKey::PUBLIC_KEY_SIZE];
    // Goes in as the buffer size and comes back as the length written: 33 bytes compressed, 65
    // uncompressed.
    size_t clen = CPubKey::PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(contextSign.Get(), pub, &clen, &pubkey,
                                  fCompressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    CPubKey result(pub, pub + clen);
    assert(result.size() == clen);
    assert(result.IsValid());
    return result;
}

// Writes a DER signature with an RFC 6979 nonce, so the same key and hash give the same bytes each
// time. A non-zero test_case is mixed into the nonce and yields a different, equally valid
// signature. An invalid key returns false and leaves vchSig untouched.
bool CKey::Sign(const uint256& hash, std::vector<unsigned char>& vchSig, uint32_t test_case) const
{
    if (!fValid)
        return false;
    // Room for the longest DER form: 2 header bytes plus two integers of 2 + 33 bytes each. The
    // real length, often shorter, is set after serializing.
    vchSig.resize(72);
    size_t nSigLen = 72;
    unsigned char extra_entropy[32] = {};
    // Little endian: test_case 0x0102 gives the bytes 02 01, then zeros.
    extra_entropy[0] = test_case & 0xFF;
    extra_entropy[1] = (test_case >> 8) & 0xFF;
    extra_entropy[2] = (test_case >> 16) & 0xFF;
    extra_entropy[3] = (test_case >> 24) & 0xFF;
    secp256k1_ecdsa_signature sig;
    const int ret = secp256k1_ecdsa_sign(contextSign.Get(), &sig, hash.begin(), keydata.data(),
                                         secp256k1_nonce_function_rfc6979, test_case ? extra_entropy : nullptr);
    assert(ret);
    secp256k1_ecdsa_signature_serialize_der(contextSign.Get(), vchSig.data(), &nSigLen, &sig);
    vchSig.resize(nSigLen);
    return true;
}

// Makes a 65-byte signature from which the public key itself can be recovered: one header byte,
// then 32 bytes each of r and s.
bool CKey::SignCompact(const uint256& hash, std::vector<unsigned char>& vchSig) const
{
    if (!fValid)
        return false;
    vchSig.resize(65);
    int rec = -1;
    secp256k1_ecdsa_recoverable_signature sig;
    const int ret = secp256k1_ecdsa_sign_recoverable(contextSign.Get(), &sig, hash.begin(), keydata.data(),
                                                     secp256k1_nonce_function_rfc6979, nullptr);
    assert(ret);
    secp256k1_ecdsa_recoverable_signature_serialize_compact(contextSign.Get(), &vchSig[1], &rec, &sig);
    assert(rec != -1);
    // The header tells the verifier which candidate point to recover and how to serialize it. With
    // rec 1 it is 32 for a compressed key and 28 for an uncompressed one.
    vchSig[0] = 27 + rec + (fCompressed ? 4 : 0);
    return true;
}

// Tests that pubkey belongs to this secret by signing a fresh hash and verifying it with pubkey.
// The key must already be marked valid, or Sign refuses.
bool CKey::VerifyPubKey(const CPubKey& pubkey) const
{
    // The signature would verify with either form of the same point, so a differing form has to be
    // caught here.
    if (pubkey.IsCompressed() != fCompressed)
        return false;
    const size_t nTextLen = sizeof(KEY_VERIFICATION_TEXT) - 1;
    unsigned char buf[sizeof(KEY_VERIFICATION_TEXT) - 1 + 8];
    std::memcpy(buf, KEY_VERIFICATION_TEXT, nTextLen);
    // Random bytes make each call sign a different hash.
    GetRandBytes(buf + nTextLen, 8);
    const uint256 hash = Hash(buf, buf + sizeof(buf));
    std::vector<unsigned char> vchSig;
    Sign(hash, vchSig);
    return pubkey.Verify(hash, vchSig);
}

// With fSkipCheck the caller vouches that the two keys belong together; only the DER and the range
// of the secret are checked then.
bool CKey::LoadWithPubKey(const CPrivKey& privkey, const CPubKey& vchPubKey, bool fSkipCheck)
{
    if (!ImportDerPrivateKey(contextSign.Get(), keydata.data(), privkey.data(), privkey.size())) {
        fValid = false;
        return false;
    }
    fCompressed = vchPubKey.IsCompressed();
    // Set before the check, since VerifyPubKey signs with this key; taken back below if the pair
    // does not match.
    fValid = true;
    if (fSkipCheck)
        return true;
    if (!VerifyPubKey(vchPubKey)) {
        // A secret that does not match its stored public key is not a loaded key.
        fValid = false;
        return false;
    }
    return true;
}

// BIP32 private derivation: the HMAC's left half is added to the parent secret modulo n, and its
// right half becomes the child's chain code. keyChild must be another object than this key, as
// memcpy needs separate regions.
bool CKey::DeriveChild(CKey& keyChild, unsigned char ccChild[32], unsigned int nChild,
                       const unsigned char cc[32]) const
{
    assert(IsValid());
    assert(IsCompressed());
    LockedByteVector vout(64);
    // Bit 31 selects hardened derivation. Up to 0x7FFFFFFF the parent's public key is hashed, so
    // the matching public child can be derived without the secret; from 0x80000000 on the secret
    // is hashed, behind a zero byte that makes it 33 bytes too.
    if ((nChild >> 31) == 0) {
        const CPubKey pubkey = GetPubKey();
        assert(pubkey.size() == CPubKey::COMPRESSED_PUBLIC_KEY_SIZE);
        Bip32ChildHash(cc, nChild, pubkey[0], pubkey.begin() + 1, vout.data());
    } else {
        assert(size() == 32);
        Bip32ChildHash(cc, nChild, 0, keydata.data(), vout.data());
    }
    std::memcpy(ccChild, vout.data() + 32, 32);
    std::memcpy(keyChild.keydata.data(), keydata.data(), 32);
    // Fails when the left half is not below n or the sum is zero, both extremely rare. The child
    // is then marked invalid though ccChild is already written, so callers must heed the result;
    // BIP32 moves on to the next index.
    const bool ret = secp256k1_ec_seckey_tweak_add(contextSign.Get(), keyChild.keydata.data(), vout.data());
    keyChild.fCompressed = true;
    keyChild.fValid = ret;
    return ret;
}

void CExtendedKey::SetMasterFromSeed(const unsigned char* seed, unsigned int nSeedLen)
{
    LockedByteVector vout(64);
    CHMAC_SHA512(BIP32_MASTER_HMAC_KEY, sizeof(BIP32_MASTER_HMAC_KEY)).Write(seed, nSeedLen).Finalize(vout.data());
    // The left half is the master secret, the right half the chain code.
    key.Set(vout.data(), vout.data() + 32, true);
    std::memcpy(vchChainCode, vout.data() + 32, 32);
    // Depth, index and parent fingerprint are zero because a master key has no parent.
    nDepth = 0;
    nChild = 0;
    std::memset(vchFingerprint, 0, sizeof(vchFingerprint));
}

CExtendedPubKey CExtendedKey::GetExtendedPubKey() const
{
    CExtendedPubKey ret;
    // Copies just the base-class part, the header both kinds of extended key share; the secret
    // stays behind.
    static_cast<CExtendedKeyHeader&>(ret) = *this;
    ret.pubkey = key.GetPubKey();
    return ret;
}

void CExtendedKey::Encode(unsigned char code[ENCODED_SIZE]) const
{
    EncodeHeader(code);
    // The zero byte pads the secret to 33 bytes, the size of a compressed public key, so both
    // kinds of extended key encode to the same length.
    code[HEADER_SIZE] = 0;
    assert(key.size() == 32);
    std::memcpy(code + HEADER_SIZE + 1, key.begin(), 32);
}

void CExtendedKey::Decode(const unsigned char code[ENCODED_SIZE])
{
    DecodeHeader(code);
    // Starts past the padding byte that Encode writes. Extended keys are always compressed.
    key.Set(code + HEADER_SIZE + 1, code + ENCODED_SIZE, true);
}

// The header of out is filled before the derivation is tried, so out is usable only when this
// returns true.
bool CExtendedKey::DeriveChild(CExtendedKey& out, unsigned int nChildIn) const
{
    out.nDepth = nDepth + 1;
    const CKeyID id = key.GetPubKey().GetID();
    // The fingerprint is the first four bytes of the parent's key ID, not the child's.
    std::memcpy(out.vchFingerprint, id.begin(), 4);
    out.nChild = nChildIn;
    return key.DeriveChild(out.key, out.vchChainCode, nChildIn, vchChainCode);
}

// Must run before anything here signs or computes a public key, as those calls use contextSign.
void EllipticCurveStart()
{
    const int nUsersBefore = contextSign.Acquire();
    assert(nUsersBefore == 0 && "EllipticCurveStart called twice");
}

void EllipticCurveStop()
{
    contextSign.Release();
}

// Makes a random key and checks it against its own public key, a full round of signing and
// verifying. Call it after EllipticCurveStart.
bool EllipticCurveSanityCheck()
{
    CKey key;
    key.MakeNewKey(true);
    const CPubKey pubkey = key.GetPubKey();
    return key.VerifyPubKey(pubkey);
}
