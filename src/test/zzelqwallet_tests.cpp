// The deterministic zerocoin wallet: derivation from seed and count, the pool's
// generation, the seed's adoption with its count rule, and the regeneration of a mint.

#include "wallet/zzelqwallet.h"

#include "chainparams.h"
#include "key.h"
#include "test/util/walletdbsetup.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zerocoinseedinterface.h"
#include "zerocoin/coin.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const uint256 SEED_A = uint256(std::string("1f2e3d4c5b6a79880123456789abcdeffedcba98765432100f1e2d3c4b5a6978"));
const uint256 SEED_B = uint256(std::string("00000000000000000000000000000000000000000000000000000000000000b2"));

// Gives each test its own wallet file and a zerocoin wallet on SEED_A with a reset count, so
// derived values and pool counts are known in advance.
class ZerocoinWalletTest : public WalletDbTestingSetup
{
protected:
    void SetUp() override
    {
        WalletDbTestingSetup::SetUp();
        // The temporary creates the file and is gone at the end of the statement, before CWallet
        // opens the same name.
        CWalletDB("wallet.dat", "cr+");
        wallet.reset(new CWallet("wallet.dat"));
        zwallet.reset(new CzZELQWallet(*wallet));
        // The new wallet comes with a seed of its own; the next line replaces it by the fixed one.
        ASSERT_TRUE(zwallet->HasSeed());
        ASSERT_TRUE(zwallet->SetMasterSeed(SEED_A, true));
    }

    void TearDown() override
    {
        // zwallet was built on *wallet, so it has to go first.
        zwallet.reset();
        wallet.reset();
        WalletDbTestingSetup::TearDown();
    }

    // The counts in the pool without their hashes. A set drops repeats, so a count pooled under
    // two hashes would show once.
    std::set<uint32_t> PooledCounts() const
    {
        std::set<uint32_t> setCounts;
        for (const auto& entry : zwallet->GetMintPool())
            setCounts.insert(entry.second);
        return setCounts;
    }

    // Reads the file through a new handle, so it sees what was stored and not what zwallet holds
    // in memory. A seed without records gives 0.
    size_t StoredPoolRecords(const uint256& hashSeed) const
    {
        auto mapPool = CWalletDB("wallet.dat").MapMintPool();
        return mapPool.count(hashSeed) ? mapPool[hashSeed].size() : 0;
    }

    std::unique_ptr<CWallet> wallet;
    std::unique_ptr<CzZELQWallet> zwallet;
};

// Both ends are included: Range(5, 7) is {5, 6, 7}. nLast has to be below the largest uint32_t, or
// n <= nLast could not turn false.
std::set<uint32_t> Range(uint32_t nFirst, uint32_t nLast)
{
    std::set<uint32_t> setCounts;
    for (uint32_t n = nFirst; n <= nLast; n++)
        setCounts.insert(n);
    return setCounts;
}

TEST_F(ZerocoinWalletTest, TheSameSeedAndCountGiveTheSameCoinAndSerialsCarryTheMarker)
{
    struct Derived {
        CBigNum bnValue, bnSerial, bnRandomness;
        CKey key;
    };
    // Goes through zwallet at each call, so the same lambda derives from SEED_B once the seed has
    // been changed at the end of the test.
    auto derive = [&](uint32_t nCount) {
        Derived d;
        zwallet->DeriveMintSecrets(zwallet->DeriveMintSeed(nCount), d.bnValue, d.bnSerial, d.bnRandomness, d.key);
        return d;
    };
    const Derived first = derive(1);
    const Derived again = derive(1);
    EXPECT_EQ(first.bnValue, again.bnValue);
    EXPECT_EQ(first.bnSerial, again.bnSerial);
    EXPECT_EQ(first.bnRandomness, again.bnRandomness);
    EXPECT_TRUE(first.key == again.key);
    EXPECT_TRUE(zwallet->DeriveMintSeed(1) != zwallet->DeriveMintSeed(2));

    const zerocoin::ZerocoinParams* params = Params().GetZerocoinParams(false);
    for (uint32_t nCount = 1; nCount <= 4; nCount++) {
        const Derived d = nCount == 1 ? first : derive(nCount);
        const std::string strSerial = d.bnSerial.GetUint256().GetHex();
        // The size has to hold before the digits are indexed. The marker is a first hex digit f
        // followed by one from 0 to c, as in f9... or f1...; a serial starting with fd, fe or ff
        // would fail.
        ASSERT_EQ(strSerial.size(), 64u);
        EXPECT_EQ(strSerial[0], 'f') << nCount;
        EXPECT_NE(std::string("0123456789abc").find(strSerial[1]), std::string::npos) << strSerial;
        EXPECT_TRUE(IsAcceptableCoinValue(params, d.bnValue));
        EXPECT_TRUE(d.key.IsCompressed());
    }

    // Another seed, another coin; the derivation of a full mint agrees with the secrets.
    zerocoin::PrivateCoin coin(params, ZQ_FIVE, false);
    CDeterministicMint dMint;
    // Count 1 again, so the coin and the hashes in the record can be compared with the secrets in
    // first.
    ASSERT_TRUE(zwallet->DeriveDeterministicMint(1, ZQ_FIVE, coin, dMint));
    EXPECT_EQ(coin.GetPublicCoin().GetValue(), first.bnValue);
    EXPECT_EQ(coin.GetVersion(), 2);
    EXPECT_EQ(dMint.GetSeedHash(), ZerocoinSeedHash(SEED_A));
    EXPECT_EQ(dMint.GetPubcoinHash(), GetPubCoinHash(first.bnValue));
    EXPECT_EQ(dMint.GetStakeHash(), SerialStakeHash(first.bnSerial));
    EXPECT_EQ(dMint.GetDenomination(), ZQ_FIVE);
    // Comes last, because every later derivation in this test would use the new seed.
    ASSERT_TRUE(zwallet->SetMasterSeed(SEED_B, true));
    EXPECT_NE(derive(1).bnValue, first.bnValue);
}

// Pinned values, taken from the plain exponentiations: a faster derivation must give every
// secret and value bit for bit.
TEST_F(ZerocoinWalletTest, TheDerivationOfPinnedCountsIsUnchanged)
{
    // The rows hold only for SEED_A, which SetUp adopts. The coin value is pinned through its
    // hash, the three secrets directly.
    struct Case {
        uint32_t nCount;
        const char* pubcoinHash;
        const char* serial;
        const char* randomness;
        const char* privkey;
    };
    const Case cases[] = {
        {1, "6e6a3f758c1257e78dc388cb03a38f548fe55334f7a33f3f0e082534f28f8f4c",
         "f92b316b6cd6f2cab88894ca6c4058dbead6b8acdae473ee93acd7d83da7d987",
         "878f9e2c4c578f60d38f71c6a6684fe49f9c5029cba3cf11115e9bde3f644d8b",
         "bb6eb7b129a7ccf7b88f29af87be60e97b089df488c040af4f2d1f45ad018c68"},
        {2, "e3d7ea65ccb3bf0e2a44417ac0482566a5dccbe72c01161e32ae1f251fcafa33",
         "f9ceee870015c57a9dc8a8cf30db2899cadf02ad64991ee7ba6a9c8288f439ed",
         "2702984d9a7b8307684a127b564d0b964f830d9133ab88a33e925876593b12b2",
         "774efb78fb89a92d9a54827b8c77b277823e2578c4eddfb44e4ae3997359fa91"},
        {24, "ca3001d604884c7759eaa62b33e8c0fa8cdc533239f7c1e585b4c7b3a175745e",
         "f1324d82f1c0e4ba34b1ca51276af747b249d97662f729bf4ef9af7e856d5f9d",
         "12fdf7d3ba54b732bde16102df554310817f2721538e90a4eb4d614ed546e84e",
         "bdf781f57341056f135767cd5f86dec69cfc893c2f80fccb77de483a5de91e02"},
    };
    for (const Case& c : cases) {
        CBigNum bnValue, bnSerial, bnRandomness;
        CKey key;
        zwallet->DeriveMintSecrets(zwallet->DeriveMintSeed(c.nCount), bnValue, bnSerial, bnRandomness, key);
        EXPECT_EQ(GetPubCoinHash(bnValue).GetHex(), c.pubcoinHash) << c.nCount;
        EXPECT_EQ(bnSerial.GetHex(), c.serial) << c.nCount;
        EXPECT_EQ(bnRandomness.GetHex(), c.randomness) << c.nCount;
        EXPECT_EQ(key.GetPrivKeyAs256().GetHex(), c.privkey) << c.nCount;
        EXPECT_TRUE(key.IsCompressed());
    }
}

TEST_F(ZerocoinWalletTest, PoolGenerationDerivesOnlyTheCountsOfItsRangeThatAreNotPooled)
{
    const uint256 hashSeed = ZerocoinSeedHash(SEED_A);
    // The arguments are the first count and how many: 5 and 3 give 5, 6 and 7.
    zwallet->GenerateMintPool(5, 3);
    EXPECT_EQ(PooledCounts(), Range(5, 7));
    // The range past the last count derives nothing instead of wrapping around.
    zwallet->GenerateMintPool(4294967290u, 100);
    // In 32 bits 4294967290 + 100 would wrap to 94. The whole request is dropped, including the
    // few counts that would still fit.
    EXPECT_EQ(PooledCounts(), Range(5, 7));

    // Without arguments the range is 1 to 20 here. Counts 5 to 7 are pooled already and stay; 1 to
    // 4 and 8 to 20 fill in around them.
    zwallet->GenerateMintPool();
    EXPECT_EQ(PooledCounts(), Range(1, 20));
    // Twenty records, not 23: the three counts pooled earlier are not stored a second time.
    EXPECT_EQ(StoredPoolRecords(hashSeed), 20u);
    uint32_t nNext = 0;
    uint32_t nLastGenerated = 0;
    zwallet->GetCounts(nNext, nLastGenerated);
    // No count has been used since the reset, so the next one is 1 although 20 are already
    // generated.
    EXPECT_EQ(nNext, 1u);
    EXPECT_EQ(nLastGenerated, 20u);

    // A restart (a new zerocoin wallet on the same file) loads the same pool.
    zwallet.reset(new CzZELQWallet(*wallet));
    EXPECT_TRUE(zwallet->GetMintPool().empty());
    // The constructor leaves the pool empty; it takes this call to bring the stored entries back.
    ASSERT_TRUE(zwallet->LoadPoolFromWallet());
    EXPECT_EQ(PooledCounts(), Range(1, 20));
}

TEST_F(ZerocoinWalletTest, TheZeroSeedIsRefusedAndDerivesNothing)
{
    // A refused seed leaves the one in use untouched.
    EXPECT_FALSE(zwallet->SetMasterSeed(uint256(), true));
    EXPECT_EQ(zwallet->GetMasterSeed(), SEED_A);
    zwallet->ClearSeed();
    EXPECT_FALSE(zwallet->HasSeed());
    // Without a seed the generation quietly does nothing, while the derivation of a single mint
    // below reports the failure.
    zwallet->GenerateMintPool();
    EXPECT_TRUE(zwallet->GetMintPool().empty());
    zerocoin::PrivateCoin coin(Params().GetZerocoinParams(false), ZQ_ONE, false);
    CDeterministicMint dMint;
    EXPECT_FALSE(zwallet->DeriveDeterministicMint(1, ZQ_ONE, coin, dMint));
}

TEST_F(ZerocoinWalletTest, TheCountNeverFallsBelowTheHighestRecordedCountOfTheSeed)
{
    CWalletDB walletdb("wallet.dat");
    // Three records with counts 30 and 42 for SEED_A and 90 for SEED_B. The hashes only need to
    // differ from each other.
    CDeterministicMint dMintUsed(2, 30, ZerocoinSeedHash(SEED_A), uint256(1), uint256(2), uint256(3));
    CDeterministicMint dMintArchived(2, 42, ZerocoinSeedHash(SEED_A), uint256(4), uint256(5), uint256(6));
    CDeterministicMint dMintOtherSeed(2, 90, ZerocoinSeedHash(SEED_B), uint256(7), uint256(8), uint256(9));
    ASSERT_TRUE(walletdb.WriteDeterministicMint(dMintUsed));
    ASSERT_TRUE(walletdb.WriteDeterministicMint(dMintArchived));
    // Archived records still count: if they were left out, the highest count of SEED_A would be 30
    // and the first two rows below would fail.
    ASSERT_TRUE(walletdb.ArchiveDeterministicOrphan(dMintArchived));
    ASSERT_TRUE(walletdb.WriteDeterministicMint(dMintOtherSeed));

    // The expected count is the larger of the starting count (0 on a reset, else the stored one)
    // and the highest recorded for the seed: max(0, 42) = 42, max(12, 42) = 42, max(50, 42) = 50.
    // The 90 of SEED_B never enters.
    struct Case {
        const char* name;
        uint32_t nStored;
        bool fReset;
        uint32_t nExpected;
    };
    const Case cases[] = {
        {"a reset on a used seed", 0, true, 42},
        {"a stored count below the recorded ones", 12, false, 42},
        {"a stored count above them", 50, false, 50},
    };
    for (const Case& c : cases) {
        // Written before the seed is set, since SetMasterSeed without a reset starts from the
        // stored count.
        ASSERT_TRUE(walletdb.WriteZZELQCount(c.nStored));
        ASSERT_TRUE(zwallet->SetMasterSeed(SEED_A, c.fReset)) << c.name;
        EXPECT_EQ(zwallet->GetCountLastUsed(), c.nExpected) << c.name;
        // The raised count must be in the file as well as in memory, or a restart would begin
        // again from the lower one.
        uint32_t nStoredNow = 0;
        ASSERT_TRUE(walletdb.ReadZZELQCount(nStoredNow));
        EXPECT_EQ(nStoredNow, c.nExpected) << c.name;
    }

    // Goes on from the 50 the last row left, and the new count is stored at once.
    ASSERT_TRUE(zwallet->IncrementCount());
    uint32_t nStored = 0;
    ASSERT_TRUE(walletdb.ReadZZELQCount(nStored));
    EXPECT_EQ(nStored, 51u);

    // Each seed has its own highest count: SEED_B gets its 90, not the 51 reached under SEED_A.
    ASSERT_TRUE(zwallet->SetMasterSeed(SEED_B, true));
    EXPECT_EQ(zwallet->GetCountLastUsed(), 90u);
}

TEST_F(ZerocoinWalletTest, RegenerationRebuildsTheMintAndRefusesAForeignOrAlteredRecord)
{
    zerocoin::PrivateCoin coin(Params().GetZerocoinParams(false), ZQ_TEN, false);
    CDeterministicMint dMint;
    ASSERT_TRUE(zwallet->DeriveDeterministicMint(3, ZQ_TEN, coin, dMint));
    // Values the derivation cannot know. Finding them in the regenerated mint shows that they are
    // taken from the record, while value, serial, randomness and key are derived anew from the
    // count.
    dMint.SetTxHash(uint256(77));
    dMint.SetHeight(310);
    dMint.SetUsed(true);

    CZerocoinMint mint;
    ASSERT_TRUE(zwallet->RegenerateMint(dMint, mint));
    EXPECT_EQ(mint.GetValue(), coin.GetPublicCoin().GetValue());
    EXPECT_EQ(mint.GetSerialNumber(), coin.GetSerialNumber());
    EXPECT_EQ(mint.GetRandomness(), coin.GetRandomness());
    EXPECT_EQ(mint.GetVersion(), 2);
    EXPECT_EQ(mint.GetDenomination(), ZQ_TEN);
    EXPECT_EQ(mint.GetTxHash(), uint256(77));
    EXPECT_EQ(mint.GetHeight(), 310);
    EXPECT_TRUE(mint.IsUsed());
    CKey key;
    ASSERT_TRUE(mint.GetKeyPair(key));
    EXPECT_TRUE(key.GetPubKey() == coin.GetPubKey());

    CDeterministicMint dMintAltered = dMint;
    // Seed hash and count still fit; only the coin hash no longer matches the value derived from
    // them.
    dMintAltered.SetPubcoinHash(uint256(1));
    EXPECT_FALSE(zwallet->RegenerateMint(dMintAltered, mint));
    // The record is unaltered this time, but its seed hash is that of SEED_A.
    ASSERT_TRUE(zwallet->SetMasterSeed(SEED_B, true));
    EXPECT_FALSE(zwallet->RegenerateMint(dMint, mint));
}

TEST_F(ZerocoinWalletTest, AnEncryptedWalletForgetsTheSeedAtLockAndRefillsThePoolAtUnlock)
{
    // Lock and Unlock are called on wallet alone below, and reach zwallet through this
    // registration.
    SetZerocoinSeedInterface(zwallet.get());
    {
        LOCK(wallet->cs_wallet);
        wallet->GenerateNewKey();
    }
    const LockedString strPassphrase("correct horse");
    ASSERT_TRUE(wallet->EncryptWallet(strPassphrase));
    ASSERT_TRUE(wallet->Lock());
    EXPECT_FALSE(zwallet->HasSeed());
    // While the wallet is locked no other seed can be adopted either.
    EXPECT_FALSE(zwallet->SetMasterSeed(SEED_B, true));

    // A restart with the wallet locked: no seed, no pool until the unlock.
    SetZerocoinSeedInterface(nullptr);
    // The interface was cleared first, because reset destroys the object it pointed to; the new
    // object is registered once it exists.
    zwallet.reset(new CzZELQWallet(*wallet));
    SetZerocoinSeedInterface(zwallet.get());
    EXPECT_FALSE(zwallet->HasSeed());
    zwallet->GenerateMintPool();
    EXPECT_TRUE(zwallet->GetMintPool().empty());

    // The new zwallet was never given a seed, so SEED_A can only come from what the wallet stored.
    // The pool is filled by the unlock itself, with no call to GenerateMintPool.
    ASSERT_TRUE(wallet->Unlock(strPassphrase));
    EXPECT_EQ(zwallet->GetMasterSeed(), SEED_A);
    EXPECT_EQ(PooledCounts(), Range(1, 20));
}

} // namespace
