// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_PUBKEY_H
#define ZELQUENT_PUBKEY_H

#include "hash.h"
#include "serialize.h"
#include "uint256.h"

#include <secp256k1.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

/** The 160-bit id of a public key: RIPEMD-160 of SHA-256 of its bytes. */
class CKeyID : public uint160
{
public:
    CKeyID() : uint160() {}
    CKeyID(const uint160& in) : uint160(in) {}
};

/**
 * Reads a DER-encoded ECDSA signature loosely: the sequence length, bytes after S,
 * sign bits and non-minimal length encodings are all tolerated, because signatures of
 * that shape are already in the chain. Returns 0 only for structural faults; a value
 * that does not fit (too long, or not below the group order) yields the zero
 * signature, which verifies nothing.
 */
int ParseDerSignatureLax(const secp256k1_context* ctx, secp256k1_ecdsa_signature* sig,
                         const unsigned char* input, size_t inputlen);

/** A secp256k1 public key in compressed (33), uncompressed or hybrid (65) form. */
class CPubKey
{
public:
    static constexpr unsigned int PUBLIC_KEY_SIZE = 65;
    static constexpr unsigned int COMPRESSED_PUBLIC_KEY_SIZE = 33;

private:
    // Only the first size() bytes are meaningful; the header byte decides that size.
    unsigned char vch[PUBLIC_KEY_SIZE];

    static unsigned int GetLen(unsigned char chHeader)
    {
        if (chHeader == 2 || chHeader == 3)
            return COMPRESSED_PUBLIC_KEY_SIZE;
        if (chHeader == 4 || chHeader == 6 || chHeader == 7)
            return PUBLIC_KEY_SIZE;
        return 0;
    }

public:
    CPubKey() { Invalidate(); }

    template <typename T>
    CPubKey(const T pbegin, const T pend)
    {
        Set(pbegin, pend);
    }

    explicit CPubKey(const std::vector<unsigned char>& vchIn) { Set(vchIn.begin(), vchIn.end()); }

    /** Copies the range when its length matches the length its first byte implies. */
    template <typename T>
    void Set(const T pbegin, const T pend)
    {
        const size_t nLen = pend == pbegin ? 0 : GetLen(static_cast<unsigned char>(*pbegin));
        if (nLen != 0 && static_cast<size_t>(pend - pbegin) == nLen) {
            std::copy(pbegin, pend, vch);
        } else {
            Invalidate();
        }
    }

    void Invalidate() { vch[0] = 0xFF; }

    unsigned int size() const { return GetLen(vch[0]); }
    const unsigned char* data() const { return vch; }
    const unsigned char* begin() const { return vch; }
    const unsigned char* end() const { return vch + size(); }
    const unsigned char& operator[](unsigned int pos) const { return vch[pos]; }

    friend bool operator==(const CPubKey& a, const CPubKey& b)
    {
        return a.vch[0] == b.vch[0] && std::memcmp(a.vch, b.vch, a.size()) == 0;
    }
    friend bool operator!=(const CPubKey& a, const CPubKey& b) { return !(a == b); }
    friend bool operator<(const CPubKey& a, const CPubKey& b)
    {
        return a.vch[0] < b.vch[0] || (a.vch[0] == b.vch[0] && std::memcmp(a.vch, b.vch, a.size()) < 0);
    }

    // Stream form: compact size of the length, then the key bytes. A bad length makes
    // the key invalid rather than failing the read, so the stream stays in step.
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const unsigned int nLen = size();
        ::WriteCompactSize(s, nLen);
        s.write(reinterpret_cast<const char*>(vch), nLen);
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        // ReadCompactSize refuses anything above MAX_SIZE, so this fits.
        const unsigned int nLen = static_cast<unsigned int>(::ReadCompactSize(s));
        if (nLen <= PUBLIC_KEY_SIZE) {
            s.read(reinterpret_cast<char*>(vch), nLen);
            if (nLen != size())
                Invalidate();
        } else {
            char chDropped;
            for (unsigned int i = 0; i < nLen; ++i)
                s.read(&chDropped, 1);
            Invalidate();
        }
    }

    CKeyID GetID() const { return CKeyID(Hash160(vch, vch + size())); }
    uint256 GetHash() const { return Hash(vch, vch + size()); }

    /** Valid header only; says nothing about the point being on the curve. */
    bool IsValid() const { return size() > 0; }
    /** Valid header and the library accepts the bytes as a point. */
    bool IsFullyValid() const;
    bool IsCompressed() const { return size() == COMPRESSED_PUBLIC_KEY_SIZE; }

    /** Checks a DER signature (without hash-type byte); high-S signatures are accepted. */
    bool Verify(const uint256& hash, const std::vector<unsigned char>& vchSig) const;

    /** True when the DER signature is readable and its S is already in the lower half. */
    static bool HasLowS(const std::vector<unsigned char>& vchSig);

    /** Sets this key from a 65-byte compact signature of hash. */
    bool RecoverCompact(const uint256& hash, const std::vector<unsigned char>& vchSig);

    /** Rewrites the key in its 65-byte uncompressed form. */
    bool MakeUncompressed();

    /** BIP32 non-hardened child of a compressed key. */
    bool DeriveChild(CPubKey& pubkeyChild, unsigned char ccChild[32], unsigned int nChild,
                     const unsigned char cc[32]) const;
};

/** What both BIP32 extended-key forms carry besides the key: the first 41 bytes of the 74. */
struct CExtendedKeyHeader {
    static constexpr unsigned int ENCODED_SIZE = 74;
    static constexpr unsigned int HEADER_SIZE = 41;

    unsigned char nDepth = 0;
    unsigned char vchFingerprint[4] = {};
    unsigned int nChild = 0;
    unsigned char vchChainCode[32] = {};

    friend bool operator==(const CExtendedKeyHeader& a, const CExtendedKeyHeader& b)
    {
        return a.nDepth == b.nDepth && std::memcmp(a.vchFingerprint, b.vchFingerprint, 4) == 0 &&
               a.nChild == b.nChild && std::memcmp(a.vchChainCode, b.vchChainCode, 32) == 0;
    }

    /** Depth, parent fingerprint, child number (big-endian) and chain code. */
    void EncodeHeader(unsigned char code[HEADER_SIZE]) const;
    void DecodeHeader(const unsigned char code[HEADER_SIZE]);
};

/** BIP32 extended public key. */
struct CExtendedPubKey : CExtendedKeyHeader {
    CPubKey pubkey;

    friend bool operator==(const CExtendedPubKey& a, const CExtendedPubKey& b)
    {
        return static_cast<const CExtendedKeyHeader&>(a) == b && a.pubkey == b.pubkey;
    }

    void Encode(unsigned char code[ENCODED_SIZE]) const;
    void Decode(const unsigned char code[ENCODED_SIZE]);
    bool DeriveChild(CExtendedPubKey& out, unsigned int nChild) const;
};

/**
 * Keeps the process-wide verification context alive: the first handle creates it, the
 * last one destroys it (a CCurveContext, curvecontext.h). Start-up holds one from before
 * the first verification until after the last thread that verifies has stopped.
 */
class CVerifyContextHandle
{
public:
    CVerifyContextHandle();
    ~CVerifyContextHandle();
    CVerifyContextHandle(const CVerifyContextHandle&) = delete;
    CVerifyContextHandle& operator=(const CVerifyContextHandle&) = delete;
};

#endif // ZELQUENT_PUBKEY_H
