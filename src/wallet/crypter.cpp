/*
 * Runs AES-256-CBC over wallet secrets through OpenSSL's EVP interface. A CCrypter needs a key and
 * IV first, derived from a pass phrase or copied in raw, and until then Encrypt and Decrypt return
 * false. EncryptSecret and DecryptSecret build one such object per call and take the IV from a
 * hash, so a secret opens only with the master key and hash it was encrypted under.
 */
#include "wallet/crypter.h"

#include <cstring>

#include <openssl/evp.h>

namespace {

/** Frees the cipher context on every path. */
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

CCrypter::CCrypter() : fKeySet(false)
{
    LockedPageTable::Instance().LockRange(chKey, sizeof(chKey));
    LockedPageTable::Instance().LockRange(chIV, sizeof(chIV));
}

CCrypter::~CCrypter()
{
    // The bytes are wiped while the pages are still locked; unlocking first would let the key
    // reach swap.
    WipeMemory(chKey, sizeof(chKey));
    WipeMemory(chIV, sizeof(chIV));
    fKeySet = false;
    LockedPageTable::Instance().UnlockRange(chKey, sizeof(chKey));
    LockedPageTable::Instance().UnlockRange(chIV, sizeof(chIV));
}

bool CCrypter::SetKeyFromPassphrase(const LockedString& strKeyData, const std::vector<unsigned char>& chSalt,
                                    unsigned int nRounds, unsigned int nDerivationMethod)
{
    // EVP_BytesToKey takes no salt length and reads exactly 8 bytes, so the size has to be checked
    // here.
    if (nRounds < 1 || chSalt.size() != WALLET_CRYPTO_SALT_SIZE)
        return false;
    int i = 0;
    if (nDerivationMethod == 0)
        i = EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha512(), chSalt.data(),
                           reinterpret_cast<const unsigned char*>(strKeyData.data()), static_cast<int>(strKeyData.size()),
                           static_cast<int>(nRounds), chKey, chIV);
    // The return value is the derived key's length, 32 for AES-256. An unknown method leaves i at
    // 0 and so ends in this branch as well.
    if (i != static_cast<int>(WALLET_CRYPTO_KEY_SIZE)) {
        WipeMemory(chKey, sizeof(chKey));
        WipeMemory(chIV, sizeof(chIV));
        return false;
    }
    fKeySet = true;
    return true;
}

bool CCrypter::SetKey(const LockedByteVector& chNewKey, const std::vector<unsigned char>& chNewIV)
{
    if (chNewKey.size() != WALLET_CRYPTO_KEY_SIZE || chNewIV.size() != WALLET_CRYPTO_KEY_SIZE)
        return false;
    std::memcpy(chKey, chNewKey.data(), sizeof(chKey));
    std::memcpy(chIV, chNewIV.data(), sizeof(chIV));
    fKeySet = true;
    return true;
}

bool CCrypter::Encrypt(const LockedByteVector& vchPlaintext, std::vector<unsigned char>& vchCiphertext) const
{
    if (!fKeySet)
        return false;
    // One block of padding at most.
    const int nLen = static_cast<int>(vchPlaintext.size());
    // Padding adds 1 to 16 bytes. A 32-byte secret gets a 48-byte buffer and fills it; 20 bytes
    // get 36, of which the last resize keeps 32.
    vchCiphertext.resize(nLen + 16);
    CipherContext context;
    if (context.ctx == nullptr)
        return false;
    int nCLen = 0;
    int nFLen = 0;
    if (EVP_EncryptInit_ex(context.ctx, EVP_aes_256_cbc(), nullptr, chKey, chIV) != 1)
        return false;
    if (EVP_EncryptUpdate(context.ctx, vchCiphertext.data(), &nCLen, vchPlaintext.data(), nLen) != 1)
        return false;
    if (EVP_EncryptFinal_ex(context.ctx, vchCiphertext.data() + nCLen, &nFLen) != 1)
        return false;
    vchCiphertext.resize(nCLen + nFLen);
    return true;
}

bool CCrypter::Decrypt(const std::vector<unsigned char>& vchCiphertext, LockedByteVector& vchPlaintext) const
{
    if (!fKeySet)
        return false;
    const int nLen = static_cast<int>(vchCiphertext.size());
    vchPlaintext.resize(nLen);
    CipherContext context;
    if (context.ctx == nullptr)
        return false;
    int nPLen = 0;
    int nFLen = 0;
    if (EVP_DecryptInit_ex(context.ctx, EVP_aes_256_cbc(), nullptr, chKey, chIV) != 1)
        return false;
    if (EVP_DecryptUpdate(context.ctx, vchPlaintext.data(), &nPLen, vchCiphertext.data(), nLen) != 1)
        return false;
    // The padding is checked here, which is where a wrong key usually shows. Random bytes can
    // still pass as padding, so success alone does not prove the key; CheckCryptedKey compares
    // public keys for that reason.
    if (EVP_DecryptFinal_ex(context.ctx, vchPlaintext.data() + nPLen, &nFLen) != 1)
        return false;
    // Drops the padding: 48 bytes of ciphertext from a 32-byte secret shrink back to 32.
    vchPlaintext.resize(nPLen + nFLen);
    return true;
}

bool EncryptSecret(const LockedByteVector& vMasterKey, const LockedByteVector& vchPlaintext, const uint256& nIV,
                   std::vector<unsigned char>& vchCiphertext)
{
    CCrypter cKeyCrypter;
    std::vector<unsigned char> chIV(WALLET_CRYPTO_KEY_SIZE);
    // All 32 bytes of the hash are copied because SetKey refuses any other IV length.
    std::memcpy(chIV.data(), nIV.begin(), WALLET_CRYPTO_KEY_SIZE);
    if (!cKeyCrypter.SetKey(vMasterKey, chIV))
        return false;
    return cKeyCrypter.Encrypt(vchPlaintext, vchCiphertext);
}

bool DecryptSecret(const LockedByteVector& vMasterKey, const std::vector<unsigned char>& vchCiphertext,
                   const uint256& nIV, LockedByteVector& vchPlaintext)
{
    CCrypter cKeyCrypter;
    std::vector<unsigned char> chIV(WALLET_CRYPTO_KEY_SIZE);
    std::memcpy(chIV.data(), nIV.begin(), WALLET_CRYPTO_KEY_SIZE);
    if (!cKeyCrypter.SetKey(vMasterKey, chIV))
        return false;
    return cKeyCrypter.Decrypt(vchCiphertext, vchPlaintext);
}
