// The encrypted key store: unlocking, locking, encrypted keys, a damaged store's refusal,
// and the deterministic seed it stores encrypted.

#include "wallet/cryptokeystore.h"

#include "hash.h"
#include "key.h"
#include "test/util/outputcapture.h"
#include "test/util/seams.h"
#include "test/util/walletdbsetup.h"
#include "wallet/crypter.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinseedinterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/** The store with its encrypted entries open to the tests. */
class TestKeyStore : public CCryptoKeyStore
{
public:
    // nEntry counts from the start of mapCryptedKeys, so it need not match an index into vKeys. It
    // must be below the number of entries, as nothing here checks it. Only the ciphertext changes;
    // the public key beside it stays.
    void ReplaceCiphertext(size_t nEntry, const std::vector<unsigned char>& vch)
    {
        LOCK(cs_keystore);
        auto it = mapCryptedKeys.begin();
        std::advance(it, nEntry);
        it->second.second = vch;
    }
    std::vector<unsigned char> Ciphertext(size_t nEntry)
    {
        LOCK(cs_keystore);
        auto it = mapCryptedKeys.begin();
        std::advance(it, nEntry);
        return it->second.second;
    }
    // Gives the public key of the entry that ReplaceCiphertext reaches with the same index, so a
    // test can encrypt a replacement under the hash belonging to that entry.
    CPubKey PubKey(size_t nEntry)
    {
        LOCK(cs_keystore);
        auto it = mapCryptedKeys.begin();
        std::advance(it, nEntry);
        return it->second.first;
    }
};

/** Records what the key store asks of the zerocoin wallet, and stores the seed as the
 *  default does. */
class RecordingZerocoinWallet : public CZerocoinSeedInterface
{
public:
    struct SetSeedCall {
        uint256 seed;
        bool fResetCount;
    };
    std::vector<SetSeedCall> vSetSeed;
    int nGeneratePool = 0;
    int nClearSeed = 0;

    bool SetMasterSeed(CCryptoKeyStore& store, const uint256& seed, bool fResetCount) override
    {
        // Recorded before the call is passed on, so an attempt counts even if the base class then
        // returns false.
        vSetSeed.push_back({seed, fResetCount});
        return CZerocoinSeedInterface::SetMasterSeed(store, seed, fResetCount);
    }
    // Counted only: no mints are generated, and the arguments are dropped.
    void GenerateMintPool(uint32_t, uint32_t) override { nGeneratePool++; }
    void ClearSeed() override { nClearSeed++; }
};

class CryptoKeyStoreTest : public WalletDbTestingSetup
{
protected:
    // The tests use 32 bytes of 0x43 as the wrong key: same length, so only the value can make it
    // fail.
    const LockedByteVector vMasterKey = LockedByteVector(32, 0x42);
    RecordingZerocoinWallet zwallet;
    // Declared after zwallet, so it is built after the object it installs and destroyed before it.
    ScopedSeam<CZerocoinSeedInterface> installZwallet{SetZerocoinSeedInterface, zwallet};
    // Grows with each MakeEncryptedStore call in a test and is not cleared in between.
    std::vector<CKey> vKeys;

    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        // The temporary creates the wallet file and is gone at the end of the statement. Later
        // opens use "r" or "r+", which expect the file to exist.
        CWalletDB("wallet.dat", "cr+");
    }

    /** A store holding n keys, encrypted under vMasterKey and locked. */
    void MakeEncryptedStore(TestKeyStore& store, int n)
    {
        // Must come before the first Unlock, which looks for the seed in this file and stores a
        // new one there.
        store.SetSeedWalletFile("wallet.dat");
        for (int i = 0; i < n; i++) {
            CKey key;
            // Even keys are compressed and odd ones are not: with n = 3, keys 0 and 2 are
            // compressed and key 1 is uncompressed, so both forms go through encryption.
            key.MakeNewKey(i % 2 == 0);
            vKeys.push_back(key);
            ASSERT_TRUE(store.AddKey(key));
        }
        ASSERT_TRUE(store.EncryptKeys(vMasterKey));
        ASSERT_TRUE(store.Lock());
    }

    // Counts the bytes of the raw value stored under "dzs" and the seed's hash. If there is no
    // such record, at() throws and the test fails.
    static size_t SeedRecordSize(const uint256& hashSeed)
    {
        return ReadAllRecords("wallet.dat").at(WalletBytes(std::make_pair(std::string("dzs"), hashSeed))).size();
    }
};

} // namespace

TEST_F(CryptoKeyStoreTest, UnlockChecksTheKeysAndKeepsTheMasterKey)
{
    // An encrypted store without keys has nothing to check a key against.
    TestKeyStore empty;
    // With no plain keys in it, the store can turn encrypted just by being locked. A store that
    // holds a plain key refuses this.
    ASSERT_TRUE(empty.Lock());
    EXPECT_TRUE(empty.IsCrypted());
    EXPECT_FALSE(empty.Unlock(vMasterKey));

    TestKeyStore store;
    MakeEncryptedStore(store, 3);
    EXPECT_TRUE(store.IsLocked());
    EXPECT_FALSE(store.Unlock(LockedByteVector(32, 0x43)));
    EXPECT_TRUE(store.IsLocked());
    CKey key;
    EXPECT_FALSE(store.GetKey(vKeys[0].GetPubKey().GetID(), key));

    ASSERT_TRUE(store.Unlock(vMasterKey));
    EXPECT_FALSE(store.IsLocked());
    for (const CKey& keyIn : vKeys) {
        ASSERT_TRUE(store.GetKey(keyIn.GetPubKey().GetID(), key));
        EXPECT_EQ(key.GetPubKey(), keyIn.GetPubKey());
        EXPECT_EQ(key.IsCompressed(), keyIn.IsCompressed());
    }
    std::set<CKeyID> setIds;
    store.GetKeys(setIds);
    EXPECT_EQ(setIds.size(), 3u);

    // After the first full check only the first entry is looked at.
    ASSERT_TRUE(store.Lock());
    // 48 bytes is the length of a real entry, a 32-byte secret plus a full 16-byte padding block,
    // so the length alone does not give the damage away.
    store.ReplaceCiphertext(2, std::vector<unsigned char>(48, 0));
    EXPECT_TRUE(store.Unlock(vMasterKey));
}

TEST_F(CryptoKeyStoreTest, AnEntryThatDecryptsTo31BytesFails)
{
    TestKeyStore store;
    MakeEncryptedStore(store, 1);
    std::vector<unsigned char> vchShort;
    // Right key and right public key hash, so the decryption itself succeeds: 31 bytes pad to 32
    // and come back as 31. Only the check of the secret's length can refuse the entry.
    ASSERT_TRUE(EncryptSecret(vMasterKey, LockedByteVector(vKeys[0].begin(), vKeys[0].end() - 1),
                              store.PubKey(0).GetHash(), vchShort));
    store.ReplaceCiphertext(0, vchShort);
    EXPECT_FALSE(store.Unlock(vMasterKey));
    EXPECT_TRUE(store.IsLocked());
}

// Keys that decrypt only in part are a damaged store, wherever the broken one is: the store
// stays locked, the caller is told, and the process runs on. A wrong key is no damage.
TEST_F(CryptoKeyStoreTest, KeysThatDecryptOnlyInPartLeaveTheStoreLockedAsDamaged)
{
    for (size_t nBroken = 0; nBroken < 3; nBroken++) {
        SCOPED_TRACE(nBroken);
        // A new store each round has not yet passed a full check, so Unlock looks at all three
        // entries. A store unlocked before would look at the first alone and miss damage at 1 or
        // 2.
        TestKeyStore store;
        MakeEncryptedStore(store, 3);
        store.ReplaceCiphertext(nBroken, std::vector<unsigned char>(48, 0));
        UnlockFailure failure = UnlockFailure::NONE;
        EXPECT_FALSE(store.Unlock(LockedByteVector(32, 0x43), &failure));
        // No entry decrypts under the wrong key, so nothing points to damage and the caller's
        // value stays NONE.
        EXPECT_EQ(failure, UnlockFailure::NONE);
        const std::string strLog = CaptureLog([&] { EXPECT_FALSE(store.Unlock(vMasterKey, &failure)); });
        EXPECT_EQ(failure, UnlockFailure::KEYS_DAMAGED);
        EXPECT_NE(strLog.find("The wallet is probably corrupted: Some keys decrypt but not all."), std::string::npos);
        EXPECT_TRUE(store.IsLocked());
        CKey key;
        // back() is a key of this round's store. In round 1 vKeys holds six keys and vKeys[0]
        // belongs to the store of round 0, so looking that one up would fail even if this store
        // were unlocked.
        EXPECT_FALSE(store.GetKey(vKeys.back().GetPubKey().GetID(), key));
    }
}

TEST_F(CryptoKeyStoreTest, RefusalsOfLockedAndPlainStores)
{
    CCryptoKeyStore plain;
    CKey key;
    key.MakeNewKey(true);
    ASSERT_TRUE(plain.AddKey(key));
    // The plain key stands in the way of turning encrypted, so Lock fails and the store stays
    // plain.
    EXPECT_FALSE(plain.Lock());
    EXPECT_FALSE(plain.IsCrypted());
    EXPECT_FALSE(plain.AddCryptedKey(key.GetPubKey(), std::vector<unsigned char>(48, 1)));

    TestKeyStore store;
    MakeEncryptedStore(store, 1);
    CKey other;
    other.MakeNewKey(true);
    // A locked store has no master key to encrypt the new secret with. The same call succeeds
    // below once the store is unlocked.
    EXPECT_FALSE(store.AddKeyPubKey(other, other.GetPubKey()));
    // An encrypted store knows public keys only from its entries.
    CPubKey pubkey;
    EXPECT_FALSE(store.GetPubKey(other.GetPubKey().GetID(), pubkey));
    ASSERT_TRUE(store.GetPubKey(vKeys[0].GetPubKey().GetID(), pubkey));
    EXPECT_EQ(pubkey, vKeys[0].GetPubKey());

    // A secret secp256k1 refuses gives a key, marked invalid.
    ASSERT_TRUE(store.Unlock(vMasterKey));
    std::vector<unsigned char> vchZero;
    // Zero lies outside the valid range for a secret, but it is 32 bytes long and decrypts
    // normally. GetKey therefore returns true, and a caller has to ask IsValid() as well.
    ASSERT_TRUE(EncryptSecret(vMasterKey, LockedByteVector(32, 0), other.GetPubKey().GetHash(), vchZero));
    ASSERT_TRUE(store.AddCryptedKey(other.GetPubKey(), vchZero));
    CKey keyOut;
    EXPECT_TRUE(store.GetKey(other.GetPubKey().GetID(), keyOut));
    EXPECT_FALSE(keyOut.IsValid());
    // Adding the real secret under the same public key replaces the zero entry, so the next GetKey
    // gives a valid key.
    EXPECT_TRUE(store.AddKeyPubKey(other, other.GetPubKey()));
    ASSERT_TRUE(store.GetKey(other.GetPubKey().GetID(), keyOut));
    EXPECT_TRUE(keyOut.IsValid());
}

TEST_F(CryptoKeyStoreTest, TheFirstUnlockMakesAndStoresASeed)
{
    TestKeyStore store;
    MakeEncryptedStore(store, 2);
    const std::string strLog = CaptureLog([&] { ASSERT_TRUE(store.Unlock(vMasterKey)); });
    EXPECT_NE(strLog.find("Unlock: first run of zzelq wallet detected, new seed generated. Seedhash="),
              std::string::npos);
    ASSERT_EQ(zwallet.vSetSeed.size(), 1u);
    EXPECT_TRUE(zwallet.vSetSeed[0].fResetCount);
    EXPECT_EQ(zwallet.nGeneratePool, 1);

    CWalletDB walletdb("wallet.dat", "r");
    uint256 hashSeed;
    ASSERT_TRUE(walletdb.ReadSeedHash(hashSeed));
    const uint256 seed = zwallet.vSetSeed[0].seed;
    // The stored hash is that of the plain seed, and it also names the seed's own record.
    EXPECT_EQ(hashSeed, Hash(seed.begin(), seed.end()));
    EXPECT_NE(strLog.find(hashSeed.GetHex()), std::string::npos);
    // Stored encrypted: 48 bytes and their count.
    EXPECT_EQ(SeedRecordSize(hashSeed), 49u);
    // Starts at 7 so that a read which left it untouched could not pass for a stored 0.
    uint32_t nCount = 7;
    ASSERT_TRUE(walletdb.ReadZZELQCount(nCount));
    EXPECT_EQ(nCount, 0u);
    walletdb.Close();

    // Later unlocks hand the stored seed over, the count kept; a lock clears it.
    const int nCleared = zwallet.nClearSeed;
    ASSERT_TRUE(store.Lock());
    // Compared with the count taken just before, since locks made during the set-up may have been
    // counted too.
    EXPECT_EQ(zwallet.nClearSeed, nCleared + 1);
    ASSERT_TRUE(store.Unlock(vMasterKey));
    ASSERT_EQ(zwallet.vSetSeed.size(), 2u);
    EXPECT_EQ(zwallet.vSetSeed[1].seed, seed);
    EXPECT_FALSE(zwallet.vSetSeed[1].fResetCount);
    EXPECT_EQ(zwallet.nGeneratePool, 1);
}

TEST_F(CryptoKeyStoreTest, ASeedStoredBeforeEncryptionIsFoundAndThenEncrypted)
{
    TestKeyStore store;
    store.SetSeedWalletFile("wallet.dat");
    CKey key;
    key.MakeNewKey(true);
    ASSERT_TRUE(store.AddKey(key));
    uint256 seed;
    seed.SetHex("00000000000000000000000000000000000000000000000000000000000000a1");
    const uint256 hashSeed = Hash(seed.begin(), seed.end());
    ASSERT_TRUE(store.AddDeterministicSeed(seed));
    // Still plain: 32 bytes of seed and one byte for their count. Encryption pads the seed to 48
    // bytes, which makes the record 49.
    EXPECT_EQ(SeedRecordSize(hashSeed), 33u);

    ASSERT_TRUE(store.EncryptKeys(vMasterKey));
    ASSERT_TRUE(store.Lock());
    uint256 seedOut;
    // Once the store is encrypted, a locked one refuses to read or save a seed, even though the
    // record on disk is still the plain one.
    const std::string strLocked = CaptureLog([&] { EXPECT_FALSE(store.GetDeterministicSeed(hashSeed, seedOut)); });
    EXPECT_NE(strLocked.find("GetDeterministicSeed: Failed to read seed; wallet is locked"), std::string::npos);
    const std::string strSave = CaptureLog([&] { EXPECT_FALSE(store.AddDeterministicSeed(seed)); });
    EXPECT_NE(strSave.find("AddDeterministicSeed: Failed to save since wallet is locked"), std::string::npos);

    ASSERT_TRUE(store.Unlock(vMasterKey));
    ASSERT_TRUE(store.GetDeterministicSeed(hashSeed, seedOut));
    EXPECT_EQ(seedOut, seed);
    // The unlock stored it again, encrypted under the same key.
    EXPECT_EQ(SeedRecordSize(hashSeed), 49u);
    ASSERT_TRUE(store.GetDeterministicSeed(hashSeed, seedOut));
    EXPECT_EQ(seedOut, seed);
}

TEST_F(CryptoKeyStoreTest, ASeedThatCannotBeReadLeavesTheStoreLocked)
{
    TestKeyStore store;
    MakeEncryptedStore(store, 1);
    {
        CWalletDB walletdb("wallet.dat", "r+");
        // Any hash without a seed record would do. Because a seed hash is present, Unlock does not
        // take this for a first run and make a new seed, but tries to read the one named and
        // fails.
        ASSERT_TRUE(walletdb.WriteSeedHash(Hash(vMasterKey.begin(), vMasterKey.end())));
    }
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(store.Unlock(vMasterKey)); });
    EXPECT_NE(strLog.find("Failed to read zZELQ seed from DB. Wallet is probably corrupt."), std::string::npos);
    // The master key is right and the entry intact, so the failure comes from the seed alone. The
    // store must still end up locked, with no key readable and no seed handed to the zerocoin
    // wallet.
    EXPECT_TRUE(store.IsLocked());
    CKey key;
    EXPECT_FALSE(store.GetKey(vKeys[0].GetPubKey().GetID(), key));
    EXPECT_TRUE(zwallet.vSetSeed.empty());
}
