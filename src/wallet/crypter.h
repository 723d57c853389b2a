#ifndef ZELQUENT_WALLET_CRYPTER_H
#define ZELQUENT_WALLET_CRYPTER_H

// The wallet's secrets are encrypted with AES-256-CBC under one random master key; the
// master key is stored encrypted under a key derived from the pass phrase.

#include "allocators.h"
#include "serialize.h"
#include "uint256.h"

#include <cstdint>
#include <vector>

static constexpr unsigned int WALLET_CRYPTO_KEY_SIZE = 32;
static constexpr unsigned int WALLET_CRYPTO_SALT_SIZE = 8;

/**
 * The master key encrypted under the pass-phrase key, with the derivation's parameters:
 * the value of an "mkey" record. Method 0 (EVP_BytesToKey over SHA-512) is the only one;
 * the field stays for the file format.
 */
class CMasterKey
{
public:
    std::vector<unsigned char> vchCryptedKey;
    std::vector<unsigned char> vchSalt;
    uint32_t nDerivationMethod;
    uint32_t nDeriveIterations;
    std::vector<unsigned char> vchOtherDerivationParameters; // always empty

    CMasterKey() : nDerivationMethod(0), nDeriveIterations(25000) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vchCryptedKey, vchSalt, nDerivationMethod, nDeriveIterations, vchOtherDerivationParameters);
    }
};

/** An AES-256-CBC key and IV, page-locked and wiped when the object goes; one per use. */
class CCrypter
{
public:
    CCrypter();
    ~CCrypter();
    CCrypter(const CCrypter&) = delete;
    CCrypter& operator=(const CCrypter&) = delete;

    /** Derives key and IV from the pass phrase; false for 0 rounds, a salt that is not 8
     *  bytes (buffers untouched) or another method (buffers zeroed). */
    bool SetKeyFromPassphrase(const LockedString& strKeyData, const std::vector<unsigned char>& chSalt,
                              unsigned int nRounds, unsigned int nDerivationMethod);
    /** Both exactly 32 bytes; only the IV's first 16 are used. */
    bool SetKey(const LockedByteVector& chNewKey, const std::vector<unsigned char>& chNewIV);
    bool Encrypt(const LockedByteVector& vchPlaintext, std::vector<unsigned char>& vchCiphertext) const;
    bool Decrypt(const std::vector<unsigned char>& vchCiphertext, LockedByteVector& vchPlaintext) const;

    /** The key bytes, for tests of the derivation. */
    const unsigned char* KeyBytes() const { return chKey; }
    const unsigned char* IVBytes() const { return chIV; }

private:
    unsigned char chKey[WALLET_CRYPTO_KEY_SIZE];
    unsigned char chIV[WALLET_CRYPTO_KEY_SIZE];
    bool fKeySet;
};

/** Encrypts one secret under the master key; the CBC IV is the first 16 bytes of nIV
 *  (the hash of what the secret belongs to). False for a master key that is not 32
 *  bytes, a locked store's empty one among them. */
bool EncryptSecret(const LockedByteVector& vMasterKey, const LockedByteVector& vchPlaintext, const uint256& nIV,
                   std::vector<unsigned char>& vchCiphertext);
bool DecryptSecret(const LockedByteVector& vMasterKey, const std::vector<unsigned char>& vchCiphertext,
                   const uint256& nIV, LockedByteVector& vchPlaintext);

#endif // ZELQUENT_WALLET_CRYPTER_H
