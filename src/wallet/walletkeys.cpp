// The wallet's keys: new keys with metadata, the key-store operations that also write
// their record, the loader's variants, the file version and the key pool.

#include "wallet/wallet.h"

#include "base58.h"
#include "logging.h"
#include "random.h"
#include "script/standard.h"
#include "textformat.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"

#include <stdexcept>

namespace {

/** A key time from outside the clock's reach (later than now) counts as now, so a bad
 *  time cannot make a later rescan skip the blocks that pay the key. */
int64_t KeyTimeNoLaterThanNow(int64_t nTime)
{
    return std::min(nTime, GetTimeOrMock());
}

} // namespace

CPubKey CWallet::GenerateNewKey(CWalletDB* pwalletdb)
{
    LOCK(cs_wallet);
    const bool fCompressed = CanSupportFeature(FEATURE_COMPRPUBKEY);

    RandAddSeedPerfmon();
    CKey secret;
    secret.MakeNewKey(fCompressed);
    if (fCompressed)
        SetMinVersion(FEATURE_COMPRPUBKEY);

    const CPubKey pubkey = secret.GetPubKey();
    if (!secret.VerifyPubKey(pubkey))
        throw std::logic_error("CWallet::GenerateNewKey() : new key does not verify");

    const int64_t nCreationTime = GetTimeOrMock();
    mapKeyMetadata[pubkey.GetID()] = CKeyMetadata(nCreationTime);
    if (nTimeFirstKey == 0 || nCreationTime < nTimeFirstKey)
        nTimeFirstKey = nCreationTime;

    const uint64_t nAdditionsBefore = GetOwnershipAdditions();
    if (!AddKeyPubKeyTo(pwalletdb, secret, pubkey))
        throw std::runtime_error("CWallet::GenerateNewKey() : AddKey failed");
    // Only where the key was the one addition: any other in between may own an output.
    if (GetOwnershipAdditions() == nAdditionsBefore + 1)
        nGeneratedKeyAdditions++;
    return pubkey;
}

bool CWallet::AddKeyPubKey(const CKey& secret, const CPubKey& pubkey)
{
    return AddKeyPubKeyTo(nullptr, secret, pubkey);
}

bool CWallet::AddKeyPubKeyTo(CWalletDB* pwalletdb, const CKey& secret, const CPubKey& pubkey)
{
    LOCK(cs_wallet);
    // An encrypted store writes through AddCryptedKey, inside the call below.
    pwalletdbKeyWrite = pwalletdb;
    bool fAdded;
    try {
        fAdded = CCryptoKeyStore::AddKeyPubKey(secret, pubkey);
    } catch (...) {
        pwalletdbKeyWrite = nullptr;
        throw;
    }
    pwalletdbKeyWrite = nullptr;
    if (!fAdded)
        return false;

    // A key the wallet holds is no longer only watched. Through the same handle: a second
    // handle's write would wait for the first one's transaction.
    const CScript script = GetScriptForDestination(pubkey.GetID());
    if (HaveWatchOnly(script))
        RemoveWatchOnlyTo(pwalletdb, script);

    if (!fFileBacked || IsCrypted())
        return true;
    const CKeyMetadata& metadata = mapKeyMetadata[pubkey.GetID()];
    if (pwalletdb != nullptr)
        return pwalletdb->WriteKey(pubkey, secret.GetPrivKey(pubkey), metadata);
    return CWalletDB(strWalletFile).WriteKey(pubkey, secret.GetPrivKey(pubkey), metadata);
}

bool CWallet::AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret)
{
    if (!CCryptoKeyStore::AddCryptedKey(vchPubKey, vchCryptedSecret))
        return false;
    if (!fFileBacked)
        return true;
    LOCK(cs_wallet);
    const CKeyMetadata& metadata = mapKeyMetadata[vchPubKey.GetID()];
    if (pwalletdbEncryption != nullptr)
        return pwalletdbEncryption->WriteCryptedKey(vchPubKey, vchCryptedSecret, metadata);
    if (pwalletdbKeyWrite != nullptr)
        return pwalletdbKeyWrite->WriteCryptedKey(vchPubKey, vchCryptedSecret, metadata);
    return CWalletDB(strWalletFile).WriteCryptedKey(vchPubKey, vchCryptedSecret, metadata);
}

bool CWallet::AddCScript(const CScript& redeemScript)
{
    if (!CCryptoKeyStore::AddCScript(redeemScript))
        return false;
    if (!fFileBacked)
        return true;
    return CWalletDB(strWalletFile).WriteCScript(Hash160(redeemScript.begin(), redeemScript.end()), redeemScript);
}

bool CWallet::AddWatchOnly(const CScript& dest)
{
    if (!CCryptoKeyStore::AddWatchOnly(dest))
        return false;
    {
        LOCK(cs_wallet);
        nTimeFirstKey = 1; // no birthday information from here on
    }
    NotifyWatchonlyChanged(true);
    if (!fFileBacked)
        return true;
    return CWalletDB(strWalletFile).WriteWatchOnly(dest);
}

bool CWallet::RemoveWatchOnly(const CScript& dest)
{
    return RemoveWatchOnlyTo(nullptr, dest);
}

bool CWallet::RemoveWatchOnlyTo(CWalletDB* pwalletdb, const CScript& dest)
{
    if (!CCryptoKeyStore::RemoveWatchOnly(dest))
        return false;
    if (!HaveAnyWatchOnly())
        NotifyWatchonlyChanged(false);
    if (!fFileBacked)
        return true;
    if (pwalletdb != nullptr)
        return pwalletdb->EraseWatchOnly(dest);
    return CWalletDB(strWalletFile).EraseWatchOnly(dest);
}

bool CWallet::AddMultiSig(const CScript& dest)
{
    if (!CCryptoKeyStore::AddMultiSig(dest))
        return false;
    {
        LOCK(cs_wallet);
        nTimeFirstKey = 1;
    }
    NotifyMultiSigChanged(true);
    if (!fFileBacked)
        return true;
    return CWalletDB(strWalletFile).WriteMultiSig(dest);
}

bool CWallet::RemoveMultiSig(const CScript& dest)
{
    if (!CCryptoKeyStore::RemoveMultiSig(dest))
        return false;
    if (!HaveAnyMultiSig())
        NotifyMultiSigChanged(false);
    if (fFileBacked)
        return CWalletDB(strWalletFile).EraseMultiSig(dest);
    return true;
}

// --- The loader's variants ----------------------------------------------------------------

bool CWallet::LoadCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret)
{
    return CCryptoKeyStore::AddCryptedKey(vchPubKey, vchCryptedSecret);
}

bool CWallet::LoadKeyMetadata(const CPubKey& pubkey, const CKeyMetadata& meta)
{
    LOCK(cs_wallet);
    CKeyMetadata metaLoaded = meta;
    metaLoaded.nCreateTime = KeyTimeNoLaterThanNow(meta.nCreateTime);
    if (metaLoaded.nCreateTime != 0 && (nTimeFirstKey == 0 || metaLoaded.nCreateTime < nTimeFirstKey))
        nTimeFirstKey = metaLoaded.nCreateTime;
    mapKeyMetadata[pubkey.GetID()] = metaLoaded;
    return true;
}

bool CWallet::LoadWatchOnly(const CScript& dest)
{
    return CCryptoKeyStore::AddWatchOnly(dest);
}

bool CWallet::LoadMultiSig(const CScript& dest)
{
    return CCryptoKeyStore::AddMultiSig(dest);
}

bool CWallet::LoadCScript(const CScript& redeemScript)
{
    // A script too long to redeem is left out: storing it would only hide the loss.
    if (redeemScript.size() > MAX_SCRIPT_ELEMENT_SIZE) {
        const std::string strAddr = CBase58Address(CScriptID(redeemScript)).ToString();
        LogFormatted("%s: Warning: This wallet contains a redeemScript of size %i which exceeds maximum size %i thus "
                     "can never be redeemed. Do not use address %s.\n",
                     "LoadCScript", redeemScript.size(), MAX_SCRIPT_ELEMENT_SIZE, strAddr);
        return true;
    }
    return CCryptoKeyStore::AddCScript(redeemScript);
}

bool CWallet::LoadDestData(const CDestination& dest, const std::string& key, const std::string& value)
{
    if (boost::get<CNoDestination>(&dest) != nullptr)
        return false;
    mapAddressBook[dest].destdata.insert(std::make_pair(key, value));
    return true;
}

bool CWallet::LoadMinVersion(int nVersion)
{
    LOCK(cs_wallet);
    nWalletVersion = nVersion;
    nWalletMaxVersion = std::max(nWalletMaxVersion, nVersion);
    return true;
}

bool CWallet::SetMinVersion(WalletFeature nVersion, CWalletDB* pwalletdbIn, bool fExplicit)
{
    LOCK(cs_wallet);
    if (nWalletVersion >= nVersion)
        return true;
    int nNewVersion = nVersion;
    if (fExplicit && nNewVersion > nWalletMaxVersion)
        nNewVersion = FEATURE_LATEST;
    nWalletVersion = nNewVersion;
    if (nNewVersion > nWalletMaxVersion)
        nWalletMaxVersion = nNewVersion;
    if (fFileBacked) {
        CWalletDB* pwalletdb = pwalletdbIn != nullptr ? pwalletdbIn : new CWalletDB(strWalletFile);
        if (nWalletVersion > FEATURE_WALLETCRYPT)
            pwalletdb->WriteMinVersion(nWalletVersion);
        if (pwalletdbIn == nullptr)
            delete pwalletdb;
    }
    return true;
}

// --- The key pool -----------------------------------------------------------------------------

unsigned int CWallet::KeyPoolOption()
{
    return static_cast<unsigned int>(std::max<int64_t>(GetArgInt64("-keypool", DEFAULT_KEYPOOL_SIZE), 0));
}

unsigned int CWallet::GetKeyPoolSize() const
{
    LOCK(cs_wallet);
    return static_cast<unsigned int>(setKeyPool.size());
}

bool CWallet::NewKeyPool()
{
    LOCK(cs_wallet);
    {
        CWalletDB walletdb(strWalletFile);
        for (int64_t nIndex : setKeyPool) {
            if (fFileBacked && !walletdb.ErasePool(nIndex))
                return LogError("%s: erasing pool entry %d failed", "CWallet::NewKeyPool", nIndex);
        }
    }
    setKeyPool.clear();
    if (IsLocked())
        return false;

    const unsigned int nKeys = KeyPoolOption();
    CWalletDB walletdb(strWalletFile);
    for (unsigned int i = 0; i < nKeys; i++) {
        const int64_t nIndex = i + 1;
        const CPubKey pubkey = GenerateNewKey(&walletdb);
        // A pool entry that is not on disk must not be handed out.
        if (fFileBacked && !walletdb.WritePool(nIndex, CKeyPool(GetTimeOrMock(), pubkey)))
            return LogError("%s: writing pool entry %d failed", "CWallet::NewKeyPool", nIndex);
        setKeyPool.insert(nIndex);
    }
    LogFormatted("CWallet::NewKeyPool wrote %d new keys\n", nKeys);
    return true;
}

void CWallet::FillKeyPool(unsigned int nTarget)
{
    AssertLockHeld(cs_wallet);
    if (setKeyPool.size() >= nTarget)
        return;
    // Only keys whose records are durable are handed out (a crash must not lose a key that
    // a block or an address already uses): the handle's close, or the end of the sync
    // scope around it, syncs them to the log on disk.
    CWalletDB walletdb(strWalletFile);
    // The progress is of the keys this call adds: indexes grow past the target once keys
    // were taken, and would show more than 100 %.
    const size_t nAtStart = setKeyPool.size();
    while (setKeyPool.size() < nTarget) {
        const int64_t nEnd = setKeyPool.empty() ? 1 : *setKeyPool.rbegin() + 1;
        const CPubKey pubkey = GenerateNewKey(&walletdb);
        if (fFileBacked && !walletdb.WritePool(nEnd, CKeyPool(GetTimeOrMock(), pubkey)))
            throw std::runtime_error("TopUpKeyPool() : writing generated key failed");
        setKeyPool.insert(nEnd);
        LogFormatted("keypool added key %d, size=%u\n", nEnd, setKeyPool.size());
        const float fProgress = static_cast<float>(setKeyPool.size() - nAtStart) * 100 / (nTarget - nAtStart);
        uiSignals.StartupProgressText(FormatToString(TranslateText("Loading wallet... (%3.2f %%)"), fProgress));
    }
}

bool CWallet::TopUpKeyPool(unsigned int nSize)
{
    LOCK(cs_wallet);
    if (IsLocked())
        return false;
    const unsigned int nTarget = (nSize > 0 ? nSize : KeyPoolOption()) + 1;
    FillKeyPool(nTarget);
    return true;
}

void CWallet::ReserveKeyFromKeyPool(int64_t& nIndex, CKeyPool& keypool)
{
    nIndex = -1;
    keypool.vchPubKey = CPubKey();
    LOCK(cs_wallet);
    if (!IsLocked())
        TopUpKeyPool();
    if (setKeyPool.empty())
        return;

    nIndex = *setKeyPool.begin();
    setKeyPool.erase(setKeyPool.begin());
    CWalletDB walletdb(strWalletFile);
    if (!walletdb.ReadPool(nIndex, keypool))
        throw std::runtime_error("ReserveKeyFromKeyPool() : read failed");
    if (!HaveKey(keypool.vchPubKey.GetID()))
        throw std::runtime_error("ReserveKeyFromKeyPool() : unknown key in key pool");
    // An entry without a valid key is a broken pool: it is never handed out.
    if (!keypool.vchPubKey.IsValid())
        throw std::runtime_error("ReserveKeyFromKeyPool() : invalid key in key pool");
    LogFormatted("keypool reserve %d\n", nIndex);
}

void CWallet::KeepKey(int64_t nIndex)
{
    if (fFileBacked)
        CWalletDB(strWalletFile).ErasePool(nIndex);
    LogFormatted("keypool keep %d\n", nIndex);
}

void CWallet::ReturnKey(int64_t nIndex)
{
    {
        LOCK(cs_wallet);
        setKeyPool.insert(nIndex);
    }
    LogFormatted("keypool return %d\n", nIndex);
}

bool CWallet::GetKeyFromPool(CPubKey& result)
{
    LOCK(cs_wallet);
    // The refill, the key taken and its pool entry erased: durable together, before the
    // key is handed out.
    CDBSyncScope syncScope;
    int64_t nIndex = 0;
    CKeyPool keypool;
    ReserveKeyFromKeyPool(nIndex, keypool);
    if (nIndex == -1) {
        if (IsLocked())
            return false;
        result = GenerateNewKey();
        return true;
    }
    KeepKey(nIndex);
    result = keypool.vchPubKey;
    return true;
}

int64_t CWallet::GetOldestKeyPoolTime()
{
    int64_t nIndex = 0;
    CKeyPool keypool;
    ReserveKeyFromKeyPool(nIndex, keypool);
    if (nIndex == -1)
        return GetTimeOrMock();
    ReturnKey(nIndex);
    return keypool.nTime;
}

void CWallet::GetAllReserveKeyHashes(std::set<CKeyID>& setAddress)
{
    setAddress.clear();
    LOCK2(cs_main, cs_wallet);
    CWalletDB walletdb(strWalletFile);
    for (const int64_t id : setKeyPool) {
        CKeyPool keypool;
        if (!walletdb.ReadPool(id, keypool))
            throw std::runtime_error("GetAllReserveKeyHashes() : read failed");
        if (!keypool.vchPubKey.IsValid())
            throw std::runtime_error("GetAllReserveKeyHashes() : invalid key in key pool");
        const CKeyID keyID = keypool.vchPubKey.GetID();
        if (!HaveKey(keyID))
            throw std::runtime_error("GetAllReserveKeyHashes() : unknown key in key pool");
        setAddress.insert(keyID);
    }
}

// --- CReserveKey --------------------------------------------------------------------------------

bool CReserveKey::GetReservedKey(CPubKey& pubkey)
{
    if (nIndex == -1) {
        // Held only once reserved: an entry of a broken pool is never given back.
        int64_t nReserved = -1;
        CKeyPool keypool;
        pwallet->ReserveKeyFromKeyPool(nReserved, keypool);
        if (nReserved == -1)
            return false;
        nIndex = nReserved;
        vchPubKey = keypool.vchPubKey;
    }
    pubkey = vchPubKey;
    return true;
}

void CReserveKey::KeepKey()
{
    if (nIndex != -1)
        pwallet->KeepKey(nIndex);
    nIndex = -1;
    vchPubKey = CPubKey();
}

void CReserveKey::ReturnKey()
{
    if (nIndex != -1)
        pwallet->ReturnKey(nIndex);
    nIndex = -1;
    vchPubKey = CPubKey();
}
