/*
 * Checks the undo records of blocks down to their bytes in the rev files, and that damaged or
 * mismatched records are refused. Write reserves space and stores a record, returning where its
 * data begins; the tests then inspect or alter the file directly and read it back with
 * ReadFromDisk. The parent hash is not in the record but enters its checksum, so reading needs the
 * same hash as writing.
 */
#include "blockundo.h"

#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include "blockfiles.h"
#include "chainparams.h"
#include "hash.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"
#include "utilstrencodings.h"
#include "validationstate.h"
#include "chainlocks.h"

namespace fs = boost::filesystem;

namespace {

// The file helpers take offsets from the start of the file; the position passed to them merely
// selects which rev file to open.
class BlockUndoTest : public ChainStorageTest
{
protected:
    // Reserves and writes the record as block connection does; returns its data position.
    CDiskBlockPos Write(const CBlockUndo& undo, const uint256& hashParent)
    {
        {
            // FindUndoPos is called for file 0, so an entry for that file must exist first. An
            // existing list is kept.
            LOCK(cs_LastBlockFile);
            if (vBlockFileInfo.empty())
                vBlockFileInfo.resize(1);
        }
        CValidationState state;
        CDiskBlockPos pos;
        const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(undo, SER_TYPE_DISK, nClientVersionNumber));
        // The 40 extra bytes are 4 of magic, 4 of length and 32 of checksum around the data.
        // EXPECT is used because the ASSERT macros need a function returning void.
        EXPECT_TRUE(FindUndoPos(state, 0, pos, nSize + 40));
        EXPECT_TRUE(undo.WriteToDisk(pos, hashParent));
        return pos;
    }

    std::string FileBytes(const CDiskBlockPos& pos, size_t nStart, size_t nLen) const
    {
        fs::ifstream in(GetBlockPosFilename(pos, "rev"), std::ios::binary);
        // Filled with zeros first, so a file that is too short yields trailing zero bytes instead
        // of a shorter string.
        std::string str(nLen, '\0');
        in.seekg(static_cast<std::streamoff>(nStart));
        in.read(&str[0], static_cast<std::streamsize>(nLen));
        return str;
    }

    void FlipByte(const CDiskBlockPos& pos, size_t nOffset) const
    {
        // Opening with both in and out keeps the existing contents; out alone would truncate the
        // file. The stream closes on return, so the change is written before the next read.
        fs::fstream f(GetBlockPosFilename(pos, "rev"), std::ios::binary | std::ios::in | std::ios::out);
        f.seekg(static_cast<std::streamoff>(nOffset));
        char ch = 0;
        f.get(ch);
        // Reading moved the position on by one, and a file stream needs a seek between reading and
        // writing.
        f.seekp(static_cast<std::streamoff>(nOffset));
        // XOR with 1 undoes itself, so a second call at the same offset restores the byte.
        f.put(static_cast<char>(ch ^ 0x01));
    }
};

// Gives a distinct parent hash for each n by setting the first byte and leaving the others zero.
uint256 Parent(unsigned char n)
{
    uint256 hash;
    *hash.begin() = n;
    return hash;
}

TEST_F(BlockUndoTest, RecordOfABlockWithOnlyACoinbase)
{
    // A coinbase spends no outputs, so such a block has no entries and its undo data is just the
    // count.
    CBlockUndo undo;
    const CDiskBlockPos pos = Write(undo, Parent(1));
    EXPECT_EQ(pos, CDiskBlockPos(0, 8));

    // Magic, N = 1, the count 0, then the checksum over the parent hash and that byte.
    const MessageStartChars& magic = Params().MessageStart();
    // The whole record is 4 + 4 + 1 + 32 = 41 bytes, and its data starts at offset 8, the position
    // Write returned.
    const std::string strRecord = FileBytes(pos, 0, 41);
    EXPECT_EQ(strRecord.substr(0, 4), std::string(reinterpret_cast<const char*>(magic), 4));
    // The length is 4 bytes, least significant first. The explicit 5 keeps the string from ending
    // at its first zero byte.
    EXPECT_EQ(strRecord.substr(4, 5), std::string("\x01\x00\x00\x00\x00", 5));
    const uint256 hashParent = Parent(1);
    std::vector<unsigned char> vHashed(hashParent.begin(), hashParent.end());
    vHashed.push_back(0x00);
    const uint256 hashExpected = Hash(vHashed.begin(), vHashed.end());
    EXPECT_EQ(strRecord.substr(9), std::string(reinterpret_cast<const char*>(hashExpected.begin()), 32));
    {
        LOCK(cs_LastBlockFile);
        EXPECT_EQ(vBlockFileInfo[0].nUndoSize, 41u);
    }

    CBlockUndo read;
    // Three stale entries are put in to show that reading replaces the previous contents instead
    // of adding to them.
    read.vtxundo.resize(3);
    ASSERT_TRUE(read.ReadFromDisk(pos, Parent(1)));
    EXPECT_TRUE(read.vtxundo.empty());
}

TEST_F(BlockUndoTest, EntriesRoundTripWithTheirCodes)
{
    const CScript script = CScript() << OP_TRUE;
    CBlockUndo undo;
    undo.vtxundo.resize(2);
    // Not the last output of its transaction: no transaction data, no version stored.
    undo.vtxundo[0].vprevout.push_back(CTxInUndo(CTxOut(1000, script)));
    // The last one, of a coinbase at height 5: code 5 * 4 + 2 = 22, then the version.
    undo.vtxundo[1].vprevout.push_back(CTxInUndo(CTxOut(2000, script), true, false, 5, 3));
    // A coinbase and a coinstake output share one list, so reading back must keep the two flags
    // apart.
    undo.vtxundo[1].vprevout.push_back(CTxInUndo(CTxOut(3000, script), false, true, 7, 1));

    const CDiskBlockPos pos = Write(undo, Parent(2));
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << undo;
    // pos points past the magic and the length, so these bytes should equal the plain
    // serialization.
    const std::string strData = FileBytes(pos, pos.nPos, ss.size());
    EXPECT_EQ(strData, ss.str());
    // Counts 2 and 1, code 0 and no version, then the compressed output.
    EXPECT_EQ(BytesToHex(strData.substr(0, 3)), "020100");
    // 02 is the number of entries in the second list, 0x16 is the code 22, and 03 the version.
    EXPECT_NE(BytesToHex(strData).find("0216" "03"), std::string::npos);

    CBlockUndo read;
    ASSERT_TRUE(read.ReadFromDisk(pos, Parent(2)));
    ASSERT_EQ(read.vtxundo.size(), 2u);
    const CTxInUndo& first = read.vtxundo[0].vprevout[0];
    // Height and version were not stored for this entry, so they read back as 0.
    EXPECT_EQ(first.nHeight, 0u);
    EXPECT_EQ(first.nVersion, 0);
    EXPECT_FALSE(first.fCoinBase);
    EXPECT_FALSE(first.fCoinStake);
    EXPECT_EQ(first.txout.nValue, 1000);
    const CTxInUndo& coinbase = read.vtxundo[1].vprevout[0];
    EXPECT_EQ(coinbase.nHeight, 5u);
    EXPECT_EQ(coinbase.nVersion, 3);
    EXPECT_TRUE(coinbase.fCoinBase);
    EXPECT_FALSE(coinbase.fCoinStake);
    const CTxInUndo& coinstake = read.vtxundo[1].vprevout[1];
    EXPECT_TRUE(coinstake.fCoinStake);
    EXPECT_EQ(coinstake.nHeight, 7u);
    EXPECT_EQ(coinstake.txout.scriptPubKey, script);
}

TEST_F(BlockUndoTest, ChecksumTiesTheDataToItsParent)
{
    CBlockUndo undo;
    undo.vtxundo.resize(1);
    // The output's script is the single byte OP_TRUE, and it comes last in the serialized data.
    // The loop below relies on this.
    undo.vtxundo[0].vprevout.push_back(CTxInUndo(CTxOut(1000, CScript() << OP_TRUE), false, false, 9, 1));
    const CDiskBlockPos pos = Write(undo, Parent(3));
    const size_t nData = GetSerializeSize(undo, SER_TYPE_DISK, nClientVersionNumber);

    CBlockUndo read;
    // The record itself is intact here; the wrong parent hash alone makes the checksum differ.
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(read.ReadFromDisk(pos, Parent(4))); });
    EXPECT_EQ(strLog, "ERROR: CBlockUndo::ReadFromDisk : Checksum mismatch\n");
    ASSERT_TRUE(read.ReadFromDisk(pos, Parent(3)));

    // A changed byte of the data, or of the checksum, fails the same way.
    for (size_t nOffset : {pos.nPos + nData - 1, pos.nPos + nData + 31}) {
        // The first offset is the last data byte, part of the script, so the data still
        // deserializes and the checksum has to catch the change. A flipped count or length could
        // end in a read error instead. The second offset is the last of the 32 checksum bytes.
        FlipByte(pos, nOffset);
        strLog = CaptureLog([&] { EXPECT_FALSE(read.ReadFromDisk(pos, Parent(3))); });
        EXPECT_EQ(strLog, "ERROR: CBlockUndo::ReadFromDisk : Checksum mismatch\n");
        // Restored so that the next round, and the successful read after the loop, start from an
        // intact record.
        FlipByte(pos, nOffset);
    }
    ASSERT_TRUE(read.ReadFromDisk(pos, Parent(3)));

    // A record cut short is a read error.
    fs::resize_file(GetBlockPosFilename(pos, "rev"), pos.nPos + nData + 10);
    // The data is still whole, but 10 of the 32 checksum bytes are left, so the read hits the end
    // of the file before any comparison.
    strLog = CaptureLog([&] { EXPECT_FALSE(read.ReadFromDisk(pos, Parent(3))); });
    EXPECT_EQ(strLog.rfind("ERROR: ReadFromDisk : Deserialize or I/O error - CAutoFile::read : end of file", 0), 0u)
        << strLog;

    // No file.
    strLog = CaptureLog([&] { EXPECT_FALSE(read.ReadFromDisk(CDiskBlockPos(5, 8), Parent(3))); });
    EXPECT_NE(strLog.find("ERROR: CBlockUndo::ReadFromDisk : OpenBlockFile failed"), std::string::npos);
}

} // namespace
