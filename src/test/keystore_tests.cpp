// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "keystore.h"

#include "key.h"
#include "logging.h"
#include "pubkey.h"
#include "script/script.h"
#include "test/util/eccenvironment.h"
#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {


CKey NewKey(bool fCompressed = true)
{
    CKey key;
    key.MakeNewKey(fCompressed);
    return key;
}

CScript ScriptOfSize(size_t nSize, unsigned char fill = 0x51)
{
    CScript script;
    script.assign(nSize, fill);
    return script;
}

TEST(KeyStore, KeysByPublicKeyId)
{
    CBasicKeyStore store;
    const CKey key = NewKey();
    const CPubKey pubkey = key.GetPubKey();
    const CKeyID id = pubkey.GetID();

    EXPECT_FALSE(store.HaveKey(id));
    ASSERT_TRUE(store.AddKey(key));
    EXPECT_TRUE(store.HaveKey(id));

    CKey keyOut;
    ASSERT_TRUE(store.GetKey(id, keyOut));
    EXPECT_TRUE(keyOut == key);
    EXPECT_TRUE(keyOut.IsCompressed());

    CPubKey pubkeyOut;
    ASSERT_TRUE(store.GetPubKey(id, pubkeyOut));
    EXPECT_EQ(pubkeyOut, pubkey);

    // The uncompressed form of the same secret is another id.
    CKey keyUncompressed;
    keyUncompressed.Set(key.begin(), key.end(), false);
    EXPECT_FALSE(store.HaveKey(keyUncompressed.GetPubKey().GetID()));
}

TEST(KeyStore, AbsentLookupsLeaveOutputsAlone)
{
    CBasicKeyStore store;
    const CKey key = NewKey();
    const CKeyID idAbsent = NewKey().GetPubKey().GetID();
    store.AddKey(key);

    CKey keyOut = key;
    EXPECT_FALSE(store.GetKey(idAbsent, keyOut));
    EXPECT_TRUE(keyOut == key);

    CPubKey pubkeyOut = key.GetPubKey();
    EXPECT_FALSE(store.GetPubKey(idAbsent, pubkeyOut));
    EXPECT_EQ(pubkeyOut, key.GetPubKey());

    const CScript script = ScriptOfSize(3);
    CScript scriptOut = script;
    EXPECT_FALSE(store.GetCScript(CScriptID(ScriptOfSize(4)), scriptOut));
    EXPECT_EQ(scriptOut, script);
}

TEST(KeyStore, SecondKeyUnderSamePublicKeyReplacesFirst)
{
    CBasicKeyStore store;
    const CKey key1 = NewKey();
    const CKey key2 = NewKey();
    const CPubKey pubkey = key1.GetPubKey();

    store.AddKeyPubKey(key1, pubkey);
    // Not checked against the private key: stored under the given public key's id.
    EXPECT_TRUE(store.AddKeyPubKey(key2, pubkey));

    CKey keyOut;
    ASSERT_TRUE(store.GetKey(pubkey.GetID(), keyOut));
    EXPECT_TRUE(keyOut == key2);
    EXPECT_FALSE(store.HaveKey(key2.GetPubKey().GetID()));

    std::set<CKeyID> setIds{key2.GetPubKey().GetID()}; // stale content must be cleared
    store.GetKeys(setIds);
    EXPECT_EQ(setIds, std::set<CKeyID>{pubkey.GetID()});
}

TEST(KeyStore, RedeemScriptSizeLimit)
{
    CBasicKeyStore store;
    const CScript script520 = ScriptOfSize(520);
    const CScript script521 = ScriptOfSize(521);

    std::string strLog = CaptureLog([&] { EXPECT_TRUE(store.AddCScript(script520)); });
    EXPECT_EQ(strLog, "");
    EXPECT_TRUE(store.HaveCScript(CScriptID(script520)));
    CScript scriptOut;
    ASSERT_TRUE(store.GetCScript(CScriptID(script520), scriptOut));
    EXPECT_EQ(scriptOut, script520);

    strLog = CaptureLog([&] { EXPECT_FALSE(store.AddCScript(script521)); });
    EXPECT_EQ(strLog, "ERROR: CBasicKeyStore::AddCScript() : redeemScripts > 520 bytes are invalid\n");
    EXPECT_FALSE(store.HaveCScript(CScriptID(script521)));
}

// The watch-only and the multisig sets behave alike; each is checked on its own store
// so the two sets are shown to be independent.
struct ScriptSetOps {
    const char* name;
    bool (CBasicKeyStore::*add)(const CScript&);
    bool (CBasicKeyStore::*remove)(const CScript&);
    bool (CBasicKeyStore::*have)(const CScript&) const;
    bool (CBasicKeyStore::*haveAny)() const;
    bool (CBasicKeyStore::*haveAnyOther)() const;
};

TEST(KeyStore, WatchOnlyAndMultiSigSets)
{
    const ScriptSetOps cases[] = {
        {"watch-only", &CBasicKeyStore::AddWatchOnly, &CBasicKeyStore::RemoveWatchOnly,
         &CBasicKeyStore::HaveWatchOnly, &CBasicKeyStore::HaveAnyWatchOnly, &CBasicKeyStore::HaveAnyMultiSig},
        {"multisig", &CBasicKeyStore::AddMultiSig, &CBasicKeyStore::RemoveMultiSig, &CBasicKeyStore::HaveMultiSig,
         &CBasicKeyStore::HaveAnyMultiSig, &CBasicKeyStore::HaveAnyWatchOnly},
    };
    const CScript scriptA = ScriptOfSize(2, 0x52);
    const CScript scriptPrefix = ScriptOfSize(1, 0x52); // a proper prefix of scriptA

    for (const ScriptSetOps& ops : cases) {
        SCOPED_TRACE(ops.name);
        CBasicKeyStore store;
        EXPECT_FALSE((store.*ops.haveAny)());
        EXPECT_TRUE((store.*ops.remove)(scriptA)); // absent: still true

        EXPECT_TRUE((store.*ops.add)(scriptA));
        EXPECT_TRUE((store.*ops.add)(scriptA)); // present: no change
        EXPECT_TRUE((store.*ops.haveAny)());
        EXPECT_TRUE((store.*ops.have)(scriptA));
        EXPECT_FALSE((store.*ops.have)(scriptPrefix));
        EXPECT_FALSE((store.*ops.haveAnyOther)());

        EXPECT_TRUE((store.*ops.remove)(scriptA));
        EXPECT_FALSE((store.*ops.have)(scriptA));
        EXPECT_FALSE((store.*ops.haveAny)());
    }
}

// A derived store in the way the wallet builds one: it overrides AddKeyPubKey, holds the
// shared lock and calls the base version, which takes the lock again.
class CRecordingKeyStore : public CBasicKeyStore
{
public:
    int nAdded = 0;
    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override
    {
        CScopedLock lock(cs_keystore);
        ++nAdded;
        return CBasicKeyStore::AddKeyPubKey(key, pubkey);
    }
};

TEST(KeyStore, DerivedStoreOverridesAndSharesTheLock)
{
    CRecordingKeyStore store;
    const CKey key = NewKey(false);
    ASSERT_TRUE(store.AddKey(key)); // dispatches to the override
    EXPECT_EQ(store.nAdded, 1);

    const CKeyStore& base = store;
    CPubKey pubkeyOut;
    ASSERT_TRUE(base.GetPubKey(key.GetPubKey().GetID(), pubkeyOut));
    EXPECT_EQ(pubkeyOut, key.GetPubKey());
    EXPECT_FALSE(pubkeyOut.IsCompressed());
}

} // namespace
