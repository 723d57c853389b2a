/*
 * Checks how spork messages are stored in the LevelDB database: first the exact bytes of key and
 * value, read through a raw iterator, then lookups of missing, replaced and truncated records.
 */
#include "sporkdb.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"

namespace {

// Raw bytes as a value: written as they are, with no length in front.
struct RawValue {
    std::string str;
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s.write(str.data(), str.size());
    }
};

// The signature is filler of the requested length; these tests exercise storage, not verification.
CSporkMessage Spork(int nId, int64_t nValue, size_t nSigLen)
{
    CSporkMessage spork;
    spork.nSporkId = nId;
    spork.nValue = nValue;
    spork.nSignedTime = 1600000000;
    spork.vchSignature.assign(nSigLen, 0x5a);
    return spork;
}

class SporkDBTest : public StorageTest
{
};

TEST_F(SporkDBTest, RecordForm)
{
    CSporkDB db(0);
    EXPECT_TRUE(boost::filesystem::is_directory(NetDir() / "sporks"));
    std::string strLog = CaptureLog([&] {
        ASSERT_TRUE(db.WriteSpork(10015, Spork(10015, 4070908800, 65)));
        ASSERT_TRUE(db.WriteSpork(10003, Spork(10003, 1, 65)));
    });
    // An id without a known name, here 10003, is still written and is logged as Unknown.
    EXPECT_EQ(strLog, "Wrote spork SPORK_16_ZEROCOIN_MAINTENANCE_MODE to database\nWrote spork Unknown to database\n");

    std::unique_ptr<leveldb::Iterator> it(db.NewIterator());
    // The cast fixes the key at four bytes; 10015 is 0x271f, stored as 1f 27 00 00.
    SeekToKey(*it, int32_t(10015));
    ASSERT_TRUE(it->Valid());
    // Key: the id, 4 bytes little endian, no prefix.
    EXPECT_EQ(it->key().ToString(), std::string("\x1f\x27\x00\x00", 4));
    // Value: id, value, time, then the signature behind its length: 20 + 1 + 65 bytes.
    const std::string strValue = it->value().ToString();
    ASSERT_EQ(strValue.size(), 86u);
    // The value 4070908800 is 0xf2a52380 and fills eight bytes, low byte first; 0x41 is the
    // signature length, 65. The explicit count of 21 is needed because the literal contains zero
    // bytes, at which a plain C string would end.
    EXPECT_EQ(strValue.substr(0, 21), std::string("\x1f\x27\x00\x00"
                                                  "\x80\x23\xa5\xf2\x00\x00\x00\x00"
                                                  "\x00\x10\x5e\x5f\x00\x00\x00\x00"
                                                  "\x41",
                                                  21));
    EXPECT_EQ(strValue.substr(21), std::string(65, '\x5a'));
}

TEST_F(SporkDBTest, ReadExistsAndReplace)
{
    CSporkDB db(0, true);

    CSporkMessage spork;
    std::string strLog = CaptureLog([&] {
        EXPECT_FALSE(db.ReadSpork(10015, spork));
        EXPECT_FALSE(db.SporkExists(10015));
    });
    // A missing id is an ordinary false result and logs nothing.
    EXPECT_EQ(strLog, "");

    db.WriteSpork(10015, Spork(10015, 1, 10));
    // Same key, different value and signature length: the reads below must see the second record
    // whole, with value 2 and 65 signature bytes.
    db.WriteSpork(10015, Spork(10015, 2, 65));

    EXPECT_TRUE(db.SporkExists(10015));
    ASSERT_TRUE(db.ReadSpork(10015, spork));
    EXPECT_EQ(spork.nValue, 2);
    EXPECT_EQ(spork.nSignedTime, 1600000000);
    EXPECT_EQ(spork.vchSignature.size(), 65u);

    // A value cut short does not decode.
    db.Write(int32_t(10014), RawValue{std::string(19, '\x01')});
    // The key is present, so existence holds, but 19 bytes fall one short of the 20 that id, value
    // and time take, so decoding fails.
    EXPECT_TRUE(db.SporkExists(10014));
    EXPECT_FALSE(db.ReadSpork(10014, spork));
}

} // namespace
