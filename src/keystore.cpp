// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "keystore.h"

#include "logging.h"

// Keeps private keys, redeem scripts, watch-only scripts and multisig scripts in memory, each kind
// in its own container under cs_keystore. The two CKeyStore methods are built on the virtual
// AddKeyPubKey and GetKey, so a derived store that overrides those changes them too. Additions and
// removals also move one of the two ownership counters while the lock is held, and lookups hand
// out copies, never references into the containers.
bool CKeyStore::AddKey(const CKey& key)
{
    // The public key is derived before AddKeyPubKey takes the store's lock.
    return AddKeyPubKey(key, key.GetPubKey());
}

bool CKeyStore::GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const
{
    // GetKey fills this local copy, so the public key is derived from it, and vchPubKeyOut stays
    // untouched when the key is not found.
    CKey key;
    if (!GetKey(address, key))
        return false;
    vchPubKeyOut = key.GetPubKey();
    return true;
}

bool CBasicKeyStore::AddKeyPubKey(const CKey& key, const CPubKey& pubkey)
{
    LOCK(cs_keystore);
    // The pair is stored as given: the caller must pass the public key that belongs to key. An
    // entry with the same id is replaced.
    mapPlainKeys[pubkey.GetID()] = key;
    OwnershipAdded();
    return true;
}

bool CBasicKeyStore::HaveKey(const CKeyID& address) const
{
    LOCK(cs_keystore);
    return mapPlainKeys.count(address) > 0;
}

bool CBasicKeyStore::GetKey(const CKeyID& address, CKey& keyOut) const
{
    LOCK(cs_keystore);
    KeyMap::const_iterator mi = mapPlainKeys.find(address);
    if (mi == mapPlainKeys.end())
        return false;
    keyOut = mi->second;
    return true;
}

void CBasicKeyStore::GetKeys(std::set<CKeyID>& setAddress) const
{
    setAddress.clear();
    LOCK(cs_keystore);
    for (const auto& entry : mapPlainKeys)
        setAddress.insert(entry.first);
}

bool CBasicKeyStore::AddCScript(const CScript& redeemScript)
{
    // A script of exactly 520 bytes is accepted; one of 521 is refused before the lock is taken,
    // leaving map and counter as they were.
    if (redeemScript.size() > MAX_REDEEM_SCRIPT_SIZE)
        return LogError("CBasicKeyStore::AddCScript() : redeemScripts > %i bytes are invalid",
                        MAX_REDEEM_SCRIPT_SIZE);

    LOCK(cs_keystore);
    mapScripts[CScriptID(redeemScript)] = redeemScript;
    OwnershipAdded();
    return true;
}

bool CBasicKeyStore::HaveCScript(const CScriptID& hash) const
{
    LOCK(cs_keystore);
    return mapScripts.count(hash) > 0;
}

bool CBasicKeyStore::GetCScript(const CScriptID& hash, CScript& redeemScriptOut) const
{
    LOCK(cs_keystore);
    ScriptMap::const_iterator mi = mapScripts.find(hash);
    if (mi == mapScripts.end())
        return false;
    redeemScriptOut = mi->second;
    return true;
}

bool CBasicKeyStore::AddWatchOnly(const CScript& dest)
{
    LOCK(cs_keystore);
    setWatchOnly.insert(dest);
    OwnershipChanged();
    return true;
}

bool CBasicKeyStore::RemoveWatchOnly(const CScript& dest)
{
    LOCK(cs_keystore);
    setWatchOnly.erase(dest);
    // Moves even when dest was not in the set, which costs callers no more than asking again.
    OwnershipChanged();
    return true;
}

bool CBasicKeyStore::HaveWatchOnly(const CScript& dest) const
{
    LOCK(cs_keystore);
    return setWatchOnly.count(dest) > 0;
}

bool CBasicKeyStore::HaveAnyWatchOnly() const
{
    LOCK(cs_keystore);
    return !setWatchOnly.empty();
}

bool CBasicKeyStore::AddMultiSig(const CScript& dest)
{
    LOCK(cs_keystore);
    setMultiSig.insert(dest);
    OwnershipChanged();
    return true;
}

bool CBasicKeyStore::RemoveMultiSig(const CScript& dest)
{
    LOCK(cs_keystore);
    setMultiSig.erase(dest);
    OwnershipChanged();
    return true;
}

bool CBasicKeyStore::HaveMultiSig(const CScript& dest) const
{
    LOCK(cs_keystore);
    return setMultiSig.count(dest) > 0;
}

bool CBasicKeyStore::HaveAnyMultiSig() const
{
    LOCK(cs_keystore);
    return !setMultiSig.empty();
}
