/*
 * Keeps private keys in plain until the store turns encrypted, and from then on as ciphertext that
 * is opened on demand with the master key. fCrypted decides whether a lookup goes to the base
 * class or to mapCryptedKeys, and an empty vchMasterKey in an encrypted store is what locked
 * means. Unlock tests a candidate key on the stored entries, keeps it and then loads or creates
 * the deterministic seed; Lock drops the key and has the zerocoin wallet clear its seed. The seed
 * itself is stored in the wallet database under its hash.
 */
#include "wallet/cryptokeystore.h"

#include "hash.h"
#include "logging.h"
#include "wallet/crypter.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinseedinterface.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// The hash serves three ends: it names the seed's record, supplies the IV when the seed is
// encrypted, and lets GetDeterministicSeed recognise a seed stored in plain.
uint256 SeedHash(const uint256& seed)
{
    return Hash(seed.begin(), seed.end());
}

/** The first 32 bytes as a seed, missing bytes as zero. */
uint256 SeedFromBytes(const LockedByteVector& vch)
{
    uint256 seed;
    std::copy(vch.begin(), vch.begin() + std::min<size_t>(vch.size(), 32), seed.begin());
    return seed;
}

} // namespace

void AbortCorruptKeyStore(const std::string& strMessage)
{
    LogFormatted("%s", strMessage);
    std::fprintf(stderr, "%s\n", strMessage.c_str());
    // _Exit runs no destructors or exit handlers, so buffered output is flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(1);
}

// A one-way switch: nothing in this class sets fCrypted back to false.
bool CCryptoKeyStore::SetCrypted()
{
    LOCK(cs_keystore);
    if (fCrypted)
        return true;
    // Once fCrypted is set, lookups read mapCryptedKeys alone, so plain keys still held would drop
    // out of sight.
    if (!mapPlainKeys.empty())
        return false;
    fCrypted = true;
    OwnershipChanged();
    return true;
}

bool CCryptoKeyStore::IsLocked() const
{
    if (!IsCrypted())
        return false;
    LOCK(cs_keystore);
    return vchMasterKey.empty();
}

bool CCryptoKeyStore::Lock()
{
    // This also turns a store that holds no keys yet into an encrypted one.
    if (!SetCrypted())
        return false;
    {
        LOCK(cs_keystore);
        // Frees (and so wipes) the key's storage, not only its length.
        LockedByteVector().swap(vchMasterKey);
        GetZerocoinSeedInterface().ClearSeed();
    }
    // Sent after the block has given up its hold on cs_keystore, so that slots do not run under
    // the lock taken here.
    NotifyLockStatusChanged(this);
    return true;
}

bool CCryptoKeyStore::CheckCryptedKey(const LockedByteVector& vMasterKey, const CPubKey& vchPubKey,
                                      const std::vector<unsigned char>& vchCryptedSecret)
{
    LockedByteVector vchSecret;
    if (!DecryptSecret(vMasterKey, vchCryptedSecret, vchPubKey.GetHash(), vchSecret))
        return false;
    if (vchSecret.size() != 32)
        return false;
    CKey key;
    // Rebuilding the public key is the real test, since a wrong master key may by chance yield
    // valid padding and 32 bytes.
    key.Set(vchSecret.begin(), vchSecret.end(), vchPubKey.IsCompressed());
    return key.IsValid() && key.GetPubKey() == vchPubKey;
}

bool CCryptoKeyStore::Unlock(const LockedByteVector& vMasterKeyIn, UnlockFailure* pFailure)
{
    if (pFailure != nullptr)
        *pFailure = UnlockFailure::NONE;
    {
        LOCK(cs_keystore);
        if (!SetCrypted())
            return false;
        bool fKeyPass = false;
        bool fKeyFail = false;
        // The walk goes on past a first key that fails until one opens: a damaged first
        // key must not pass for a wrong pass phrase.
        for (const auto& entry : mapCryptedKeys) {
            // Until one unlock has walked the whole map, a passing key does not end the loop.
            // Entries that go bad, good, good stop at the second with both flags set, which means
            // damage; a wrong key fails on every entry and leaves only fKeyFail set.
            if (CheckCryptedKey(vMasterKeyIn, entry.second.first, entry.second.second)) {
                fKeyPass = true;
                if (fKeyFail || fFullDecryptDone)
                    break;
            } else {
                fKeyFail = true;
                if (fKeyPass)
                    break;
            }
        }
        if (fKeyPass && fKeyFail) {
            // The wallet stays locked and the process runs on: the caller names the remedy.
            LogFormatted("The wallet is probably corrupted: Some keys decrypt but not all.\n");
            if (pFailure != nullptr)
                *pFailure = UnlockFailure::KEYS_DAMAGED;
            return false;
        }
        // A store with no encrypted keys ends here too, as nothing could confirm the candidate.
        if (!fKeyPass)
            return false;
        // The key must be in place before LoadSeedAtUnlock, because reading or storing the seed
        // uses vchMasterKey and fails on a locked store.
        vchMasterKey = vMasterKeyIn;
        fFullDecryptDone = true;
        if (!LoadSeedAtUnlock()) {
            // A wallet whose seed cannot be read must not look unlocked.
            LockedByteVector().swap(vchMasterKey);
            if (pFailure != nullptr)
                *pFailure = UnlockFailure::SEED_UNREADABLE;
            return LogError("Failed to read zZELQ seed from DB. Wallet is probably corrupt.");
        }
    }
    NotifyLockStatusChanged(this);
    return true;
}

// Runs inside Unlock with the master key already set. A false return makes Unlock drop that key
// again.
bool CCryptoKeyStore::LoadSeedAtUnlock()
{
    uint256 hashSeed;
    bool fHaveSeedHash;
    try {
        // This handle closes at the end of the try block, before GetDeterministicSeed opens its
        // own.
        CWalletDB walletdb(strSeedWalletFile);
        fHaveSeedHash = walletdb.ReadSeedHash(hashSeed);
    } catch (const std::exception& e) {
        LogFormatted("%s: %s\n", "Unlock", e.what());
        return false;
    }
    CZerocoinSeedInterface& zwallet = GetZerocoinSeedInterface();
    if (fHaveSeedHash) {
        uint256 seed;
        // A recorded hash whose seed cannot be read is an error and never leads to a new seed,
        // which would take the place of the existing one.
        if (!GetDeterministicSeed(hashSeed, seed))
            return false;
        zwallet.SetMasterSeed(*this, seed, false);
        return true;
    }
    CKey key;
    // A fresh private key serves as the source of 32 random bytes for the seed.
    key.MakeNewKey(true);
    const uint256 seed = key.GetPrivKeyAs256();
    LogFormatted("%s: first run of zzelq wallet detected, new seed generated. Seedhash=%s\n", "Unlock",
                 SeedHash(seed).GetHex());
    zwallet.SetMasterSeed(*this, seed, true);
    zwallet.GenerateMintPool(0, 0);
    return true;
}

// The master key is used but not kept, so the store is locked when this returns and needs an
// Unlock before its secrets can be read.
bool CCryptoKeyStore::EncryptKeys(const LockedByteVector& vMasterKeyIn)
{
    LOCK(cs_keystore);
    if (!mapCryptedKeys.empty() || IsCrypted())
        return false;
    // Set directly, since SetCrypted refuses while mapPlainKeys is filled, and AddCryptedKey calls
    // SetCrypted for each key below.
    fCrypted = true;
    OwnershipChanged();
    for (const auto& entry : mapPlainKeys) {
        const CKey& key = entry.second;
        const CPubKey vchPubKey = key.GetPubKey();
        const LockedByteVector vchSecret(key.begin(), key.end());
        std::vector<unsigned char> vchCryptedSecret;
        if (!EncryptSecret(vMasterKeyIn, vchSecret, vchPubKey.GetHash(), vchCryptedSecret))
            return false;
        // The call is virtual, so a derived class that overrides it sees each key as it is
        // converted.
        if (!AddCryptedKey(vchPubKey, vchCryptedSecret))
            return false;
    }
    // The plain keys go only after every one of them has an encrypted entry.
    mapPlainKeys.clear();
    OwnershipChanged();
    return true;
}

bool CCryptoKeyStore::AddKeyPubKey(const CKey& key, const CPubKey& pubkey)
{
    LOCK(cs_keystore);
    if (!IsCrypted())
        return CBasicKeyStore::AddKeyPubKey(key, pubkey);
    // Without the master key a new secret cannot be encrypted, and it must not be stored in plain
    // here.
    if (IsLockedLocked())
        return false;
    const LockedByteVector vchSecret(key.begin(), key.end());
    std::vector<unsigned char> vchCryptedSecret;
    // The public key's hash is the IV, and GetKey must pass the same one to get the secret back.
    if (!EncryptSecret(vchMasterKey, vchSecret, pubkey.GetHash(), vchCryptedSecret))
        return false;
    return AddCryptedKey(pubkey, vchCryptedSecret);
}

bool CCryptoKeyStore::AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret)
{
    LOCK(cs_keystore);
    if (!SetCrypted())
        return false;
    // An entry with the same key ID is replaced. The ciphertext is stored untested; Unlock is
    // where it is checked.
    mapCryptedKeys[vchPubKey.GetID()] = std::make_pair(vchPubKey, vchCryptedSecret);
    OwnershipAdded();
    return true;
}

bool CCryptoKeyStore::HaveKey(const CKeyID& address) const
{
    LOCK(cs_keystore);
    if (!IsCrypted())
        return CBasicKeyStore::HaveKey(address);
    // Needs no master key, so the answer is the same while locked.
    return mapCryptedKeys.count(address) > 0;
}

bool CCryptoKeyStore::GetKey(const CKeyID& address, CKey& keyOut) const
{
    LOCK(cs_keystore);
    if (!IsCrypted())
        return CBasicKeyStore::GetKey(address, keyOut);
    auto mi = mapCryptedKeys.find(address);
    if (mi == mapCryptedKeys.end())
        return false;
    const CPubKey& vchPubKey = mi->second.first;
    LockedByteVector vchSecret;
    // On a locked store the master key is empty, which SetKey rejects for its length, so the call
    // returns false.
    if (!DecryptSecret(vchMasterKey, mi->second.second, vchPubKey.GetHash(), vchSecret))
        return false;
    if (vchSecret.size() != 32)
        return false;
    // The 32 secret bytes do not tell whether the key is compressed, so that comes from the stored
    // public key.
    keyOut.Set(vchSecret.begin(), vchSecret.end(), vchPubKey.IsCompressed());
    return true;
}

void CCryptoKeyStore::GetKeys(std::set<CKeyID>& setAddress) const
{
    LOCK(cs_keystore);
    if (!IsCrypted()) {
        CBasicKeyStore::GetKeys(setAddress);
        return;
    }
    setAddress.clear();
    for (const auto& entry : mapCryptedKeys)
        setAddress.insert(entry.first);
}

bool CCryptoKeyStore::GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const
{
    LOCK(cs_keystore);
    if (!IsCrypted())
        return CKeyStore::GetPubKey(address, vchPubKeyOut);
    auto mi = mapCryptedKeys.find(address);
    if (mi == mapCryptedKeys.end())
        return false;
    // Public keys are kept unencrypted beside the secrets, which lets this work while locked.
    vchPubKeyOut = mi->second.first;
    return true;
}

// Each path that does not return true sets pszReason, so the closing log line can name the step
// that failed.
bool CCryptoKeyStore::AddDeterministicSeed(const uint256& seed)
{
    const uint256 hashSeed = SeedHash(seed);
    const LockedByteVector vchSeed(seed.begin(), seed.end());
    const char* pszReason;
    try {
        if (IsCrypted()) {
            LOCK(cs_keystore);
            if (!IsLockedLocked()) {
                std::vector<unsigned char> vchSeedSecret;
                // The secret is encrypted before the database is opened, and both steps must
                // succeed. A 32-byte seed becomes a 48-byte record.
                if (EncryptSecret(vchMasterKey, vchSeed, hashSeed, vchSeedSecret) &&
                    CWalletDB(strSeedWalletFile)
                        .WriteZZELQSeed(hashSeed, LockedByteVector(vchSeedSecret.begin(), vchSeedSecret.end())))
                    return true;
                pszReason = "encrypt seed";
            } else {
                pszReason = "save since wallet is locked";
            }
        } else {
            if (CWalletDB(strSeedWalletFile).WriteZZELQSeed(hashSeed, vchSeed))
                return true;
            pszReason = "save zzelqseed to wallet";
        }
    } catch (const std::exception& e) {
        LogFormatted("%s: %s\n", "AddDeterministicSeed", e.what());
        pszReason = IsCrypted() ? "encrypt seed" : "save zzelqseed to wallet";
    }
    return LogError("%s: Failed to %s", "AddDeterministicSeed", pszReason);
}

bool CCryptoKeyStore::GetDeterministicSeed(const uint256& hashSeed, uint256& seedOut)
{
    const char* pszReason;
    try {
        LOCK(cs_keystore);
        // Even a seed stored in plain is refused while the store is locked.
        if (IsCrypted() && IsLockedLocked()) {
            pszReason = "read seed; wallet is locked";
        } else {
            LockedByteVector vchSeed;
            if (!CWalletDB(strSeedWalletFile).ReadZZELQSeed(hashSeed, vchSeed)) {
                pszReason = "read seed from wallet";
            } else if (!IsCrypted()) {
                seedOut = SeedFromBytes(vchSeed);
                return true;
            } else {
                // A seed stored before the wallet was encrypted is still in plain.
                const uint256 seedPlain = SeedFromBytes(vchSeed);
                // Only a plain record hashes to the name it is filed under. For a 48-byte
                // encrypted record the first 32 bytes are ciphertext, the hash differs, and
                // decryption follows.
                if (SeedHash(seedPlain) == hashSeed) {
                    seedOut = seedPlain;
                    return true;
                }
                LockedByteVector vchPlain;
                // Decrypts the whole record, not the 32 bytes tried above, since the padding sits
                // in the last block.
                if (DecryptSecret(vchMasterKey, std::vector<unsigned char>(vchSeed.begin(), vchSeed.end()), hashSeed,
                                  vchPlain)) {
                    seedOut = SeedFromBytes(vchPlain);
                    return true;
                }
                pszReason = "decrypt seed";
            }
        }
    } catch (const std::exception& e) {
        LogFormatted("%s: %s\n", "GetDeterministicSeed", e.what());
        pszReason = "read seed from wallet";
    }
    return LogError("%s: Failed to %s", "GetDeterministicSeed", pszReason);
}
