#ifndef ZELQUENT_WALLET_CRYPTOKEYSTORE_H
#define ZELQUENT_WALLET_CRYPTOKEYSTORE_H

// The key store that keeps its private keys, and the deterministic zerocoin seed,
// encrypted under a master key once the wallet is encrypted. The plain master key lives
// in locked memory while unlocked and is wiped at Lock.

#include "allocators.h"
#include "key.h"
#include "keystore.h"
#include "pubkey.h"
#include "sync.h"
#include "uint256.h"

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

typedef std::map<CKeyID, std::pair<CPubKey, std::vector<unsigned char>>> CryptedKeyMap;

/** Why an unlock with a master key that opens keys of the store failed; a wrong key is
 *  no such failure (NONE). */
enum class UnlockFailure {
    NONE,
    /** The keys open, the deterministic seed cannot be read. */
    SEED_UNREADABLE,
    /** Some keys open and others do not: the store is damaged. */
    KEYS_DAMAGED,
};

class CCryptoKeyStore : public CBasicKeyStore
{
public:
    CCryptoKeyStore() : fCrypted(false), fFullDecryptDone(false) {}

    bool IsCrypted() const { return fCrypted; }
    bool IsLocked() const;
    /** Wipes the master key and makes the zerocoin wallet forget its seed; false while plain
     *  keys are held. */
    bool Lock();
    /**
     * Checks the candidate master key against the encrypted keys (all of them the first
     * time, the first one afterwards) and keeps it; then loads the deterministic seed, or
     * makes the first one. A store where some keys decrypt and others do not is damaged,
     * and a seed that cannot be read makes the store useless: either leaves the store
     * locked and says so in *pFailure when given, so that the caller can tell it from a
     * wrong key.
     */
    bool Unlock(const LockedByteVector& vMasterKeyIn, UnlockFailure* pFailure = nullptr);
    /** Moves every plain key into encrypted form (through AddCryptedKey). */
    bool EncryptKeys(const LockedByteVector& vMasterKeyIn);

    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override;
    bool HaveKey(const CKeyID& address) const override;
    bool GetKey(const CKeyID& address, CKey& keyOut) const override;
    void GetKeys(std::set<CKeyID>& setAddress) const override;
    bool GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const override;
    virtual bool AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret);

    /** The wallet file whose "dzs" and "seedhash" records hold the seed (the wallet's own
     *  file; empty: no seed can be stored). Set before other threads use the store. */
    void SetSeedWalletFile(const std::string& strFile) { strSeedWalletFile = strFile; }
    const std::string& GetSeedWalletFile() const { return strSeedWalletFile; }
    /** Stores the seed under its hash: encrypted when the store is, in plain otherwise. */
    bool AddDeterministicSeed(const uint256& seed);
    /** The seed stored under the hash; a seed stored in plain before encryption is found
     *  too. */
    bool GetDeterministicSeed(const uint256& hashSeed, uint256& seed);

    /** The lock state changed: after Lock, a successful Unlock and encryption. */
    boost::signals2::signal<void(CCryptoKeyStore* wallet)> NotifyLockStatusChanged;

protected:
    bool SetCrypted();
    /** Whether a master key is held; the caller holds cs_keystore. */
    bool IsLockedLocked() const EXCLUSIVE_LOCKS_REQUIRED(cs_keystore) { return fCrypted && vchMasterKey.empty(); }

    CryptedKeyMap mapCryptedKeys GUARDED_BY(cs_keystore);

private:
    /** The candidate opens the entry: the secret decrypts to 32 bytes that give back the
     *  stored public key. */
    static bool CheckCryptedKey(const LockedByteVector& vMasterKey, const CPubKey& vchPubKey,
                                const std::vector<unsigned char>& vchCryptedSecret);
    bool LoadSeedAtUnlock() EXCLUSIVE_LOCKS_REQUIRED(cs_keystore);

    LockedByteVector vchMasterKey GUARDED_BY(cs_keystore);
    std::atomic<bool> fCrypted;
    bool fFullDecryptDone GUARDED_BY(cs_keystore);
    std::string strSeedWalletFile;
};

/** The end of a process whose key store is corrupt: the message is logged and flushed,
 *  then the process exits with 1 at once, writing nothing more and leaving no core. */
[[noreturn]] void AbortCorruptKeyStore(const std::string& strMessage);

#endif // ZELQUENT_WALLET_CRYPTOKEYSTORE_H
