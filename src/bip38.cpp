// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

// The single-block AES and SHA-256 calls are OpenSSL's low-level interface, which
// OpenSSL 3 marks deprecated; they are still part of its API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "bip38.h"

#include "base58.h"
#include "chainparams.h"
#include "crypto/scrypt.h"
#include "key.h"
#include "random.h"
#include "utilstrencodings.h"

#include <openssl/aes.h>
#include <openssl/sha.h>
#include <secp256k1.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Prefix, mode and flag bytes (3), address hash (4), 32 bytes of encrypted data and checksum (4)
// make 43.
constexpr size_t RECORD_SIZE = 43;
constexpr unsigned char RECORD_PREFIX = 0x01;
constexpr unsigned char MODE_NON_EC = 0x42;
constexpr unsigned char MODE_EC = 0x43;
// Bits of the third record byte. EncryptWith writes 0xE0 or 0xC0 there, which differ in just the
// compressed bit.
constexpr unsigned char FLAG_COMPRESSED = 0x20;
constexpr unsigned char FLAG_LOT_SEQUENCE = 0x04;

// These costs are part of the record format: with other values the same pass phrase derives other
// keys and existing records no longer decrypt. scrypt needs about 128 * N * r bytes, so 16 MiB
// here and 128 KiB for the second set.
constexpr uint32_t SCRYPT_N = 16384, SCRYPT_R = 8, SCRYPT_P = 8;
constexpr uint32_t SEEDB_SCRYPT_N = 1024, SEEDB_SCRYPT_R = 1, SEEDB_SCRYPT_P = 1;

// Overwrites an object of plain bytes when it goes out of scope, on every path.
template <typename T>
class CWipeOnExit
{
    // Held by reference, so the guard must be declared after its object: it is then destroyed
    // first and wipes memory that is still alive.
    T& obj;

public:
    explicit CWipeOnExit(T& objIn) : obj(objIn) {}
    ~CWipeOnExit() { WipeMemory(&obj, sizeof(obj)); }
    CWipeOnExit(const CWipeOnExit&) = delete;
    CWipeOnExit& operator=(const CWipeOnExit&) = delete;
};

// SHA-256 of the SHA-256. The input is fully consumed before out is written, so the two may
// overlap. Context and first digest are wiped because some callers hash key material.
void DoubleSha256(const unsigned char* pch, size_t nLen, unsigned char out[32])
{
    SHA256_CTX ctx;
    unsigned char first[32];
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, pch, nLen);
    SHA256_Final(first, &ctx);
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, first, sizeof(first));
    SHA256_Final(out, &ctx);
    WipeMemory(&ctx, sizeof(ctx));
    WipeMemory(first, sizeof(first));
}

// One raw 16-byte block with a 256-bit key and no chaining; callers XOR the data with derived
// bytes themselves. The schedule is wiped because it contains the key.
void AesEncryptBlock16(const unsigned char in[16], const unsigned char key[32], unsigned char out[16])
{
    AES_KEY schedule;
    AES_set_encrypt_key(key, 256, &schedule);
    AES_encrypt(in, out, &schedule);
    WipeMemory(&schedule, sizeof(schedule));
}

void AesDecryptBlock16(const unsigned char in[16], const unsigned char key[32], unsigned char out[16])
{
    AES_KEY schedule;
    // Decryption needs its own schedule; one made by AES_set_encrypt_key would not undo the block.
    AES_set_decrypt_key(key, 256, &schedule);
    AES_decrypt(in, out, &schedule);
    WipeMemory(&schedule, sizeof(schedule));
}

// A signing context blinded with fresh randomness; failure to make one is fatal.
secp256k1_context* CreateBlindedContext()
{
    // The caller owns the context and must destroy it on every path.
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN);
    assert(ctx != nullptr);
    LockedByteVector vchSeed(32);
    GetRandBytes(vchSeed.data(), 32);
    const int ret = secp256k1_context_randomize(ctx, vchSeed.data());
    assert(ret);
    return ctx;
}

// ScryptHash takes a 32-bit length. Without this check the cast would cut a longer length down and
// derive keys from just part of the pass phrase.
bool PassLengthFits(size_t nLen)
{
    return nLen <= std::numeric_limits<uint32_t>::max();
}

// The address hash of the key's address under the given version bytes.
bool AddressHashOfKey(const uint256& privKey, bool fCompressed, const std::vector<unsigned char>& vchVersion,
                      unsigned char hashOut[4])
{
    CKey key;
    key.Set(privKey.begin(), privKey.end(), fCompressed);
    if (!key.IsValid())
        return false;
    // fCompressed decides how the public key is serialized, and so changes the id, the address and
    // the hash.
    const CKeyID id = key.GetPubKey().GetID();
    CBase58Data address;
    address.SetData(vchVersion, id.begin(), id.size());
    const std::string strAddress = address.ToString();
    unsigned char hash[32];
    // Hashes the characters of the address text, not the 20-byte id, just as EncryptWith hashes
    // strAddress.
    DoubleSha256(reinterpret_cast<const unsigned char*>(strAddress.data()), strAddress.size(), hash);
    std::memcpy(hashOut, hash, 4);
    return true;
}

std::string EncryptWith(const std::string& strAddress, const unsigned char* pchPass, size_t nPassLen,
                        const uint256& privKey, bool fCompressed)
{
    // Encrypting throws where DecryptWith returns false, as there is no record to return.
    if (!PassLengthFits(nPassLen))
        throw std::length_error("Bip38Encrypt: pass phrase too long");

    unsigned char addresshash[32];
    // The address hash is both scrypt salt and later check. strAddress must be the address of
    // privKey for this fCompressed, since DecryptWith rebuilds the address from the key and
    // refuses the record if the hashes differ.
    DoubleSha256(reinterpret_cast<const unsigned char*>(strAddress.data()), strAddress.size(), addresshash);

    struct Secrets {
        unsigned char derived[64]; // derivedhalf1 then derivedhalf2
        unsigned char block[32];
    } s;
    CWipeOnExit<Secrets> wipe(s);

    ScryptHash(pchPass, static_cast<uint32_t>(nPassLen), addresshash, 4, s.derived, SCRYPT_N, SCRYPT_R, SCRYPT_P,
               64);
    const unsigned char* pKey = privKey.begin();
    // The first 32 derived bytes mask the key; the last 32 are the AES key for both blocks below.
    for (int i = 0; i < 32; ++i)
        s.block[i] = pKey[i] ^ s.derived[i];

    unsigned char record[RECORD_SIZE];
    record[0] = RECORD_PREFIX;
    record[1] = MODE_NON_EC;
    record[2] = fCompressed ? 0xE0 : 0xC0;
    std::memcpy(record + 3, addresshash, 4);
    // The two halves fill record bytes 7 to 22 and 23 to 38, which leaves 39 to 42 for the
    // checksum.
    AesEncryptBlock16(s.block, s.derived + 32, record + 7);
    AesEncryptBlock16(s.block + 16, s.derived + 32, record + 23);
    unsigned char check[32];
    DoubleSha256(record, 39, check);
    std::memcpy(record + 39, check, 4);
    // The checksum is already in the record, so the plain encoder is used; EncodeBase58Check would
    // append a second one.
    return EncodeBase58(record, record + RECORD_SIZE);
}

bool DecryptWith(const unsigned char* pchPass, size_t nPassLen, const std::string& strEncryptedKey,
                 uint256& privKey, bool& fCompressed, const std::vector<unsigned char>& vchAddressVersion)
{
    if (!PassLengthFits(nPassLen))
        return false;
    std::vector<unsigned char> record;
    // The result need not be tested: a failed decode leaves record empty, which the size check
    // refuses before record[0] is read.
    DecodeBase58(strEncryptedKey, record);
    if (record.size() != RECORD_SIZE || record[0] != RECORD_PREFIX)
        return false;
    const unsigned char nMode = record[1];
    const unsigned char nFlag = record[2];
    // Set before the pass phrase has been checked, so the caller's flag can change even when the
    // result is false.
    fCompressed = (nFlag & FLAG_COMPRESSED) != 0;
    const unsigned char* addresshash = &record[3];

    // Gathered in one struct so that a single guard wipes all of it on every return below.
    struct Secrets {
        unsigned char derived[64]; // derivedhalf1 then derivedhalf2
        unsigned char decrypted[32];
        unsigned char prefactor[32];
        unsigned char passfactor[32];
        unsigned char factorb[32];
        unsigned char seedb[24];
        unsigned char x[16];
        unsigned char encryptedpart1[16];
        unsigned char passfactorsalt[40];
    } s;
    CWipeOnExit<Secrets> wipe(s);

    // Undoes EncryptWith: the same scrypt call, then AES decryption of both blocks, then the XOR
    // with the first derived half.
    if (nMode == MODE_NON_EC) {
        ScryptHash(pchPass, static_cast<uint32_t>(nPassLen), addresshash, 4, s.derived, SCRYPT_N, SCRYPT_R,
                   SCRYPT_P, 64);
        AesDecryptBlock16(&record[7], s.derived + 32, s.decrypted);
        AesDecryptBlock16(&record[23], s.derived + 32, s.decrypted + 16);
        unsigned char* pKey = privKey.begin();
        for (int i = 0; i < 32; ++i)
            pKey[i] = s.decrypted[i] ^ s.derived[i];
    } else if (nMode == MODE_EC) {
        const bool fLotSequence = (nFlag & FLAG_LOT_SEQUENCE) != 0;
        // In this mode bytes 7 to 14 are the owner entropy, 15 to 22 the first half of encrypted
        // part 1, and 23 to 38 encrypted part 2.
        const unsigned char* ownerentropy = &record[7];
        // With lot and sequence numbers only the first four bytes are the owner salt.
        const uint32_t nOwnerSaltLen = fLotSequence ? 4 : 8;
        ScryptHash(pchPass, static_cast<uint32_t>(nPassLen), ownerentropy, nOwnerSaltLen, s.prefactor, SCRYPT_N,
                   SCRYPT_R, SCRYPT_P, 32);
        // With lot and sequence the pass factor is the double SHA-256 of the 32 prefactor bytes
        // and all 8 entropy bytes; otherwise it is the prefactor itself.
        if (fLotSequence) {
            std::memcpy(s.passfactorsalt, s.prefactor, 32);
            std::memcpy(s.passfactorsalt + 32, ownerentropy, 8);
            DoubleSha256(s.passfactorsalt, 40, s.passfactor);
        } else {
            std::memcpy(s.passfactor, s.prefactor, 32);
        }

        // Bip38PassPoint takes a uint256, so this second copy of the secret needs its own guard.
        uint256 passfactor;
        CWipeOnExit<uint256> wipePassfactor(passfactor);
        std::memcpy(passfactor.begin(), s.passfactor, 32);
        CPubKey passpoint;
        // Fails when the pass factor is zero or not below the curve order; privKey has not been
        // written yet.
        if (!Bip38PassPoint(passfactor, passpoint))
            return false;

        // Four address hash bytes, then eight owner entropy bytes; Bip38SeedBPass joins its hex
        // arguments in the same order.
        unsigned char salt[12];
        std::memcpy(salt, addresshash, 4);
        std::memcpy(salt + 4, ownerentropy, 8);
        ScryptHash(passpoint.begin(), passpoint.size(), salt, sizeof(salt), s.derived, SEEDB_SCRYPT_N,
                   SEEDB_SCRYPT_R, SEEDB_SCRYPT_P, 64);

        // Encrypted part 2 decrypts, after the XOR with derivedhalf1 bytes 16..31, to the
        // missing half of encrypted part 1 followed by seedb bytes 16..23.
        AesDecryptBlock16(&record[23], s.derived + 32, s.decrypted + 16);
        for (int i = 0; i < 16; ++i)
            s.x[i] = s.decrypted[16 + i] ^ s.derived[16 + i];
        std::memcpy(s.encryptedpart1, &record[15], 8);
        // Part 1 is complete only now, with 8 bytes from the record and 8 from part 2, which is
        // why part 2 had to be decrypted first.
        std::memcpy(s.encryptedpart1 + 8, s.x, 8);
        AesDecryptBlock16(s.encryptedpart1, s.derived + 32, s.decrypted);
        for (int i = 0; i < 16; ++i)
            s.seedb[i] = s.decrypted[i] ^ s.derived[i];
        // Sixteen bytes from part 1 and these eight from part 2 make the 24-byte seed that is
        // hashed into factorb.
        std::memcpy(s.seedb + 16, s.x + 8, 8);
        DoubleSha256(s.seedb, sizeof(s.seedb), s.factorb);

        secp256k1_context* ctx = CreateBlindedContext();
        // The private key is factorb times passfactor modulo the curve order, computed in place in
        // s.factorb. The context is destroyed before the result is tested, so both outcomes
        // release it.
        const int ret = secp256k1_ec_seckey_tweak_mul(ctx, s.factorb, s.passfactor);
        secp256k1_context_destroy(ctx);
        if (!ret)
            return false;
        std::memcpy(privKey.begin(), s.factorb, 32);
    } else {
        return false;
    }

    // A wrong pass phrase yields an unrelated key; only the address hash tells.
    unsigned char hash[4];
    if (!AddressHashOfKey(privKey, fCompressed, vchAddressVersion, hash) || std::memcmp(hash, addresshash, 4) != 0) {
        // privKey already holds the wrong candidate here, so it is wiped before the failure is
        // returned.
        WipeMemory(privKey.begin(), privKey.size());
        return false;
    }
    return true;
}

const unsigned char* PassBytes(const std::string& str)
{
    return reinterpret_cast<const unsigned char*>(str.data());
}

const unsigned char* PassBytes(const LockedString& str)
{
    return reinterpret_cast<const unsigned char*>(str.data());
}

} // namespace

// Eight hex digits, the same four bytes that EncryptWith stores in the record.
std::string Bip38AddressHash(const std::string& strAddress)
{
    unsigned char hash[32];
    DoubleSha256(reinterpret_cast<const unsigned char*>(strAddress.data()), strAddress.size(), hash);
    return BytesToHex(hash, hash + 4);
}

std::string Bip38Encrypt(const std::string& strAddress, const std::string& strPassphrase, const uint256& privKey,
                         bool fCompressed)
{
    return EncryptWith(strAddress, PassBytes(strPassphrase), strPassphrase.size(), privKey, fCompressed);
}

std::string Bip38Encrypt(const std::string& strAddress, const LockedString& strPassphrase, const uint256& privKey,
                         bool fCompressed)
{
    return EncryptWith(strAddress, PassBytes(strPassphrase), strPassphrase.size(), privKey, fCompressed);
}

// Expects the record's address to carry the key prefix of the selected network; a record made for
// a different prefix fails the hash check even with the right pass phrase.
bool Bip38Decrypt(const std::string& strPassphrase, const std::string& strEncryptedKey, uint256& privKey,
                  bool& fCompressed)
{
    return DecryptWith(PassBytes(strPassphrase), strPassphrase.size(), strEncryptedKey, privKey, fCompressed,
                       Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS));
}

bool Bip38Decrypt(const LockedString& strPassphrase, const std::string& strEncryptedKey, uint256& privKey,
                  bool& fCompressed)
{
    return DecryptWith(PassBytes(strPassphrase), strPassphrase.size(), strEncryptedKey, privKey, fCompressed,
                       Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS));
}

// Takes the address version bytes from the caller, so the result does not depend on the selected
// network.
bool Bip38Decrypt(const unsigned char* pchPassphrase, size_t nPassphraseLen, const std::string& strEncryptedKey,
                  uint256& privKey, bool& fCompressed, const std::vector<unsigned char>& vchAddressVersion)
{
    return DecryptWith(pchPassphrase, nPassphraseLen, strEncryptedKey, privKey, fCompressed, vchAddressVersion);
}

// The prefactor step of DecryptWith on its own, with the salt given as hex. The length is a
// precondition here: a pass phrase too long for scrypt trips the assert.
void Bip38PreFactor(const unsigned char* pchPassphrase, size_t nPassphraseLen, const std::string& strOwnerSalt,
                    uint256& prefactor)
{
    assert(PassLengthFits(nPassphraseLen));
    const std::vector<unsigned char> vchSalt = HexToBytes(strOwnerSalt);
    ScryptHash(pchPassphrase, static_cast<uint32_t>(nPassphraseLen), vchSalt.data(),
               static_cast<uint32_t>(vchSalt.size()), prefactor.begin(), SCRYPT_N, SCRYPT_R, SCRYPT_P, 32);
}

// The lot and sequence step of DecryptWith on its own. Entropy shorter than 8 bytes is padded with
// zeros and longer entropy is cut, so the hash always covers 40 bytes.
void Bip38PassFactor(const std::string& strOwnerEntropy, const uint256& prefactor, uint256& passfactor)
{
    const std::vector<unsigned char> vchEntropy = HexToBytes(strOwnerEntropy);
    unsigned char buf[32 + 8] = {};
    // The array type matters: the guard then wipes sizeof = 40 bytes, where a pointer type would
    // cover just the pointer.
    CWipeOnExit<unsigned char[40]> wipe(buf);
    std::memcpy(buf, prefactor.begin(), 32);
    std::memcpy(buf + 32, vchEntropy.data(), std::min<size_t>(vchEntropy.size(), 8));
    DoubleSha256(buf, sizeof(buf), passfactor.begin());
}

bool Bip38PassPoint(const uint256& passfactor, CPubKey& passpoint)
{
    secp256k1_context* ctx = CreateBlindedContext();
    secp256k1_pubkey pubkey;
    if (!secp256k1_ec_pubkey_create(ctx, &pubkey, passfactor.begin())) {
        secp256k1_context_destroy(ctx);
        return false;
    }
    unsigned char vch[CPubKey::COMPRESSED_PUBLIC_KEY_SIZE];
    // In and out: the buffer size on entry, the number of bytes written afterwards.
    size_t nLen = sizeof(vch);
    secp256k1_ec_pubkey_serialize(ctx, vch, &nLen, &pubkey, SECP256K1_EC_COMPRESSED);
    secp256k1_context_destroy(ctx);
    passpoint.Set(vch, vch + nLen);
    return passpoint.IsValid();
}

void Bip38SeedBPass(const CPubKey& passpoint, const std::string& strAddressHash, const std::string& strOwnerEntropy,
                    uint512& seedBPass)
{
    // Joined as hex before decoding: 8 digits of address hash and 16 of owner entropy give the
    // 12-byte salt DecryptWith builds.
    const std::vector<unsigned char> vchSalt = HexToBytes(strAddressHash + strOwnerEntropy);
    ScryptHash(passpoint.begin(), passpoint.size(), vchSalt.data(), static_cast<uint32_t>(vchSalt.size()),
               seedBPass.begin(), SEEDB_SCRYPT_N, SEEDB_SCRYPT_R, SEEDB_SCRYPT_P, 64);
}

void Bip38FactorB(const uint256& seedB, uint256& factorB)
{
    // Just the first 24 bytes of seedB are the seed; the last 8 are ignored.
    DoubleSha256(seedB.begin(), 24, factorB.begin());
}

void AesDecryptBlock(const uint256& in, const uint256& key, uint256& out)
{
    // Handles one block, so the first 16 bytes of in are read and the first 16 of out written; the
    // rest of out keeps its value.
    AesDecryptBlock16(in.begin(), key.begin(), out.begin());
}
