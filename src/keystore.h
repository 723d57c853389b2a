// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_KEYSTORE_H
#define ZELQUENT_KEYSTORE_H

#include "key.h"
#include "pubkey.h"
#include "script/script.h"
#include "sync.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

/**
 * The interface of a store of private keys, redeem scripts and watched scripts.
 * The encrypted store and the wallet derive from CBasicKeyStore and append their own
 * virtual operations after the last one here, so the order below is fixed.
 */
class CKeyStore
{
public:
    virtual ~CKeyStore() {}

    /** Stores key under pubkey's id. */
    virtual bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) = 0;
    /** Stores key under the id of its own public key. */
    virtual bool AddKey(const CKey& key);
    virtual bool HaveKey(const CKeyID& address) const = 0;
    virtual bool GetKey(const CKeyID& address, CKey& keyOut) const = 0;
    virtual void GetKeys(std::set<CKeyID>& setAddress) const = 0;
    /** The public key of a stored private key. */
    virtual bool GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const;

    virtual bool AddCScript(const CScript& redeemScript) = 0;
    virtual bool HaveCScript(const CScriptID& hash) const = 0;
    virtual bool GetCScript(const CScriptID& hash, CScript& redeemScriptOut) const = 0;

    virtual bool AddWatchOnly(const CScript& dest) = 0;
    virtual bool RemoveWatchOnly(const CScript& dest) = 0;
    virtual bool HaveWatchOnly(const CScript& dest) const = 0;
    virtual bool HaveAnyWatchOnly() const = 0;

    virtual bool AddMultiSig(const CScript& dest) = 0;
    virtual bool RemoveMultiSig(const CScript& dest) = 0;
    virtual bool HaveMultiSig(const CScript& dest) const = 0;
    virtual bool HaveAnyMultiSig() const = 0;
};

typedef std::map<CKeyID, CKey> KeyMap;
typedef std::map<CScriptID, CScript> ScriptMap;
typedef std::set<CScript> WatchOnlySet;
typedef std::set<CScript> MultiSigScriptSet;

/**
 * Everything in memory under one recursive lock, which derived stores share.
 *
 * Two counters let callers cache ownership answers: GetOwnershipAdditions moves on every
 * key or redeem script added (which can only turn a "not mine" answer into another one),
 * GetOwnershipChanges on everything else that can change an answer (the watch-only and
 * multisig sets, the switch to encrypted keys). A store moves a counter after its change,
 * so a cache that reads the counters before it asks is never newer than its answers.
 */
class CBasicKeyStore : public CKeyStore
{
protected:
    // Recursive: derived stores hold it while calling the operations below. Lock order:
    // doc/lockorder.md.
    mutable CCriticalSection cs_keystore;
    KeyMap mapPlainKeys GUARDED_BY(cs_keystore);
    ScriptMap mapScripts GUARDED_BY(cs_keystore);
    WatchOnlySet setWatchOnly GUARDED_BY(cs_keystore);
    MultiSigScriptSet setMultiSig GUARDED_BY(cs_keystore);
    std::atomic<uint64_t> nOwnershipAdditions{0};
    std::atomic<uint64_t> nOwnershipChanges{0};

    void OwnershipAdded() { ++nOwnershipAdditions; }
    void OwnershipChanged() { ++nOwnershipChanges; }

public:
    /** Redeem scripts above this size are refused: the largest push a script may execute. */
    static constexpr unsigned int MAX_REDEEM_SCRIPT_SIZE = 520;

    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override;
    bool HaveKey(const CKeyID& address) const override;
    bool GetKey(const CKeyID& address, CKey& keyOut) const override;
    void GetKeys(std::set<CKeyID>& setAddress) const override;

    bool AddCScript(const CScript& redeemScript) override;
    bool HaveCScript(const CScriptID& hash) const override;
    bool GetCScript(const CScriptID& hash, CScript& redeemScriptOut) const override;

    bool AddWatchOnly(const CScript& dest) override;
    bool RemoveWatchOnly(const CScript& dest) override;
    bool HaveWatchOnly(const CScript& dest) const override;
    bool HaveAnyWatchOnly() const override;

    bool AddMultiSig(const CScript& dest) override;
    bool RemoveMultiSig(const CScript& dest) override;
    bool HaveMultiSig(const CScript& dest) const override;
    bool HaveAnyMultiSig() const override;

    uint64_t GetOwnershipAdditions() const { return nOwnershipAdditions.load(); }
    uint64_t GetOwnershipChanges() const { return nOwnershipChanges.load(); }
};

#endif // ZELQUENT_KEYSTORE_H
