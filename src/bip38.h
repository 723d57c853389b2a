// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_BIP38_H
#define ZELQUENT_BIP38_H

// BIP-0038 pass-phrase protection of private keys. Records are written in the
// non-EC-multiplied form (mode 0x42) and read in both forms (0x42 and 0x43). Pass
// phrases are taken as raw bytes with their length (no Unicode normalisation); they may
// hold zero bytes. Private keys are uint256 values whose image byte 0 is the most
// significant byte of the secret, as CKey stores it.

#include "allocators.h"
#include "pubkey.h"
#include "uint256.h"

#include <cstddef>
#include <string>
#include <vector>

/** The record of the key for strAddress; the address is not derived from the key here. */
std::string Bip38Encrypt(const std::string& strAddress, const std::string& strPassphrase,
                         const uint256& privKey, bool fCompressed);
std::string Bip38Encrypt(const std::string& strAddress, const LockedString& strPassphrase,
                         const uint256& privKey, bool fCompressed);

/**
 * Decrypts a record. In both modes the key is accepted only when the address hash of its
 * address on the active network (with the record's compression flag) matches the record,
 * which is how a wrong pass phrase shows. On false the outputs are not meaningful.
 */
bool Bip38Decrypt(const std::string& strPassphrase, const std::string& strEncryptedKey, uint256& privKey,
                  bool& fCompressed);
bool Bip38Decrypt(const LockedString& strPassphrase, const std::string& strEncryptedKey, uint256& privKey,
                  bool& fCompressed);
/** The same, checking against addresses with the given public-key-hash version bytes. */
bool Bip38Decrypt(const unsigned char* pchPassphrase, size_t nPassphraseLen, const std::string& strEncryptedKey,
                  uint256& privKey, bool& fCompressed, const std::vector<unsigned char>& vchAddressVersion);

/** First four bytes of the double SHA-256 of the address text, as 8 lower-case hex digits. */
std::string Bip38AddressHash(const std::string& strAddress);

/** scrypt (N 16384, r 8, p 8) of the pass phrase over the owner salt (8 or 16 hex digits) into 32 bytes. */
void Bip38PreFactor(const unsigned char* pchPassphrase, size_t nPassphraseLen, const std::string& strOwnerSalt,
                    uint256& prefactor);
/** Double SHA-256 of the prefactor followed by the 8 owner-entropy bytes (16 hex digits). */
void Bip38PassFactor(const std::string& strOwnerEntropy, const uint256& prefactor, uint256& passfactor);
/** The compressed public point of passfactor; false when it is not a valid secret. */
bool Bip38PassPoint(const uint256& passfactor, CPubKey& passpoint);
/** scrypt (N 1024, r 1, p 1) of the passpoint over address hash and owner entropy into 64 bytes. */
void Bip38SeedBPass(const CPubKey& passpoint, const std::string& strAddressHash,
                    const std::string& strOwnerEntropy, uint512& seedBPass);
/** Double SHA-256 of the first 24 bytes of seedB. */
void Bip38FactorB(const uint256& seedB, uint256& factorB);
/** AES-256 decryption of the first 16 bytes of in under the 32-byte key into the first 16 bytes of out. */
void AesDecryptBlock(const uint256& in, const uint256& key, uint256& out);

#endif // ZELQUENT_BIP38_H
