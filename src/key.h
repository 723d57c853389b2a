// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_KEY_H
#define ZELQUENT_KEY_H

#include "allocators.h"
#include "pubkey.h"
#include "uint256.h"

#include <secp256k1.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/** A DER-encoded private key, kept in locked memory that is wiped on release. */
typedef LockedByteVector CPrivKey;

/**
 * Reads the secret out of a DER (SEC 1 ECPrivateKey) private key; everything after
 * the secret is ignored. Returns 1 on success, else 0 with out32 zeroed.
 */
int ImportDerPrivateKey(const secp256k1_context* ctx, unsigned char* out32, const unsigned char* privkey,
                        size_t privkeylen);

/** A secp256k1 private key; the secret lives in locked, wiped memory. */
class CKey
{
public:
    /** Room the DER writer starts from. */
    static constexpr unsigned int PRIVATE_KEY_SIZE = 279;
    /** Length of every DER private key this class writes. */
    static constexpr unsigned int COMPRESSED_PRIVATE_KEY_SIZE = 214;

private:
    bool fValid;
    bool fCompressed;
    // Always exactly 32 bytes; allocated once so the secret never moves.
    LockedByteVector keydata;

    CPrivKey DerWithPublicKey(const secp256k1_pubkey& pubkey) const;

public:
    CKey() : fValid(false), fCompressed(false), keydata(32) {}

    // Copies only: a moved-from key would be left without its 32-byte buffer.
    CKey(const CKey& other) : fValid(other.fValid), fCompressed(other.fCompressed), keydata(other.keydata) {}
    CKey& operator=(const CKey& other)
    {
        fValid = other.fValid;
        fCompressed = other.fCompressed;
        keydata = other.keydata;
        return *this;
    }

    friend bool operator==(const CKey& a, const CKey& b)
    {
        return a.fCompressed == b.fCompressed && a.size() == b.size() &&
               std::memcmp(a.keydata.data(), b.keydata.data(), a.size()) == 0;
    }

    /** Sets the secret from a 32-byte range; anything else (or an invalid secret) invalidates. */
    template <typename T>
    void Set(const T pbegin, const T pend, bool fCompressedIn)
    {
        if (static_cast<size_t>(pend - pbegin) != keydata.size() || !Check(&pbegin[0])) {
            fValid = false;
        } else {
            std::copy(pbegin, pend, keydata.begin());
            fValid = true;
            fCompressed = fCompressedIn;
        }
    }

    unsigned int size() const { return fValid ? keydata.size() : 0; }
    const unsigned char* begin() const { return keydata.data(); }
    const unsigned char* end() const { return keydata.data() + size(); }

    bool IsValid() const { return fValid; }
    bool IsCompressed() const { return fCompressed; }

    /** True for a non-zero 32-byte secret below the group order. */
    static bool Check(const unsigned char* vch);

    void MakeNewKey(bool fCompressedIn);

    /** Loads the secret of a DER private key; on failure the key is invalid. */
    bool SetPrivKey(const CPrivKey& vchPrivKey, bool fCompressedIn);
    /** The 214-byte DER form (always with the compressed public key). */
    CPrivKey GetPrivKey() const;
    /** The same with this key's own public key, known to the caller: the public key is
     *  not derived again (a key store adding a new key has just derived and verified it). */
    CPrivKey GetPrivKey(const CPubKey& vchPubKey) const;
    /** The secret as a plain value, outside locked memory. */
    uint256 GetPrivKeyAs256() const;

    CPubKey GetPubKey() const;

    /** Deterministic (RFC 6979) DER signature; test_case picks another nonce. */
    bool Sign(const uint256& hash, std::vector<unsigned char>& vchSig, uint32_t test_case = 0) const;
    /** 65-byte recoverable signature: header byte, then r and s. */
    bool SignCompact(const uint256& hash, std::vector<unsigned char>& vchSig) const;

    /** True when pubkey belongs to this key, in the same compression. */
    bool VerifyPubKey(const CPubKey& pubkey) const;

    /** Loads a stored key: the DER secret plus the public key stored beside it. */
    bool LoadWithPubKey(const CPrivKey& privkey, const CPubKey& vchPubKey, bool fSkipCheck);

    /** BIP32 private child derivation (hardened when bit 31 of nChild is set). */
    bool DeriveChild(CKey& keyChild, unsigned char ccChild[32], unsigned int nChild,
                     const unsigned char cc[32]) const;
};

/** BIP32 extended private key. */
struct CExtendedKey : CExtendedKeyHeader {
    CKey key;

    friend bool operator==(const CExtendedKey& a, const CExtendedKey& b)
    {
        return static_cast<const CExtendedKeyHeader&>(a) == b && a.key == b.key;
    }

    void SetMasterFromSeed(const unsigned char* seed, unsigned int nSeedLen);
    CExtendedPubKey GetExtendedPubKey() const;
    void Encode(unsigned char code[ENCODED_SIZE]) const;
    void Decode(const unsigned char code[ENCODED_SIZE]);
    bool DeriveChild(CExtendedKey& out, unsigned int nChild) const;
};

/**
 * Creates and blinds the process-wide signing context (a CCurveContext, curvecontext.h);
 * called once by start-up, before any thread signs. Asserts when called twice.
 */
void EllipticCurveStart();
/** Destroys the signing context; shutdown calls it after the last signer stopped. */
void EllipticCurveStop();
/** Start-up self-test: a fresh key must sign and verify against its own public key. */
bool EllipticCurveSanityCheck();

#endif // ZELQUENT_KEY_H
