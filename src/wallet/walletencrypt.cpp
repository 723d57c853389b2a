// The wallet's pass phrase: first encryption, unlocking and the change of pass phrase.

#include "wallet/wallet.h"

#include "allocators.h"
#include "logging.h"
#include "random.h"
#include "wallet/crypter.h"
#include "wallet/db.h"
#include "wallet/roundcount.h"
#include "wallet/walletdb.h"

#include <cassert>

namespace {

/** The master key encrypted under the pass phrase with the entry's salt, method and rounds. */
bool EncryptMasterKey(const LockedString& strPassphrase, const LockedByteVector& vMasterKey, CMasterKey& masterKey)
{
    // The salt, round count and method must be set in the entry beforehand: they shape the derived
    // key, and DecryptMasterKey needs the same values to derive it again.
    CCrypter crypter;
    if (!crypter.SetKeyFromPassphrase(strPassphrase, masterKey.vchSalt, masterKey.nDeriveIterations,
                                      masterKey.nDerivationMethod))
        return false;
    return crypter.Encrypt(vMasterKey, masterKey.vchCryptedKey);
}

// Keeps apart a key that could not be derived at all and one that did not decrypt the entry:
// Unlock gives up on the first and tries the next entry on the second.
enum class DecryptResult { DERIVE_FAILED, WRONG_PASSPHRASE, OK };

DecryptResult DecryptMasterKey(const LockedString& strPassphrase, const CMasterKey& masterKey,
                               LockedByteVector& vMasterKey)
{
    CCrypter crypter;
    if (!crypter.SetKeyFromPassphrase(strPassphrase, masterKey.vchSalt, masterKey.nDeriveIterations,
                                      masterKey.nDerivationMethod))
        return DecryptResult::DERIVE_FAILED;
    // OK says only that the decryption went through; the callers still have the key store check
    // the resulting master key.
    return crypter.Decrypt(masterKey.vchCryptedKey, vMasterKey) ? DecryptResult::OK : DecryptResult::WRONG_PASSPHRASE;
}

} // namespace

bool CWallet::EncryptWallet(const LockedString& strWalletPassphrase)
{
    if (IsCrypted())
        return false;

    // The wallet's keys are encrypted under this random key, and the pass phrase encrypts only
    // this key. A later change of pass phrase therefore has to rewrite just one master key entry.
    LockedByteVector vMasterKey(WALLET_CRYPTO_KEY_SIZE);
    RandAddSeedPerfmon();
    GetRandBytes(vMasterKey.data(), WALLET_CRYPTO_KEY_SIZE);

    CMasterKey masterKey;
    RandAddSeedPerfmon();
    masterKey.vchSalt.resize(WALLET_CRYPTO_SALT_SIZE);
    GetRandBytes(masterKey.vchSalt.data(), WALLET_CRYPTO_SALT_SIZE);

    // The round count has to be final before the entry is encrypted below, since it is stored with
    // the result. This slow derivation work runs before cs_wallet is taken.
    masterKey.nDeriveIterations = CalibrateRoundCount(strWalletPassphrase, masterKey, masterKey.nDeriveIterations);
    LogFormatted("Encrypting Wallet with an nDeriveIterations of %i\n", masterKey.nDeriveIterations);
    if (!EncryptMasterKey(strWalletPassphrase, vMasterKey, masterKey))
        return false;

    {
        LOCK(cs_wallet);
        // The counter is raised first and then used as the id: with a maximum of 0 the new entry
        // gets 1.
        mapMasterKeys[++nMasterKeyMaxID] = masterKey;
        if (fFileBacked) {
            // One encryption handle at a time: the member must be null on entry, and it is set
            // back to null after the commit.
            assert(!pwalletdbEncryption);
            pwalletdbEncryption = new CWalletDB(strWalletFile);
            if (!pwalletdbEncryption->BeginTxn()) {
                delete pwalletdbEncryption;
                pwalletdbEncryption = nullptr;
                return false;
            }
            // Goes into the open transaction, so the master key reaches the file together with
            // what else is written through this handle, or not at all.
            pwalletdbEncryption->WriteMasterKey(nMasterKeyMaxID, masterKey);
        }

        // From here memory and file would disagree on a failure: the process ends without
        // another write to the wallet file (the aborted or failed transaction leaves the
        // file as it was, plain).
        if (!EncryptKeys(vMasterKey)) {
            if (fFileBacked)
                pwalletdbEncryption->AbortTxn();
            AbortCorruptKeyStore("Error: encrypting the wallet's keys failed; the wallet file is left unencrypted.");
        }
        // Runs before the commit and is given the same handle, which ties the raised minimum
        // version to the encryption itself.
        SetMinVersion(FEATURE_WALLETCRYPT, pwalletdbEncryption, true);
        if (fFileBacked) {
            if (!pwalletdbEncryption->CommitTxn())
                AbortCorruptKeyStore("Error: committing the encrypted wallet failed; the wallet file is left unencrypted.");
            delete pwalletdbEncryption;
            pwalletdbEncryption = nullptr;
        }

        // Drops the master key and unlocks with the pass phrase, because the new key pool needs
        // the unlocked store to encrypt its private keys. Unlock takes cs_wallet again while it is
        // held here, so that lock has to be recursive. The last Lock leaves the wallet locked on
        // return.
        Lock();
        Unlock(strWalletPassphrase);
        NewKeyPool();
        Lock();

        // Old database pages can still hold the plain keys: the rewrite leaves them behind,
        // and a new environment leaves the logs that recorded them.
        if (fFileBacked) {
            // Comes after the commit and the closing of the handle, so that the rewrite copies the
            // encrypted records. Failures from here on are only logged: the wallet is already
            // encrypted and the call still returns true. The logs are dropped only after a
            // successful rewrite.
            if (!CDB::Rewrite(strWalletFile))
                LogFormatted("EncryptWallet: the rewrite failed; free space of %s may hold plain keys\n",
                             strWalletFile);
            else if (!walletDbEnv.RestartWithoutLogs())
                LogFormatted("EncryptWallet: a wallet file is in use; the database logs may hold plain keys "
                             "until shutdown\n");
        }
    }
    // Sent after the scope of cs_wallet has ended, so listeners are not called under the lock
    // taken here.
    NotifyLockStatusChanged(this);
    return true;
}

bool CWallet::Unlock(const LockedString& strWalletPassphrase, bool fAnonymizeOnly, UnlockFailure* pFailure)
{
    // Reset first, so that false together with NONE means that no damage was found, as with a
    // wrong pass phrase, and no value from an earlier call remains.
    if (pFailure != nullptr)
        *pFailure = UnlockFailure::NONE;
    LOCK(cs_wallet);
    for (const MasterKeyMap::value_type& entry : mapMasterKeys) {
        LockedByteVector vMasterKey;
        const DecryptResult result = DecryptMasterKey(strWalletPassphrase, entry.second, vMasterKey);
        if (result == DecryptResult::DERIVE_FAILED)
            return false;
        if (result == DecryptResult::WRONG_PASSPHRASE)
            continue;
        UnlockFailure failure = UnlockFailure::NONE;
        // A wrong pass phrase can by chance decrypt to something; the store then refuses the key
        // with the failure still NONE, and the search goes on with the next entry.
        if (!CCryptoKeyStore::Unlock(vMasterKey, &failure)) {
            // The right pass phrase on a damaged store: no other entry can do better.
            if (failure != UnlockFailure::NONE) {
                if (pFailure != nullptr)
                    *pFailure = failure;
                return false;
            }
            continue;
        }
        // Set only on success, so a failed attempt leaves the earlier mode in place.
        fWalletUnlockAnonymizeOnly = fAnonymizeOnly;
        return true;
    }
    return false;
}

bool CWallet::ChangeWalletPassphrase(const LockedString& strOldWalletPassphrase,
                                     const LockedString& strNewWalletPassphrase, UnlockFailure* pFailure)
{
    if (pFailure != nullptr)
        *pFailure = UnlockFailure::NONE;
    // Must be read before the Lock below, which would make every wallet look locked.
    const bool fWasLocked = IsLocked();
    LOCK(cs_wallet);
    Lock();
    for (MasterKeyMap::value_type& entry : mapMasterKeys) {
        LockedByteVector vMasterKey;
        if (DecryptMasterKey(strOldWalletPassphrase, entry.second, vMasterKey) != DecryptResult::OK)
            return false;
        UnlockFailure failure = UnlockFailure::NONE;
        // Calls the key store directly and not this class's Unlock, so this step leaves
        // fWalletUnlockAnonymizeOnly alone.
        if (!CCryptoKeyStore::Unlock(vMasterKey, &failure)) {
            if (failure != UnlockFailure::NONE) {
                if (pFailure != nullptr)
                    *pFailure = failure;
                return false;
            }
            continue;
        }

        // A reference into the map: the new round count and the newly encrypted key replace the
        // old ones in memory. The master key inside stays the same, so the wallet's encrypted keys
        // remain valid as they are.
        CMasterKey& masterKey = entry.second;
        masterKey.nDeriveIterations =
            CalibrateRoundCount(strNewWalletPassphrase, masterKey, masterKey.nDeriveIterations);
        LogFormatted("Wallet passphrase changed to an nDeriveIterations of %i\n", masterKey.nDeriveIterations);
        if (!EncryptMasterKey(strNewWalletPassphrase, vMasterKey, masterKey))
            return false;
        // Written under the entry's own id, so it takes the place of the old record. The temporary
        // handle is closed at the end of the statement.
        if (fFileBacked)
            CWalletDB(strWalletFile).WriteMasterKey(entry.first, masterKey);
        // The check above left the store unlocked; a wallet that was locked before the call is
        // locked again, and one that was unlocked stays usable.
        if (fWasLocked)
            Lock();
        return true;
    }
    return false;
}
