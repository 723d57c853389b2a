/*
 * Writes and reads peers.dat and banlist.dat, along with a checksummed writer and a size-bounded
 * reader, using real files in the data directory. The fixture turns address managers into payloads
 * and wraps payloads in magic and checksum, so a test can damage one part and keep the rest
 * consistent. Write failures come from step classes that override single operations of the
 * replacing write and pass the others on. Tests then check the log, the object read into and the
 * directory listing, since a write must leave no temporary file behind.
 */
#include "addrman.h"
#include "banlistfile.h"
#include "chainparams.h"
#include "checksumfile.h"
#include "clientversion.h"
#include "hash.h"
#include "peersfile.h"
#include "test/addrmantestutil.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const int64_t NOW = 1600000000;

class P2PFilesTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        SetMockedTime(NOW);
    }

    fs::path Path(const char* pszName) const { return GetDataDirectory() / pszName; }

    /** A manager with entries in both tables. */
    std::unique_ptr<CAddrMan> Filled(int nEntries) const
    {
        auto pAddrman = std::make_unique<CAddrMan>();
        for (int i = 0; i < nEntries; i++) {
            CAddress addr(CService(CNetAddr(textformat::FormatToString("%d.%d.7.%d", 1 + i % 90, i / 90, 1 + i % 200)), 37020),
                          NODE_NETWORK);
            addr.nTime = static_cast<uint32_t>(NOW - 100);
            pAddrman->Add(addr, CNetAddr(textformat::FormatToString("250.%d.1.1", i % 7)));
            // Entries 0, 3, 6 and so on are reported as good, which is what fills the tried table.
            if (i % 3 == 0)
                pAddrman->Good(addr, NOW);
        }
        return pAddrman;
    }

    static std::vector<char> Payload(const CAddrMan& addrman)
    {
        // The bare serialization, without magic or checksum. It includes the key, the counts and
        // the records, so comparing payloads is stricter than comparing sizes.
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        ss << addrman;
        return std::vector<char>(ss.begin(), ss.end());
    }

    /** magic + payload + checksum, with another magic when asked. */
    static std::string Enveloped(const std::vector<char>& vchPayload, const unsigned char* pchMagic = nullptr)
    {
        std::vector<char> vch(4);
        std::memcpy(vch.data(), pchMagic != nullptr ? pchMagic : Params().MessageStart(), 4);
        vch.insert(vch.end(), vchPayload.begin(), vchPayload.end());
        // The checksum covers magic and payload together. As it is computed after the caller has
        // altered the payload or chosen another magic, such a file passes the checksum comparison
        // and reaches the check the test is aimed at.
        const uint256 hash = Hash(vch.data(), vch.data() + vch.size());
        vch.insert(vch.end(), hash.begin(), hash.begin() + 32);
        return std::string(vch.begin(), vch.end());
    }

    static void WriteRaw(const fs::path& path, const std::string& str)
    {
        fs::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(str.data(), static_cast<std::streamsize>(str.size()));
    }

    // The order of a directory listing is unspecified, so a caller expecting several names must
    // sort them. Tests compare the result with an exact list, which relies on a data directory
    // that is empty when the test starts.
    static std::vector<std::string> FilesIn(const fs::path& dir)
    {
        std::vector<std::string> v;
        for (fs::directory_iterator it(dir); it != fs::directory_iterator(); ++it)
            v.push_back(it->path().filename().string());
        return v;
    }
};

// Overwrites four bytes in place, lowest byte first, as the payload stores its int32 fields: 65537
// becomes 01 00 01 00 and -1 becomes FF FF FF FF. The vector is not grown, so nPos + 4 must not
// exceed its size. The conversion to unsigned keeps the shift of a negative value well defined.
void SetInt32(std::vector<char>& vch, size_t nPos, int32_t n)
{
    for (int i = 0; i < 4; i++)
        vch[nPos + i] = static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF);
}

TEST_F(P2PFilesTest, PeersFileRoundTrip)
{
    const std::unique_ptr<CAddrMan> pAddrman = Filled(300);
    const AddrManDump before = DumpAddrMan(*pAddrman);
    // Without tried entries the round trip would cover just one of the two tables.
    ASSERT_FALSE(before.vTried.empty());
    ASSERT_TRUE(CPeersFile(Path("peers.dat")).Write(*pAddrman));
    EXPECT_EQ(FilesIn(GetDataDirectory()), std::vector<std::string>{"peers.dat"}); // no temporary file left

    CAddrMan addrmanRead;
    ASSERT_TRUE(CPeersFile(Path("peers.dat")).Read(addrmanRead));
    EXPECT_EQ(addrmanRead.CheckInvariants(), 0);
    EXPECT_EQ(addrmanRead.size(), pAddrman->size());
    EXPECT_EQ(Payload(addrmanRead), Payload(*pAddrman));
}

// Each case first reads a good file into the manager, so an empty manager afterwards shows that
// the failed Read cleared it, and a different key that it did not keep the old one.
TEST_F(P2PFilesTest, BadPeersFilesLeaveAnEmptyTableWithAFreshKey)
{
    const std::unique_ptr<CAddrMan> pAddrman = Filled(30);
    const std::vector<char> vchPayload = Payload(*pAddrman);
    // The checksum of that case is computed over these bytes and matches, so the magic is the one
    // thing wrong.
    const unsigned char pchOtherMagic[4] = {0x01, 0x02, 0x03, 0x04};
    // The file of the payload with one int32 field (at its offset) replaced.
    const auto withInt32 = [&](size_t nOffset, int32_t nValue) {
        // The payload is captured by reference and must outlive the returned function. Offset and
        // value are copied, because they are parameters that end when withInt32 returns.
        return [&vchPayload, nOffset, nValue] {
            std::vector<char> vch = vchPayload;
            SetInt32(vch, nOffset, nValue);
            return Enveloped(vch);
        };
    };
    // In the payload the key size is at byte 1, the 32 key bytes at 2 to 33, the new count at 34
    // and the tried count at 38. The counts 65537 and 16385 are one above their limits, while
    // 16384 passes the range check and fails later, when the records run out. The 31-byte file is
    // one byte short of a checksum.
    struct Case {
        const char* pszName;
        std::function<std::string()> makeFile;
        std::string strLog;
    } cases[] = {
        {"flipped byte",
         [&] {
             std::string str = Enveloped(vchPayload);
             str[str.size() / 2] ^= 0x10;
             return str;
         },
         "ERROR: Read : Checksum mismatch, data corrupted"},
        {"another network", [&] { return Enveloped(vchPayload, pchOtherMagic); }, "ERROR: Read : Invalid network magic number"},
        {"key size 31",
         [&] {
             std::vector<char> vch = vchPayload;
             vch[1] = 31;
             return Enveloped(vch);
         },
         "Incorrect keysize in addrman deserialization"},
        {"new count above 65,536", withInt32(34, 65537), "new count out of range"},
        {"negative new count", withInt32(34, -1), "new count out of range"},
        {"tried count above 16,384", withInt32(38, 16385), "tried count out of range"},
        {"valid checksum over counts the records do not fill", withInt32(38, 16384),
         "ERROR: Read : Deserialize or I/O error - "},
        {"shorter than a checksum", [] { return std::string(31, 'x'); }, "ERROR: Read : Deserialize or I/O error - "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CPeersFile(Path("peers.dat")).Write(*pAddrman));
        CAddrMan addrman;
        ASSERT_TRUE(CPeersFile(Path("peers.dat")).Read(addrman)) << "the manager starts filled";
        const uint256 nKeyBefore = DumpAddrMan(addrman).nKey;
        WriteRaw(Path("peers.dat"), c.makeFile());
        std::string strLog = CaptureLog([&] { EXPECT_FALSE(CPeersFile(Path("peers.dat")).Read(addrman)) << c.pszName; });
        EXPECT_NE(strLog.find(c.strLog), std::string::npos) << c.pszName << ": " << strLog;
        EXPECT_EQ(addrman.size(), 0) << c.pszName;
        EXPECT_EQ(addrman.CheckInvariants(), 0) << c.pszName;
        EXPECT_NE(DumpAddrMan(addrman).nKey, nKeyBefore) << c.pszName;
        EXPECT_FALSE(addrman.Select(false).IsValid()) << c.pszName;
        EXPECT_TRUE(addrman.GetAddr().empty()) << c.pszName;
    }
}

TEST_F(P2PFilesTest, MissingPeersFileIsLogged)
{
    CAddrMan addrman;
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(CPeersFile(Path("peers.dat")).Read(addrman)); });
    EXPECT_EQ(strLog, "ERROR: Read : Failed to open file " + Path("peers.dat").string() + "\n");
}

/** Fails the named step of a replacing write. */
class CFailingSteps : public CFileReplaceSteps
{
public:
    // The number counts the steps from 0: create, write, commit, close, rename. The other steps go
    // to the real implementation, so from step 1 on a real temporary file exists when the failure
    // comes.
    explicit CFailingSteps(int nFailAtIn) : nFailAt(nFailAtIn) {}
    bool Create(const fs::path& path, FILE** pfile) override
    {
        return nFailAt != 0 && CFileReplaceSteps::Create(path, pfile);
    }
    bool Write(FILE* file, const char* pch, size_t n) override
    {
        // A short write: half the bytes reach the temporary file.
        if (nFailAt == 1) {
            // With n = 100, 50 bytes are written before failure is reported, so the temporary file
            // holds partial data that must not end up under the final name.
            CFileReplaceSteps::Write(file, pch, n / 2);
            return false;
        }
        return CFileReplaceSteps::Write(file, pch, n);
    }
    bool Commit(FILE* file) override { return nFailAt != 2 && CFileReplaceSteps::Commit(file); }
    bool Close(FILE* file) override
    {
        // The real close comes first even when a failure is to be reported; otherwise the handle
        // would stay open.
        const bool fClosed = CFileReplaceSteps::Close(file);
        return nFailAt != 3 && fClosed;
    }
    bool Rename(const fs::path& from, const fs::path& to) override
    {
        // At step 4 the temporary file is complete but still has its temporary name, so the writer
        // has to remove it.
        return nFailAt != 4 && CFileReplaceSteps::Rename(from, to);
    }

private:
    int nFailAt;
};

// Takes both file classes through the five failing steps. Each round rewrites the old files and
// takes their bytes as the reference, so no round depends on the one before.
TEST_F(P2PFilesTest, AFailedWriteLeavesThePreviousFile)
{
    const std::unique_ptr<CAddrMan> pOld = Filled(20);
    const std::unique_ptr<CAddrMan> pNew = Filled(200);
    banmap_t banOld;
    banOld[CSubNet(CNetAddr("1.2.3.4"))] = CBanEntry(NOW, NOW + 100, BanReasonManuallyAdded);
    banmap_t banNew = banOld;
    banNew[CSubNet("10.0.0.0/8")] = CBanEntry(NOW, NOW + 100, BanReasonNodeMisbehaving);

    const char* const pszSteps[] = {"create", "write", "commit", "close", "rename"};
    for (int nStep = 0; nStep < 5; nStep++) {
        ASSERT_TRUE(CPeersFile(Path("peers.dat")).Write(*pOld));
        ASSERT_TRUE(CBanListFile(Path("banlist.dat")).Write(banOld));
        const std::string strPeers = ReadFileContents(Path("peers.dat"));
        const std::string strBans = ReadFileContents(Path("banlist.dat"));

        CFailingSteps steps(nStep);
        std::string strLog = CaptureLog([&] {
            EXPECT_FALSE(CPeersFile(Path("peers.dat")).Write(*pNew, steps)) << pszSteps[nStep];
            EXPECT_FALSE(CBanListFile(Path("banlist.dat")).Write(banNew, steps)) << pszSteps[nStep];
        });
        // Messages for peers.dat have a space before the colon and those for banlist.dat have
        // none, so finding both forms shows that both writers logged.
        EXPECT_NE(strLog.find("ERROR: Write : "), std::string::npos) << strLog;
        EXPECT_NE(strLog.find("ERROR: Write: "), std::string::npos) << strLog;
        EXPECT_EQ(ReadFileContents(Path("peers.dat")), strPeers) << pszSteps[nStep];
        EXPECT_EQ(ReadFileContents(Path("banlist.dat")), strBans) << pszSteps[nStep];
        std::vector<std::string> vFiles = FilesIn(GetDataDirectory());
        std::sort(vFiles.begin(), vFiles.end());
        EXPECT_EQ(vFiles, (std::vector<std::string>{"banlist.dat", "peers.dat"})) << pszSteps[nStep];

        CAddrMan addrman;
        EXPECT_TRUE(CPeersFile(Path("peers.dat")).Read(addrman));
        EXPECT_EQ(addrman.size(), pOld->size());
    }
}

// Create must refuse a name that already exists, be it a symbolic link or a regular file, instead
// of opening what is there.
TEST_F(P2PFilesTest, TemporaryFilesAreNeverOpenedThroughALink)
{
    const fs::path pathTarget = GetDataDirectory() / "target";
    WriteRaw(pathTarget, "keep");
    const fs::path pathLink = GetDataDirectory() / "peers.dat.0000";
    fs::create_symlink(pathTarget, pathLink);
    FILE* file = nullptr;
    EXPECT_FALSE(SystemFileSteps().Create(pathLink, &file));
    EXPECT_FALSE(SystemFileSteps().Create(pathTarget, &file)); // nor over a leftover
    // A refusal alone would not show this: an open that truncated the target before failing is
    // caught here.
    EXPECT_EQ(ReadFileContents(pathTarget), "keep");
}

/** Every name is taken for the first nTaken tries. */
class CTakenNames : public CFileReplaceSteps
{
public:
    // The try counter is raised after the comparison. With nTaken = 3, tries 0, 1 and 2 are
    // refused and the fourth is passed on, leaving nTries at 4.
    explicit CTakenNames(int nTakenIn) : nTaken(nTakenIn) {}
    bool Create(const fs::path& path, FILE** pfile) override
    {
        return nTries++ >= nTaken && CFileReplaceSteps::Create(path, pfile);
    }
    int nTries = 0;

private:
    int nTaken;
};

TEST_F(P2PFilesTest, ATakenTemporaryNameIsSkipped)
{
    const std::unique_ptr<CAddrMan> pAddrman = Filled(5);
    CTakenNames steps(3);
    EXPECT_TRUE(CPeersFile(Path("peers.dat")).Write(*pAddrman, steps));
    EXPECT_EQ(steps.nTries, 4);
    // More refusals than the writer puts up with: it has to give up and report failure instead of
    // trying names forever. The file from the first write stays readable.
    CTakenNames stepsAllTaken(1000);
    CaptureLog([&] { EXPECT_FALSE(CPeersFile(Path("peers.dat")).Write(*pAddrman, stepsAllTaken)); });
    CAddrMan addrman;
    EXPECT_TRUE(CPeersFile(Path("peers.dat")).Read(addrman));
}

TEST_F(P2PFilesTest, AStreamedWriteSpanningItsBufferGivesTheWholeImage)
{
    // Small writes, one larger than the write buffer and small ones again: several megabytes.
    std::vector<char> vchImage;
    for (int i = 0; i < 300000; i++)
        vchImage.push_back(static_cast<char>(i * 7));
    // 3,145,733 bytes in a single write. The pattern repeats every 251 bytes, which divides no
    // power of two above 1, so a block of such a size written at the wrong place would change the
    // bytes.
    std::vector<char> vchLarge(3 * 1024 * 1024 + 5);
    for (size_t i = 0; i < vchLarge.size(); i++)
        vchLarge[i] = static_cast<char>(i % 251);
    const auto WriteImage = [&](CChecksumFileWriter& writer) {
        for (size_t i = 0; i < 300000; i += 100)
            writer.write(vchImage.data() + i, 100);
        writer.write(vchLarge.data(), vchLarge.size());
        writer << uint32_t(0x01020304);
    };
    std::vector<char> vchExpected = vchImage;
    vchExpected.insert(vchExpected.end(), vchLarge.begin(), vchLarge.end());
    vchExpected.insert(vchExpected.end(), {4, 3, 2, 1});
    // There is no magic here: the writer appends the checksum of just the bytes it was given. The
    // file has 300,000 + 3,145,733 + 4 + 32 = 3,445,769 bytes, which is also the bound given to
    // the reader below.
    const uint256 hash = Hash(vchExpected.data(), vchExpected.data() + vchExpected.size());
    vchExpected.insert(vchExpected.end(), hash.begin(), hash.end());

    {
        CChecksumFileWriter writer(Path("big.dat"), ":", SystemFileSteps(), SER_TYPE_DISK, nClientVersionNumber);
        ASSERT_TRUE(writer.Open());
        WriteImage(writer);
        ASSERT_TRUE(writer.Commit());
    }
    std::vector<char> vchRead;
    ASSERT_EQ(ReadFileBytes(Path("big.dat"), vchRead, ":", vchExpected.size()), FileReadResult::OK);
    EXPECT_TRUE(vchRead == vchExpected);

    // A failed write part-way, and a writer given up (a serializer that threw), leave the
    // file as it was and no temporary file.
    CFailingSteps steps(1);
    const std::string strLog = CaptureLog([&] {
        CChecksumFileWriter writer(Path("big.dat"), ":", steps, SER_TYPE_DISK, nClientVersionNumber);
        ASSERT_TRUE(writer.Open());
        // The writes do not report the failure themselves. It comes out at Commit, with a single
        // log line in total.
        WriteImage(writer);
        EXPECT_FALSE(writer.Commit());
    });
    EXPECT_EQ(strLog, "ERROR: Write: Serialize or I/O error - write failed\n");
    {
        CChecksumFileWriter writer(Path("big.dat"), ":", SystemFileSteps(), SER_TYPE_DISK, nClientVersionNumber);
        ASSERT_TRUE(writer.Open());
        // No Commit follows, so ending the scope has to drop the temporary file and keep the old
        // big.dat.
        WriteImage(writer);
    }
    ASSERT_EQ(ReadFileBytes(Path("big.dat"), vchRead, ":", vchExpected.size()), FileReadResult::OK);
    EXPECT_TRUE(vchRead == vchExpected);
    EXPECT_EQ(FilesIn(GetDataDirectory()), std::vector<std::string>{"big.dat"});

    WriteRaw(Path("empty.dat"), "");
    // Filled beforehand, so the check below shows that reading an empty file clears old content. A
    // bound of 0 admits a file of 0 bytes.
    vchRead.assign(3, 'x');
    EXPECT_EQ(ReadFileBytes(Path("empty.dat"), vchRead, ":", 0), FileReadResult::OK);
    EXPECT_TRUE(vchRead.empty());
    CaptureLog([&] { EXPECT_EQ(ReadFileBytes(Path("missing.dat"), vchRead, ":", 10), FileReadResult::OPEN_FAILED); });
}

// Each thread writes its own manager; what they share is the target path. Which one renames last
// is left open, so either payload is accepted, but not a mixture or a truncated file.
TEST_F(P2PFilesTest, ConcurrentDumpsLeaveOneCompleteFile)
{
    const std::unique_ptr<CAddrMan> pA = Filled(400);
    const std::unique_ptr<CAddrMan> pB = Filled(40);
    const std::vector<char> vchA = Payload(*pA);
    const std::vector<char> vchB = Payload(*pB);
    std::thread threadA([&] {
        for (int i = 0; i < 10; i++)
            EXPECT_TRUE(CPeersFile(Path("peers.dat")).Write(*pA));
    });
    std::thread threadB([&] {
        for (int i = 0; i < 10; i++)
            EXPECT_TRUE(CPeersFile(Path("peers.dat")).Write(*pB));
    });
    threadA.join();
    threadB.join();
    CAddrMan addrman;
    // Read verifies the checksum, so two writers mixing their bytes in one temporary file would
    // already fail here.
    ASSERT_TRUE(CPeersFile(Path("peers.dat")).Read(addrman));
    const std::vector<char> vchRead = Payload(addrman);
    EXPECT_TRUE(vchRead == vchA || vchRead == vchB);
    EXPECT_EQ(FilesIn(GetDataDirectory()), std::vector<std::string>{"peers.dat"});
}

// --- banlist.dat ---------------------------------------------------------------------

std::vector<char> BanPayload(const std::vector<std::pair<CSubNet, CBanEntry>>& vEntries)
{
    // The entries come as a list and not as a map, so a payload can hold the same subnet twice, in
    // a chosen order. A test that needs a false count patches it afterwards.
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    WriteCompactSize(ss, vEntries.size());
    for (const auto& entry : vEntries)
        ss << entry.first << entry.second;
    return std::vector<char>(ss.begin(), ss.end());
}

TEST_F(P2PFilesTest, BanListFileRoundTripAndLayout)
{
    banmap_t banMap;
    banMap[CSubNet(CNetAddr("1.2.3.4"))] = CBanEntry(NOW, NOW + 100, BanReasonNodeMisbehaving);
    banMap[CSubNet("10.0.0.0/8")] = CBanEntry(NOW - 5, NOW + 86400, BanReasonManuallyAdded);
    banMap[CSubNet("2001:4860::/32")] = CBanEntry(NOW, std::numeric_limits<int64_t>::max(), BanReasonUnspecified);
    ASSERT_TRUE(CBanListFile(Path("banlist.dat")).Write(banMap));
    // 4 magic bytes, 1 count byte, 54 bytes for each of the 3 entries and 32 checksum bytes make
    // 199. IPv4 and IPv6 subnets take the same space.
    EXPECT_EQ(ReadFileContents(Path("banlist.dat")).size(), 4U + 1U + 3U * 54U + 32U);

    banmap_t banRead;
    ASSERT_TRUE(CBanListFile(Path("banlist.dat")).Read(banRead));
    ASSERT_EQ(banRead.size(), banMap.size());
    for (const auto& entry : banMap) {
        const auto it = banRead.find(entry.first);
        ASSERT_TRUE(it != banRead.end());
        EXPECT_EQ(it->second.nCreateTime, entry.second.nCreateTime);
        EXPECT_EQ(it->second.nBanUntil, entry.second.nBanUntil);
        EXPECT_EQ(it->second.banReason, entry.second.banReason);
    }
}

TEST_F(P2PFilesTest, BanListFileFirstOfTwoEqualSubnetsStays)
{
    const CSubNet subnet(CNetAddr("1.2.3.4"));
    WriteRaw(Path("banlist.dat"), Enveloped(BanPayload({{subnet, CBanEntry(1, 5, BanReasonNodeMisbehaving)},
                                                        {subnet, CBanEntry(2, 9, BanReasonManuallyAdded)}})));
    banmap_t banRead;
    ASSERT_TRUE(CBanListFile(Path("banlist.dat")).Read(banRead));
    ASSERT_EQ(banRead.size(), 1U);
    // 5 comes from the first entry; 9 would mean that the second had replaced it. The duplicate is
    // dropped without making the file invalid.
    EXPECT_EQ(banRead[subnet].nBanUntil, 5);
}

TEST_F(P2PFilesTest, BadBanListFilesGiveAnEmptyList)
{
    const std::vector<char> vchGood = BanPayload({{CSubNet(CNetAddr("1.2.3.4")), CBanEntry(1, 5, BanReasonNodeMisbehaving)}});
    std::vector<char> vchCut = vchGood;
    // A count below 253 is stored in a single byte, so byte 0 is the whole count.
    vchCut[0] = 3; // three entries announced, one there
    const unsigned char pchOtherMagic[4] = {0xfa, 0xbf, 0xb5, 0xda};
    // The 20-byte file is shorter than the 32-byte checksum. In the flipped case byte 10 of the
    // finished file is replaced, which lies in the payload and leaves the old checksum in place.
    // In the last case the checksum fits the changed count, so reading fails at the missing second
    // entry.
    struct Case {
        const char* pszName;
        std::string strFile;
        std::string strLog;
    } cases[] = {
        {"short", std::string(20, '\0'), "ERROR: Read: Deserialize or I/O error - "},
        {"another network", Enveloped(vchGood, pchOtherMagic), "ERROR: Read: Invalid network magic number"},
        {"flipped byte", Enveloped(vchGood).replace(10, 1, 1, 'x'), "ERROR: Read: Checksum mismatch, data corrupted"},
        {"fewer entries than counted", Enveloped(vchCut), "ERROR: Read: Deserialize or I/O error - "},
    };
    for (const Case& c : cases) {
        WriteRaw(Path("banlist.dat"), c.strFile);
        banmap_t banRead;
        // This entry must vanish: a failed Read clears the map it was given.
        banRead[CSubNet("9.9.9.9")] = CBanEntry();
        const std::string strLog = CaptureLog([&] { EXPECT_FALSE(CBanListFile(Path("banlist.dat")).Read(banRead)); });
        EXPECT_NE(strLog.find(c.strLog), std::string::npos) << c.pszName << ": " << strLog;
        EXPECT_TRUE(banRead.empty()) << c.pszName;
    }
}

TEST_F(P2PFilesTest, OnlyARegularFileWithinItsBoundIsRead)
{
    // A directory in the file's place, and a file larger than the node could have written
    // (sparse, so that it takes no disk): refused and logged, never read into memory.
    fs::create_directory(Path("dir.dat"));
    {
        fs::ofstream file(Path("huge.dat"), std::ios::binary);
        // One byte at offset 2^32 makes the size 4294967297. Cut to 32 bits that would be 1 and
        // pass the bound of 1000, so the case also covers sizes that need 64 bits.
        file.seekp(std::streamoff(1) << 32);
        file.put('x');
    }
    WriteRaw(Path("ten.dat"), std::string(10, 'a'));
    // The ten.dat cases lie on both sides of the limit: 10 bytes are refused with a bound of 9 and
    // read with a bound of 10, without a log line.
    struct Case {
        const char* pszName;
        uint64_t nMaxSize;
        FileReadResult result;
        std::string strLog;
    } cases[] = {
        {"dir.dat", 1000, FileReadResult::OPEN_FAILED, "ERROR: Read: Failed to open file " + Path("dir.dat").string() + "\n"},
        {"huge.dat", 1000, FileReadResult::READ_FAILED,
         "ERROR: Read: Deserialize or I/O error - file of 4294967297 bytes, more than the 1000 it can hold\n"},
        {"ten.dat", 9, FileReadResult::READ_FAILED,
         "ERROR: Read: Deserialize or I/O error - file of 10 bytes, more than the 9 it can hold\n"},
        {"ten.dat", 10, FileReadResult::OK, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> vchRead;
        const std::string strLog =
            CaptureLog([&] { EXPECT_EQ(ReadFileBytes(Path(c.pszName), vchRead, ":", c.nMaxSize), c.result) << c.pszName; });
        EXPECT_EQ(strLog, c.strLog) << c.pszName;
        // Capacity counts reserved memory, so it exposes an allocation made before the size check,
        // which an empty vector would hide.
        EXPECT_LE(vchRead.capacity(), c.nMaxSize) << c.pszName;
    }

    // In place of peers.dat or banlist.dat, either is ignored as a missing file is.
    for (const char* pszDamage : {"dir.dat", "huge.dat"}) {
        // Renaming works for the directory and the large file alike and copies nothing. The last
        // rename in the loop puts the entry back, which frees both names for the next round.
        fs::rename(Path(pszDamage), Path("peers.dat"));
        CAddrMan addrman;
        CaptureLog([&] { EXPECT_FALSE(CPeersFile(Path("peers.dat")).Read(addrman)) << pszDamage; });
        EXPECT_EQ(addrman.size(), 0u);
        fs::rename(Path("peers.dat"), Path("banlist.dat"));
        banmap_t banRead;
        CaptureLog([&] { EXPECT_FALSE(CBanListFile(Path("banlist.dat")).Read(banRead)) << pszDamage; });
        fs::rename(Path("banlist.dat"), Path(pszDamage));
    }
}

} // namespace
