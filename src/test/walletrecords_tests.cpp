// The wallet records: their key bytes, the overwrite and counter rules of the writers,
// the value layouts of accounting entries, deterministic and zerocoin mints, and the
// zerocoin, seed, mint-pool, automint and precompute records.

#include "wallet/walletdb.h"

#include "base58.h"
#include "hash.h"
#include "key.h"
#include "test/util/outputcapture.h"
#include "test/util/walletdbsetup.h"
#include "test/util/walletsample.h"
#include "utilstrencodings.h"
#include "wallet/addressbookdata.h"
#include "wallet/orderpos.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Used for comparisons that fail, because gtest then prints legible hex rather than raw bytes with
// embedded zeros.
std::string Hex(const std::string& str)
{
    return BytesToHex(str.begin(), str.end());
}

// Hashes the raw characters with no length prefix. HashOf(WalletBytes(x)) therefore differs from
// hashing the plain text of x, and the tests use both forms.
uint256 HashOf(const std::string& str)
{
    return Hash(str.begin(), str.end());
}

class WalletRecordsTest : public WalletDbTestingSetup
{
protected:
    // Maps raw key bytes to raw value bytes, so a lookup needs the key serialized with
    // WalletBytes. The tests use at(), which throws on an absent record and so fails the test
    // instead of comparing against an empty string.
    std::map<std::string, std::string> Records() { return ReadAllRecords("wallet.dat"); }

    // Makes a fresh random compressed key on each call, so tests can compare its bytes only with
    // what they derive from the same key. Pass pkey when the private half is needed as well.
    static CPubKey NewPubKey(CKey* pkey = nullptr)
    {
        CKey key;
        key.MakeNewKey(true);
        if (pkey != nullptr)
            *pkey = key;
        return key.GetPubKey();
    }
};

} // namespace

// Pins the on-disk key format. A change in a type string or in the width of an id field would
// leave existing records unreachable, although writing and reading with the new code would still
// agree.
TEST_F(WalletRecordsTest, RecordKeysAreTheTypeStringThenTheIdFields)
{
    uint256 hash;
    // SetHex takes the digits most significant first while the bytes are stored least significant
    // first. That is why the expected "tx" key below runs from ff down to 00.
    hash.SetHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    struct Case {
        std::string strKey;
        std::string strHex;
    };
    // A string is its length byte and its characters, and integers are little-endian. For "pool"
    // with 5 that gives 04, then 706f6f6c, then 05 and seven zero bytes. A key that is a string
    // alone, such as "dzc", has nothing after the characters.
    const std::vector<Case> vCases = {
        {WalletBytes(std::make_pair(std::string("pool"), int64_t{5})), "04706f6f6c0500000000000000"},
        {WalletBytes(std::make_pair(std::string("multisend"), uint32_t{1})), "096d756c746973656e6401000000"},
        {WalletBytes(std::string("dzc")), "03647a63"},
        {WalletBytes(std::make_pair(std::string("tx"), hash)),
         "027478ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100"},
    };
    for (const Case& c : vCases)
        EXPECT_EQ(Hex(c.strKey), c.strHex);
    // One length byte, two characters and 32 hash bytes make 35. The eight letters of "zerocoin"
    // make it 1 + 8 + 32 = 41.
    EXPECT_EQ(WalletBytes(std::make_pair(std::string("tx"), hash)).size(), 35u);
    EXPECT_EQ(WalletBytes(std::make_pair(std::string("zerocoin"), hash)).size(), 41u);
}

// Walks through the writers that protect an existing record and those that replace it. The steps
// share one database and build on each other: the encrypted write needs the plain records that the
// first WriteKey left behind.
TEST_F(WalletRecordsTest, KeyWritersKeepOrReplaceAsTheirRulesSay)
{
    CWalletDB walletdb("wallet.dat", "cr+");
    CKey key;
    const CPubKey pubkey = NewPubKey(&key);
    const CPrivKey privkey = key.GetPrivKey();
    ASSERT_TRUE(walletdb.WriteKey(pubkey, privkey, CKeyMetadata(1234)));
    // The value is the private key and the double SHA-256 of public and private key.
    std::string strPub(pubkey.begin(), pubkey.end());
    // The checksum runs over the bare bytes of both keys, public key first. The stored private key
    // in front of it does carry its length prefix, hence WalletBytes(privkey) below but strPriv
    // here.
    std::string strPriv(privkey.begin(), privkey.end());
    EXPECT_EQ(Records().at(WalletBytes(std::make_pair(std::string("key"), pubkey))),
              WalletBytes(privkey) + WalletBytes(HashOf(strPub + strPriv)));
    // Metadata is a four-byte version, 1, and an eight-byte creation time: 1234 is 0x04d2, stored
    // as d2 04 and six zero bytes.
    EXPECT_EQ(Hex(Records().at(WalletBytes(std::make_pair(std::string("keymeta"), pubkey)))),
              "01000000d204000000000000");

    // Existing metadata stops a second plain key write before its key record.
    const CPubKey pubkey2 = NewPubKey();
    // Only the metadata is planted, with no "key" record for pubkey2. The refusal below can
    // therefore come only from the metadata, and the Exists check shows that no key record was
    // written on the way.
    ASSERT_TRUE(walletdb.Write(std::make_pair(std::string("keymeta"), pubkey2), CKeyMetadata(1)));
    EXPECT_FALSE(walletdb.WriteKey(pubkey2, privkey, CKeyMetadata(2)));
    EXPECT_FALSE(walletdb.Exists(std::make_pair(std::string("key"), pubkey2)));

    // An encrypted key replaces the metadata and the plain forms, but not another "ckey".
    ASSERT_TRUE(walletdb.Write(std::make_pair(std::string("wkey"), pubkey), std::string("old")));
    // Any bytes will do as the encrypted secret, since nothing here decrypts them. The later
    // attempt uses 8 instead of 7, so it offers a different value for the same public key.
    const std::vector<unsigned char> vchCrypted(48, 7);
    ASSERT_TRUE(walletdb.WriteCryptedKey(pubkey, vchCrypted, CKeyMetadata(99)));
    EXPECT_FALSE(walletdb.Exists(std::make_pair(std::string("key"), pubkey)));
    EXPECT_FALSE(walletdb.Exists(std::make_pair(std::string("wkey"), pubkey)));
    CKeyMetadata meta;
    ASSERT_TRUE(walletdb.Read(std::make_pair(std::string("keymeta"), pubkey), meta));
    // The time was 1234 after the plain write, so 99 shows that this writer overwrites metadata
    // where WriteKey refuses to.
    EXPECT_EQ(meta.nCreateTime, 99);
    // Refused because a "ckey" record for this public key exists. The metadata was read before
    // this call, so the test says nothing about whether a refused call still touches it.
    EXPECT_FALSE(walletdb.WriteCryptedKey(pubkey, std::vector<unsigned char>(48, 8), CKeyMetadata(100)));

    // A stored redeem script is kept.
    const CScript script = CScript() << OP_TRUE;
    const CScript script2 = CScript() << OP_FALSE;
    ASSERT_TRUE(walletdb.WriteCScript(Hash160(script.begin(), script.end()), script));
    // script2 is deliberately filed under the hash of script. Under its own hash it would be a new
    // record and the write would not meet the stored one.
    EXPECT_FALSE(walletdb.WriteCScript(Hash160(script.begin(), script.end()), script2));
    CScript scriptRead;
    ASSERT_TRUE(walletdb.Read(std::make_pair(std::string("cscript"), Hash160(script.begin(), script.end())),
                              scriptRead));
    EXPECT_EQ(scriptRead, script);

    // An invalid default key is the single byte 0 and reads back invalid.
    ASSERT_TRUE(walletdb.WriteDefaultKey(CPubKey()));
    EXPECT_EQ(Records().at(WalletBytes(std::string("defaultkey"))), std::string(1, '\0'));
    // Starts from a valid key, so the invalid result below must come from the read and not from a
    // default-constructed object.
    CPubKey pubkeyRead = pubkey;
    ASSERT_TRUE(walletdb.Read(std::string("defaultkey"), pubkeyRead));
    EXPECT_FALSE(pubkeyRead.IsValid());
}

// Checks how far each writer moves nWalletDBUpdated, and then the bytes that those same writers
// left. The record checks in the second half depend on the writes made in the first.
TEST_F(WalletRecordsTest, WritersCountAsTheirTableSays)
{
    CWalletDB walletdb("wallet.dat", "cr+");
    // Returns the difference and not the counter itself, because the counter is global and may
    // already be above zero when the test starts.
    auto counted = [](const std::function<void()>& fn) {
        const unsigned int nBefore = nWalletDBUpdated;
        fn();
        return nWalletDBUpdated - nBefore;
    };
    const std::vector<std::pair<std::string, std::string>> vEmpty;
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteName("addr", "label")); }), 1u);
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WritePool(1, CKeyPool(5, NewPubKey()))); }), 1u);
    // This test writes no pool entry 7. Erasing an absent record still succeeds and still counts.
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.ErasePool(7)); }), 1u);
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteMSettings(true, false, 12)); }), 1u);
    // The lists count once, an empty one too, and write one record per element.
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteMultiSend({})); }), 1u);
    // Elements are numbered from 0, so "a" goes to index 0 and "b" to index 1. The counter moves
    // by one although two records are written.
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteMultiSend({{"a", 10}, {"b", 20}})); }), 1u);
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.EraseMSDisabledAddresses({"x", "y", "z"})); }), 1u);
    // These leave the counter alone.
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteVersion(61000)); }), 0u);
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteMinVersion(60000)); }), 0u);
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteAccount("acc", CAccount())); }), 0u);
    EXPECT_EQ(counted([&] { EXPECT_TRUE(walletdb.WriteZZELQCount(3)); }), 0u);

    const std::map<std::string, std::string> mapRecords = Records();
    // Index 1 holds the second element: length 01, 62 for "b", then 20 as 14000000.
    EXPECT_EQ(Hex(mapRecords.at(WalletBytes(std::make_pair(std::string("multisend"), uint32_t{1})))), "016214000000");
    // One byte for each flag, 01 and 00, then 12 as a four-byte integer.
    EXPECT_EQ(Hex(mapRecords.at(WalletBytes(std::string("msettingsv2")))), "01000c000000");
    // The key-pool value: the stream version, the time, the public key.
    const std::string strPool = mapRecords.at(WalletBytes(std::make_pair(std::string("pool"), int64_t{1})));
    // 40420f00 is 1000000 in little-endian order, and the time 5 takes the next eight bytes. The
    // comparison stops after 12 bytes because the public key behind them is random.
    EXPECT_EQ(Hex(strPool.substr(0, 12)), "40420f000500000000000000");
    CKeyPool pool;
    ASSERT_TRUE(walletdb.ReadPool(1, pool));
    EXPECT_EQ(pool.nTime, 5);
    CAccount account;
    // A valid key is put in first, so that the invalid one found after ReadAccount proves the
    // stored empty account replaced it.
    account.vchPubKey = NewPubKey();
    EXPECT_TRUE(walletdb.ReadAccount("acc", account));
    EXPECT_FALSE(account.vchPubKey.IsValid());
    EXPECT_FALSE(walletdb.ReadAccount("none", account));
}

// Covers two records that keep the order position as text under "n" in a string map. A wallet
// transaction stores the map as a field of its own, while an accounting entry hides it behind a 0
// byte in the comment.
TEST_F(WalletRecordsTest, WalletTransactionsAndAccountingEntriesCarryTheirMapsInTheStoredForm)
{
    StandInWalletTx wtx;
    wtx.tx.nVersion = 1;
    wtx.tx.vout.resize(1);
    wtx.tx.vout[0].nValue = 5;
    wtx.strFromAccount = "";
    wtx.nOrderPos = 7;
    wtx.nTimeSmart = 1600000000;
    wtx.nTimeReceived = 42;
    // The fields must be final before this copy is made: its hash is the record's id, and its
    // bytes are the start of the expected value.
    const CTransaction tx(wtx.tx);
    {
        CWalletDB walletdb("wallet.dat", "cr+");
        const unsigned int nBefore = nWalletDBUpdated;
        ASSERT_TRUE(walletdb.WriteTx(tx.GetHash(), wtx));
        EXPECT_EQ(nWalletDBUpdated - nBefore, 1u);
    }
    const std::string strValue = Records().at(WalletBytes(std::make_pair(std::string("tx"), tx.GetHash())));
    // The map is stored in key order with numbers as decimal text. An empty account name is still
    // written as an entry rather than left out.
    const mapValue_t mapExpected = {{"fromaccount", ""}, {"n", "7"}, {"timesmart", "1600000000"}};
    // The explicit lengths matter, since a literal converted without one would end at its first
    // zero byte. In the last ten bytes the receive time 42 appears as 2a000000 after four zero
    // bytes.
    EXPECT_EQ(strValue, WalletBytes(tx) + std::string(32, '\0') + std::string("\x00\xff\xff\xff\xff\x00", 6) +
                            WalletBytes(mapExpected) + std::string("\x00", 1) +
                            std::string("\x00\x00\x00\x00\x2a\x00\x00\x00\x00\x00", 10));

    // Order positions: -1 stores no "n"; a map without "n" reads -1.
    mapValue_t mapValue;
    WriteOrderPos(-1, mapValue);
    EXPECT_TRUE(mapValue.empty());
    int64_t nOrderPos = 0;
    ReadOrderPos(nOrderPos, mapValue);
    EXPECT_EQ(nOrderPos, -1);
    // The number is parsed leniently: the leading space is skipped and parsing stops at the x,
    // which leaves -12.
    mapValue["n"] = " -12x";
    ReadOrderPos(nOrderPos, mapValue);
    EXPECT_EQ(nOrderPos, -12);

    struct Case {
        std::string strComment;
        int64_t nOrderPos;
        std::vector<char> vExtra;
        std::string strStoredComment;
    };
    // The stored comment for position 5 is "rent", a 0 byte, a map count of 1, then "n" and "5"
    // each with a length byte: 4 + 1 + 1 + 2 + 2 = 10. Extra bytes follow directly, giving 12.
    // With neither position nor extra bytes the comment is stored as it is. The literal is split
    // before the 5 because \x015 would be read as a single escape.
    const std::vector<Case> vCases = {
        {"plain", -1, {}, "plain"},
        {"rent", 5, {}, std::string("rent\0\x01\x01n\x01" "5", 10)},
        {"rent", 5, {'x', 'y'}, std::string("rent\0\x01\x01n\x01" "5xy", 12)},
    };
    for (const Case& c : vCases) {
        CAccountingEntry entry;
        entry.strAccount = "acc";
        entry.nCreditDebit = -3;
        entry.nTime = 9;
        entry.strOtherAccount = "other";
        entry.strComment = c.strComment;
        entry.nOrderPos = c.nOrderPos;
        entry.vExtra = c.vExtra;
        const std::string strStored = WalletBytes(entry);
        // The account "acc" does not appear in the value; it is part of the record's key, as the
        // "acentry" lookup below shows.
        EXPECT_EQ(strStored, WalletBytes(int32_t{1000000}) + WalletBytes(int64_t{-3}) + WalletBytes(int64_t{9}) +
                                 WalletBytes(std::string("other")) + WalletBytes(c.strStoredComment))
            << c.strComment;
        // Serializing must not leave the "n" it writes behind in the caller's map. The same holds
        // after reading, where the position moves to nOrderPos and the map ends up empty.
        EXPECT_TRUE(entry.mapValue.empty());
        CAccountingEntry read;
        CDataStream ss(strStored.data(), strStored.data() + strStored.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        ss >> read;
        EXPECT_EQ(read.strComment, c.strComment);
        EXPECT_EQ(read.nOrderPos, c.nOrderPos);
        EXPECT_EQ(read.vExtra, c.vExtra);
        EXPECT_TRUE(read.mapValue.empty());
    }
    // A stored comment without a 0 byte has no order position, whatever its text.
    CAccountingEntry entry;
    entry.strComment = "n=5";
    const std::string strStored = WalletBytes(entry);
    CDataStream ss(strStored.data(), strStored.data() + strStored.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    CAccountingEntry read;
    // Set to something other than -1 so that the check proves the read resets it.
    read.nOrderPos = 3;
    ss >> read;
    EXPECT_EQ(read.nOrderPos, -1);

    // The unnumbered write takes the next entry number.
    CWalletDB walletdb("wallet.dat", "r+");
    // The counter is advanced before it is used, so 40 leads to a record numbered 41. The key is
    // the type string, the account name and then the number.
    nAccountingEntryNumber = 40;
    entry.strAccount = "acc";
    ASSERT_TRUE(walletdb.WriteAccountingEntry(entry));
    EXPECT_EQ(Records().count(WalletBytes(std::make_pair(std::string("acentry"),
                                                         std::make_pair(std::string("acc"), uint64_t{41})))),
              1u);
    EXPECT_EQ(CAddressBookData().purpose, "unknown");
}

// Needs no database, as it only serializes and parses. The layout is a version byte, a four-byte
// count, five 32-byte hashes, four bytes each for height and denomination, and a used byte: 1 + 4
// + 160 + 4 + 4 + 1 = 174.
TEST(DeterministicMintRecord, StoresItsFieldsInOrderIn174Bytes)
{
    const CDeterministicMint dMintDefault;
    EXPECT_EQ(WalletBytes(dMintDefault), std::string(1, '\x02') + std::string(173, '\0'));
    EXPECT_EQ(dMintDefault.ToString(), " DeterministicMint:\n   version=2\n   count=0\n   hashseed=" +
                                           std::string(64, '0') + "\n   hashSerial=" + std::string(64, '0') +
                                           "\n   hashStake=" + std::string(64, '0') + "\n   hashPubcoin=" +
                                           std::string(64, '0') + "\n   txid=" + std::string(64, '0') +
                                           "\n   height=0\n   denom=0\n   isUsed=0\n");

    const uint256 hashSeed = HashOf("seed");
    const uint256 hashSerial = HashOf("serial");
    const uint256 hashPubcoin = HashOf("pubcoin");
    const uint256 hashStake = HashOf("stake");
    // The constructor takes the pubcoin hash before the stake hash, but the record stores the
    // stake hash first. Swapping them would keep the size at 174, so the two substr checks below
    // are what catches it.
    CDeterministicMint dMint(2, 7, hashSeed, hashSerial, hashPubcoin, hashStake);
    dMint.SetDenomination(ZQ_FIFTY);
    dMint.SetHeight(300);
    const std::string str = WalletBytes(dMint);
    ASSERT_EQ(str.size(), 174u);
    EXPECT_EQ(str.substr(69, 32), std::string(hashStake.begin(), hashStake.end()));
    EXPECT_EQ(str.substr(101, 32), std::string(hashPubcoin.begin(), hashPubcoin.end()));
    // Offset 165 is where the height begins: 300 is 0x12c, stored as 2c010000. The denomination 50
    // follows as 32000000, and the used byte is 00.
    EXPECT_EQ(Hex(str.substr(165, 9)), "2c0100003200000000");

    // Unknown denominations read as none, any non-zero used byte as used; 173 bytes fail.
    std::string strOdd = str;
    // Byte 169 is the low byte of the denomination, so 50 becomes 2, which is no known
    // denomination. Byte 173 is the used flag.
    strOdd[169] = 2;
    strOdd[173] = 7;
    CDataStream ss(strOdd.data(), strOdd.data() + strOdd.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    CDeterministicMint read;
    ss >> read;
    EXPECT_EQ(read.GetDenomination(), ZQ_ERROR);
    EXPECT_TRUE(read.IsUsed());
    EXPECT_EQ(read.GetCount(), 7u);
    // Leaves off just the used byte. A short record must throw rather than read as unused.
    CDataStream ssShort(str.data(), str.data() + 173, SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    EXPECT_THROW(ssShort >> read, std::ios_base::failure);
}

// Pins the zerocoin mint value, whose tail grew over time: the oldest form has neither version nor
// key, so the reader must accept a value that ends early at exactly that point and reject one cut
// elsewhere in the key.
TEST(ZerocoinMintRecord, StoredFormsOfEveryVersion)
{
    const CZerocoinMint mintDefault;
    // The first twelve zero bytes are the used flag, three zero big numbers of one byte each, and
    // two four-byte integers. After the 32-byte transaction id come version 1 and an empty key.
    EXPECT_EQ(Hex(WalletBytes(mintDefault)), "00000000" "00000000" "00000000" + std::string(64, '0') + "0100");
    // The output index is not part of the stored value; a -1 there would show as ff bytes in the
    // hex above.
    EXPECT_EQ(mintDefault.GetOutputIndex(), -1);

    const LockedByteVector vchKey(214, 0x5a);
    CZerocoinMint mint(ZQ_FIVE, CBigNum(1000), CBigNum(2), CBigNum(3), true, 2, &vchKey);
    mint.SetHeight(9);
    const std::string str = WalletBytes(mint);
    // The order differs from the constructor's: the value 1000 is its second argument but is
    // stored after the 2 and the 3.
    const std::string strHead = WalletBytes(true) + WalletBytes(CBigNum(2)) + WalletBytes(CBigNum(3)) +
                                WalletBytes(CBigNum(1000)) + WalletBytes(int32_t{5}) + WalletBytes(int32_t{9}) +
                                std::string(32, '\0');
    // A length below 253 takes a single byte, so the 214-byte key has a one-byte prefix.
    EXPECT_EQ(str, strHead + "\x02" + std::string(1, static_cast<char>(214)) + std::string(214, 0x5a));

    // The oldest form ends after the transaction id: version 1, no key.
    auto read = [](const std::string& strValue, CZerocoinMint& mintOut) {
        CDataStream ss(strValue.data(), strValue.data() + strValue.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        ss >> mintOut;
        return ss.size();
    };
    CZerocoinMint mintRead;
    EXPECT_EQ(read(strHead, mintRead), 0u);
    EXPECT_EQ(mintRead.GetVersion(), 1);
    EXPECT_TRUE(mintRead.GetPrivKey().empty());
    EXPECT_TRUE(mintRead.IsUsed());
    // A version above 2 reads as 1 and leaves the key bytes unread.
    CZerocoinMint mintV3;
    // Four bytes follow the head. The version byte 3 is consumed, and the key's length byte and
    // its two characters remain, which makes three.
    EXPECT_EQ(read(strHead + "\x03\x02zz", mintV3), 3u);
    EXPECT_EQ(mintV3.GetVersion(), 1);
    EXPECT_TRUE(mintV3.GetPrivKey().empty());
    // A value that ends inside the key fails.
    CZerocoinMint mintBad;
    // The length still announces 214 key bytes but only 213 are there.
    EXPECT_THROW(read(str.substr(0, str.size() - 1), mintBad), std::ios_base::failure);

    // Copies own their key bytes.
    std::vector<CZerocoinMint> vMints(4, mint);
    // The fifth element outgrows the four slots and forces a reallocation, so the mints are
    // carried over to new storage. A key shared between copies instead of owned would then be lost
    // or freed when clear() destroys the originals.
    vMints.push_back(mint);
    EXPECT_EQ(vMints.capacity(), 8u);
    CZerocoinMint copy(vMints[0]);
    vMints.clear();
    EXPECT_EQ(copy.GetPrivKey(), vchKey);
}

// Starts with every list empty, then moves each kind of mint from the live records to the archive
// and back. Each step relies on the state left by the one before.
TEST_F(WalletRecordsTest, ZerocoinRecordsListArchiveAndUnarchive)
{
    CWalletDB walletdb("wallet.dat", "cr+");
    EXPECT_TRUE(walletdb.ListMintedCoins().empty());
    EXPECT_TRUE(walletdb.ListArchivedZerocoins().empty());
    EXPECT_TRUE(walletdb.ListDeterministicMints().empty());
    EXPECT_TRUE(walletdb.ListSpentSerials().empty());
    EXPECT_TRUE(walletdb.MapMintPool().empty());
    std::set<CBase58Address> setAddresses;
    walletdb.LoadAutoConvertKeys(setAddresses);
    EXPECT_TRUE(setAddresses.empty());
    uint32_t nCount = 0;
    EXPECT_FALSE(walletdb.ReadZZELQCount(nCount));

    CZerocoinMint mint(ZQ_TEN, CBigNum(77), CBigNum(1), CBigNum(2), false, 1, nullptr);
    const unsigned int nBefore = nWalletDBUpdated;
    ASSERT_TRUE(walletdb.WriteZerocoinMint(mint));
    EXPECT_EQ(nWalletDBUpdated, nBefore);
    // The id comes from the mint's value, 77, and not from its height. The second write therefore
    // replaces the first record and the list still has one entry.
    mint.SetHeight(5);
    ASSERT_TRUE(walletdb.WriteZerocoinMint(mint));
    ASSERT_EQ(walletdb.ListMintedCoins().size(), 1u);
    EXPECT_EQ(walletdb.ListMintedCoins().front().GetHeight(), 5);
    // The id is the double SHA-256 of the value serialized as a big number.
    const uint256 hashPubcoin = GetPubCoinHash(CBigNum(77));
    EXPECT_EQ(hashPubcoin, HashOf(WalletBytes(CBigNum(77))));
    EXPECT_TRUE(walletdb.Exists(std::make_pair(std::string("zerocoin"), hashPubcoin)));

    ASSERT_TRUE(walletdb.ArchiveMintOrphan(mint));
    EXPECT_TRUE(walletdb.ListMintedCoins().empty());
    EXPECT_EQ(walletdb.ListArchivedZerocoins().size(), 1u);
    CZerocoinMint mintBack;
    // Unarchiving needs only the pubcoin hash; the mint itself comes back through the second
    // argument and its record returns to the live list.
    ASSERT_TRUE(walletdb.UnarchiveZerocoinMint(hashPubcoin, mintBack));
    EXPECT_EQ(walletdb.ListMintedCoins().size(), 1u);
    EXPECT_TRUE(walletdb.ListArchivedZerocoins().empty());
    CaptureLog([&] { EXPECT_FALSE(walletdb.UnarchiveZerocoinMint(HashOf("none"), mintBack)); });
    // The failed call for an unknown hash must leave the live records as they were.
    EXPECT_EQ(walletdb.ListMintedCoins().size(), 1u);

    CDeterministicMint dMint(2, 1, HashOf("s"), HashOf("serial"), HashOf("p"), HashOf("stake"));
    ASSERT_TRUE(walletdb.WriteDeterministicMint(dMint));
    ASSERT_TRUE(walletdb.ArchiveDeterministicOrphan(dMint));
    EXPECT_TRUE(walletdb.ListDeterministicMints().empty());
    EXPECT_EQ(walletdb.ListArchivedDeterministicMints().size(), 1u);
    CDeterministicMint dMintBack;
    // The id is the fifth constructor argument, the pubcoin hash, as with the plain mints.
    ASSERT_TRUE(walletdb.UnarchiveDeterministicMint(HashOf("p"), dMintBack));
    EXPECT_EQ(walletdb.ListDeterministicMints().size(), 1u);

    // Two pool entries of one seed come back as one list, in key order.
    const uint256 hashSeed = HashOf("seed");
    // The entries are written with "b" first. Their place in the list depends on the hashes, not
    // on the order of the writes.
    ASSERT_TRUE(walletdb.WriteMintPoolPair(hashSeed, HashOf("b"), 2));
    ASSERT_TRUE(walletdb.WriteMintPoolPair(hashSeed, HashOf("a"), 1));
    const auto mapPool = walletdb.MapMintPool();
    ASSERT_EQ(mapPool.size(), 1u);
    ASSERT_EQ(mapPool.at(hashSeed).size(), 2u);
    EXPECT_LT(mapPool.at(hashSeed)[0].first, mapPool.at(hashSeed)[1].first);

    // Automint addresses must carry a key id.
    CKey key;
    key.MakeNewKey(true);
    const CBase58Address addrKey(CDestination(key.GetPubKey().GetID()));
    const CScript script = CScript() << OP_TRUE;
    // Braces are required: with parentheses this line would declare a function taking a parameter
    // named script.
    const CBase58Address addrScript{CDestination(CScriptID(script))};
    EXPECT_FALSE(walletdb.WriteAutoConvertKey(addrScript));
    ASSERT_TRUE(walletdb.WriteAutoConvertKey(addrKey));
    walletdb.LoadAutoConvertKeys(setAddresses);
    // One address, because the refused script address left no record.
    ASSERT_EQ(setAddresses.size(), 1u);
    EXPECT_EQ(setAddresses.begin()->ToString(), addrKey.ToString());
}

TEST_F(WalletRecordsTest, SeedRecordsAreWrittenTogether)
{
    CWalletDB walletdb("wallet.dat", "cr+");
    const uint256 hashSeed = HashOf("seed");
    // The hash serves as the record's id here and is an arbitrary test value. One call writes both
    // the current seed hash and the seed filed under it.
    ASSERT_TRUE(walletdb.WriteZZELQSeed(hashSeed, LockedByteVector(32, 3)));
    uint256 hashRead;
    ASSERT_TRUE(walletdb.ReadSeedHash(hashRead));
    EXPECT_EQ(hashRead, hashSeed);
    LockedByteVector vchSeed;
    ASSERT_TRUE(walletdb.ReadZZELQSeed(hashSeed, vchSeed));
    EXPECT_EQ(vchSeed, LockedByteVector(32, 3));

    // Inside the caller's transaction both go or neither.
    ASSERT_TRUE(walletdb.BeginTxn());
    // Within the transaction this replaces the current seed hash and adds a second seed. After the
    // abort the first hash is current again and the second seed cannot be read, so neither half
    // survives alone.
    ASSERT_TRUE(walletdb.WriteZZELQSeed(HashOf("other"), LockedByteVector(32, 4)));
    ASSERT_TRUE(walletdb.AbortTxn());
    ASSERT_TRUE(walletdb.ReadSeedHash(hashRead));
    EXPECT_EQ(hashRead, hashSeed);
    EXPECT_FALSE(walletdb.ReadZZELQSeed(HashOf("other"), vchSeed));
}

// Uses a file of its own, separate from wallet.dat, and writes 1200 records in one transaction.
// The inputs "0" to "1199" are distinct, so the set size equals the number of records.
TEST_F(WalletRecordsTest, PrecomputeStoreListsAndErasesEveryRecord)
{
    CWalletDB precomputes("precomputes.dat", "cr+");
    std::set<uint256> setHashes;
    precomputes.LoadPrecomputes(setHashes);
    EXPECT_TRUE(setHashes.empty());
    ASSERT_TRUE(precomputes.BeginTxn());
    for (int i = 0; i < 1200; i++)
        ASSERT_TRUE(precomputes.Write(std::make_pair(std::string("precompute"), HashOf(std::to_string(i))),
                                      std::string("witness")));
    ASSERT_TRUE(precomputes.CommitTxn());
    precomputes.LoadPrecomputes(setHashes);
    EXPECT_EQ(setHashes.size(), 1200u);
    precomputes.EraseAllPrecomputes();
    // Emptied by hand so that hashes from the earlier load cannot pass for records that are still
    // stored.
    setHashes.clear();
    precomputes.LoadPrecomputes(setHashes);
    EXPECT_TRUE(setHashes.empty());
    // Erasing must select by record type. The version record, which the test does not write
    // itself, has to remain.
    EXPECT_TRUE(precomputes.Exists(std::string("version")));
}

TEST_F(WalletRecordsTest, ABatchCommitsWholeUnitsOnly)
{
    // The temporary creates the file and closes it at once, so that records written on creation
    // are already part of nBefore.
    CWalletDB("wallet.dat", "cr+");
    const size_t nBefore = Records().size();
    // A unit is two records, name and purpose. A failing ASSERT here leaves only the lambda, and
    // the calling loop carries on.
    auto writeUnit = [](CWalletDB& walletdb, int n) {
        ASSERT_TRUE(walletdb.WriteName("addr" + std::to_string(n), "label"));
        ASSERT_TRUE(walletdb.WritePurpose("addr" + std::to_string(n), "receive"));
    };
    {
        // Commits after every third ended unit. Of the seven units, 0 to 2 and 3 to 5 are
        // committed; unit 6 is ended but still pending when the batch is destroyed, so it is
        // dropped. That leaves 6 * 2 = 12 new records.
        CWalletDBBatch batch("wallet.dat", 3);
        for (int n = 0; n < 7; n++) {
            writeUnit(batch.Handle(), n);
            ASSERT_TRUE(batch.EndUnit());
        }
        // Ended without Finish, as a crash would end it: the seventh unit is not there.
    }
    EXPECT_EQ(Records().size(), nBefore + 6 * 2);
    {
        CWalletDBBatch batch("wallet.dat", 3);
        writeUnit(batch.Handle(), 6);
        ASSERT_TRUE(batch.EndUnit());
        // A single unit does not fill the batch of three, so EndUnit leaves it pending and Finish
        // is what commits it. With unit 6 stored, the total rises to 7 * 2 = 14.
        ASSERT_TRUE(batch.Finish());
    }
    EXPECT_EQ(Records().size(), nBefore + 7 * 2);
}
