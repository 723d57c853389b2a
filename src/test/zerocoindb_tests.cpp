/*
 * Tests the zerocoin database through its public calls: records are written, read back, erased and
 * wiped, and the log text is compared. The expected record hash and the raw bytes of one key and
 * value are assembled by hand, so a change of the stored format shows up here. The last test
 * closes and reopens the database, then makes a read fail in the middle of a wipe.
 */
#include "zerocoindb.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hash.h"
#include "test/failingenv.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"

namespace {

uint256 TxId(unsigned char n)
{
    // Only the first byte differs between ids, so there are 256 distinct ones.
    uint256 id;
    *id.begin() = n;
    return id;
}

CBigNum Big(const std::string& strHex)
{
    CBigNum bn;
    // SetHex returns 0 on success. A bad text marks the test failed but still returns a number,
    // because EXPECT does not stop the caller.
    EXPECT_EQ(bn.SetHex(strHex), 0);
    return bn;
}

// The double SHA-256 of the number's byte vector behind its one-byte length.
uint256 ExpectedHash(const std::vector<unsigned char>& vchNumber)
{
    // One length byte is enough for the short numbers used here; the cast would cut off a size
    // above 255.
    std::vector<unsigned char> v{static_cast<unsigned char>(vchNumber.size())};
    v.insert(v.end(), vchNumber.begin(), vchNumber.end());
    return Hash(v.begin(), v.end());
}

class ZerocoinDBTest : public StorageTest
{
};

TEST_F(ZerocoinDBTest, RecordHashIsThatOfTheByteVector)
{
    // 0x80 needs an extra byte so its sign bit stays clear.
    EXPECT_EQ(ZerocoinValueHash(Big("80")), ExpectedHash({0x80, 0x00}));
    // The bytes are little endian with the sign in the top bit of the last one: 0x1234 gives 34
    // 12, and the minus sign turns 0x12 into 0x92.
    EXPECT_EQ(ZerocoinValueHash(Big("-1234")), ExpectedHash({0x34, 0x92}));
    // Zero has an empty byte vector, so only the length byte 0 is hashed.
    EXPECT_EQ(ZerocoinValueHash(CBigNum()), ExpectedHash({}));
}

TEST_F(ZerocoinDBTest, MintsAndSpends)
{
    CZerocoinDB db(0, true);
    const CBigNum bnCoin = Big("1234567890abcdef1234567890abcdef");
    const CBigNum bnSerial = Big("fedcba0987654321");

    // A failing ASSERT inside the lambda returns from the lambda only; the test body below still
    // runs.
    std::string strLog = CaptureLog([&] {
        ASSERT_TRUE(db.WriteCoinMintBatch({{bnCoin, TxId(1)}}));
        ASSERT_TRUE(db.WriteCoinMintBatch({{bnCoin, TxId(2)}}));
        ASSERT_TRUE(db.WriteCoinSpendBatch({{bnSerial, TxId(3)}, {Big("77"), TxId(4)}}));
        ASSERT_TRUE(db.WriteCoinMintBatch({}));
    });
    // The logged count is the size of the batch, and an empty batch still succeeds and logs.
    EXPECT_EQ(strLog, "Writing 1 coin mints to db.\nWriting 1 coin mints to db.\nWriting 2 coin spends to db.\n"
                      "Writing 0 coin mints to db.\n");

    // The later write of the same coin wins.
    uint256 txid;
    ASSERT_TRUE(db.ReadCoinMintByPubcoin(bnCoin, txid));
    EXPECT_EQ(txid, TxId(2));
    ASSERT_TRUE(db.ReadCoinMint(ZerocoinValueHash(bnCoin), txid));
    EXPECT_EQ(txid, TxId(2));

    // By serial and by the serial's hash: the same record.
    ASSERT_TRUE(db.ReadCoinSpendBySerial(bnSerial, txid));
    EXPECT_EQ(txid, TxId(3));
    const std::vector<unsigned char> vchSerial = bnSerial.GetByteVector();
    ASSERT_TRUE(db.ReadCoinSpend(ExpectedHash(vchSerial), txid));
    EXPECT_EQ(txid, TxId(3));
    // Mints and spends live in separate ranges.
    EXPECT_FALSE(db.ReadCoinMintByPubcoin(bnSerial, txid));

    ASSERT_TRUE(db.EraseCoinSpend(bnSerial));
    EXPECT_FALSE(db.ReadCoinSpendBySerial(bnSerial, txid));
    ASSERT_TRUE(db.EraseCoinMint(bnCoin));
    EXPECT_FALSE(db.ReadCoinMintByPubcoin(bnCoin, txid));
    // The other serial of the same batch must survive the erasures.
    EXPECT_TRUE(db.ReadCoinSpendBySerial(Big("77"), txid));
}

TEST_F(ZerocoinDBTest, AccumulatorValues)
{
    CZerocoinDB db(0, true);
    const CBigNum bnValue = Big("-abcdef0123456789abcdef0123456789");
    std::string strLog = CaptureLog([&] {
        ASSERT_TRUE(db.WriteAccumulatorValue(0xdeadbeef, bnValue));
        ASSERT_TRUE(db.EraseAccumulatorValue(7));
    });
    // The checksum is logged as an unsigned decimal, 0xdeadbeef being 3735928559. Erasing checksum
    // 7, which was not written, still reports success.
    EXPECT_EQ(strLog, "WriteAccumulatorValue : checksum:3735928559 val:" + bnValue.GetHex() +
                          "\nEraseAccumulatorValue : checksum:7\n");

    CBigNum bnRead;
    ASSERT_TRUE(db.ReadAccumulatorValue(0xdeadbeef, bnRead));
    EXPECT_EQ(bnRead, bnValue);

    // Key: '2' and the checksum little endian; value: the byte vector with its length.
    std::unique_ptr<leveldb::Iterator> it(db.NewIterator());
    it->SeekToFirst();
    ASSERT_TRUE(it->Valid());
    EXPECT_EQ(it->key().ToString(), std::string("2\xef\xbe\xad\xde", 5));
    const std::vector<unsigned char> vch = bnValue.GetByteVector();
    // The number has 16 bytes of magnitude, and its top byte 0xab already uses the high bit, so a
    // 17th byte carries the sign and the length byte is 17.
    EXPECT_EQ(it->value().ToString(), std::string(1, static_cast<char>(vch.size())) + std::string(vch.begin(), vch.end()));

    // An unknown checksum leaves the number as it was.
    CBigNum bnUntouched(42);
    EXPECT_FALSE(db.ReadAccumulatorValue(1, bnUntouched));
    EXPECT_EQ(bnUntouched, CBigNum(42));
    ASSERT_TRUE(db.EraseAccumulatorValue(0xdeadbeef));
    EXPECT_FALSE(db.ReadAccumulatorValue(0xdeadbeef, bnRead));
}

TEST_F(ZerocoinDBTest, WipeCoinsRemovesExactlyOneKind)
{
    CZerocoinDB db(0, true);
    std::vector<std::pair<CBigNum, uint256>> vMints, vSpends;
    for (int i = 1; i <= 50; ++i) {
        // Mint values are multiples of 1000 and serials lie one above them, so the two kinds share
        // no number, though they share transaction ids.
        vMints.emplace_back(CBigNum(i * 1000), TxId(static_cast<unsigned char>(i)));
        vSpends.emplace_back(CBigNum(i * 1000 + 1), TxId(static_cast<unsigned char>(i)));
    }
    db.WriteCoinMintBatch(vMints);
    db.WriteCoinSpendBatch(vSpends);
    db.WriteAccumulatorValue(5, CBigNum(99));

    // Names are exact.
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(db.WipeCoins("Mints")); });
    EXPECT_EQ(strLog, "ERROR: WipeCoins: did not recognize type Mints\n");
    uint256 txid;
    // The refused name must not have removed the mints.
    EXPECT_TRUE(db.ReadCoinMintByPubcoin(CBigNum(1000), txid));

    ASSERT_TRUE(db.WipeCoins("mints"));
    for (const auto& mint : vMints)
        EXPECT_FALSE(db.ReadCoinMintByPubcoin(mint.first, txid));
    // Spends and accumulator values must outlive the wipe of the mints.
    for (const auto& spend : vSpends)
        EXPECT_TRUE(db.ReadCoinSpendBySerial(spend.first, txid));
    CBigNum bn;
    EXPECT_TRUE(db.ReadAccumulatorValue(5, bn));

    ASSERT_TRUE(db.WipeCoins("spends"));
    for (const auto& spend : vSpends)
        EXPECT_FALSE(db.ReadCoinSpendBySerial(spend.first, txid));
    EXPECT_TRUE(db.ReadAccumulatorValue(5, bn));
}

TEST_F(ZerocoinDBTest, ReadErrorDuringWipeErasesNothing)
{
    FailingEnvScope failing;
    std::vector<std::pair<CBigNum, uint256>> vMints;
    for (int i = 0; i < 3000; ++i)
        vMints.emplace_back(CBigNum(i), TxId(static_cast<unsigned char>(i)));
    {
        // The inner scope closes this handle before the second one opens the same database.
        CZerocoinDB db(0);
        db.WriteCoinMintBatch(vMints);
    }
    CZerocoinDB db(0);
    // The failure is armed after the database is open and disarmed before the check reads, so the
    // injected error can hit only the wipe.
    failing.env.Arm(8);
    // Starting from true means that the check below passes only if WipeCoins itself returned
    // false.
    bool fResult = true;
    std::string strLog = CaptureLog([&] { fResult = db.WipeCoins("mints"); });
    failing.env.Disarm();
    EXPECT_FALSE(fResult);
    EXPECT_NE(strLog.find("ERROR: WipeCoins : Deserialize or I/O error - IO error: injected read failure"),
              std::string::npos)
        << strLog;
    uint256 txid;
    // Each mint must still be there, including those the scan passed before the error; a wipe that
    // erased while it scanned would fail here.
    for (const auto& mint : vMints)
        ASSERT_TRUE(db.ReadCoinMintByPubcoin(mint.first, txid));
}

} // namespace
