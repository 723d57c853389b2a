/*
 * Tests the cache files of the payment votes and the masternode list on a short regression-test
 * chain: the round trip, crafted files and the result each one gets, what the dump does with a
 * file it finds, the log texts, and a writer killed while writing. AddVote fills the global vote
 * store, and Frame builds a file part by part, so that a test can get one part wrong and keep the
 * checksum right. Results are checked by reading into a separate store or into the live one. The
 * stores are process globals, so the fixture registers a reset for them.
 */
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "hash.h"
#include "masternode/masternodecache.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/paymentvotecache.h"
#include "script/standard.h"
#include "streams.h"
#include "test/util/chainsetup.h"
#include "test/util/masternodesetup.h"
#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <functional>
#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <iterator>

namespace
{

namespace fs = boost::filesystem;

/** A regression-test node with 201 headers (votes need a score block at height - 100) and
 *  its data directory. */
class CacheFileTest : public BlockTreeTest
{
protected:
    CacheFileTest() { AddProcessStateReset(&ResetMasternodeState); }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        // The base set-up comes first, then the headers. The 201 headers have heights 0 to 200,
        // and the tests vote for heights 110 to 199, whose score blocks at 10 to 99 therefore
        // exist.
        BlockTreeTest::SetUp();
        LOCK(cs_main);
        chainActive.SetTip(AddHeaders(nullptr, 201));
    }

    // The number n makes the collateral unique through its output index, picks one of three
    // payees, and fills the 65 signature bytes with its low byte. Two calls with the same n and
    // height would be the same vote.
    static void AddVote(uint32_t n, int nHeight)
    {
        CMasternodePaymentWinner winner{CTxIn(COutPoint(uint256(7), n))};
        winner.nBlockHeight = nHeight;
        winner.payee = GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, n % 3))));
        winner.vchSig.assign(65, static_cast<unsigned char>(n));
        LOCK(cs_main);
        ASSERT_TRUE(masternodePayments.AddWinningMasternode(winner));
    }

    // Serializing lets two whole stores be compared byte by byte.
    static std::vector<char> Bytes(const CMasternodePayments& payments)
    {
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        ss << payments;
        return std::vector<char>(ss.begin(), ss.end());
    }

    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<char> FileBytes(const fs::path& path)
    {
        std::ifstream in(path.string(), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void Put(const fs::path& path, const std::vector<char>& vch)
    {
        // Truncation drops a longer earlier content, and the stream is closed on return, before a
        // reader opens the file.
        std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
        out.write(vch.data(), vch.size());
    }

    /** A whole file: magic text, message start, the object's bytes, the checksum. */
    static std::vector<char> Frame(const std::string& strMagic, const unsigned char (&pchStart)[4],
                                   const std::vector<char>& vchObject)
    {
        CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
        // A string is written with its length in front, so the 18 characters of
        // "MasternodePayments" take 19 bytes.
        ss << strMagic;
        ss.write(reinterpret_cast<const char*>(pchStart), 4);
        ss.write(vchObject.data(), vchObject.size());
        // The checksum covers all that precedes it, so it has to be taken before its own 32 bytes
        // are appended.
        const uint256 hash = Hash(ss.begin(), ss.end());
        ss.write(reinterpret_cast<const char*>(hash.begin()), 32);
        return std::vector<char>(ss.begin(), ss.end());
    }
};

// Has to match the network the fixture selects, or the crafted files meant to pass the network
// check would be refused.
const unsigned char REGTEST_START[4] = {0x3f, 0xc9, 0x36, 0xd2};
const unsigned char TESTNET_START[4] = {0xff, 0x6d, 0x04, 0x3e};

TEST_F(CacheFileTest, TheVoteStoreComesBackAsWritten)
{
    // Twelve votes over heights 150 to 153, three for each height, which gives the 12 votes and 4
    // blocks expected below.
    for (uint32_t n = 0; n < 12; n++)
        AddVote(n, 150 + n % 4);
    const CCacheFile<CMasternodePayments> file = PaymentVoteCacheFile();
    ASSERT_TRUE(file.Write(masternodePayments));
    const std::vector<char> vchFile = FileBytes(file.GetPath());
    // 32 bytes of checksum, 19 of magic text with its length byte and 4 of message start; anything
    // beyond these 55 is payload.
    ASSERT_GT(vchFile.size(), 32u + 19u + 4u);
    EXPECT_EQ(std::string(vchFile.begin() + 1, vchFile.begin() + 19), "MasternodePayments");

    CMasternodePayments loaded;
    EXPECT_EQ(CacheReadResult::ReadOk, file.Read(loaded, true));
    EXPECT_EQ(Bytes(masternodePayments), Bytes(loaded));
    EXPECT_EQ("Votes: 12, Blocks: 4", loaded.ToString());
    // The loaded votes still close their (collateral, height) pairs.
    EXPECT_FALSE(loaded.CanVote(COutPoint(uint256(7), 5), 151));
    // Vote 5 was cast for 150 + 5 % 4 = 151, so its collateral is still free to vote for 152.
    EXPECT_TRUE(loaded.CanVote(COutPoint(uint256(7), 5), 152));

    // The live load prunes: at tip 5,000 every height here is below the 1,000-block limit.
    {
        LOCK(cs_main);
        chainActive.SetTip(AddHeaders(chainActive.Tip(), 4800));
    }
    // The live store is emptied after the write, so the count checked below comes from the load
    // and not from votes left in memory.
    masternodePayments.Clear();
    EXPECT_EQ(CacheReadResult::ReadOk, LoadPaymentVoteCache());
    EXPECT_EQ(0u, masternodePayments.VoteCount());
}

TEST_F(CacheFileTest, TheMasternodeListComesBackAsWrittenAndIsNotAPaymentFile)
{
    CMasternode mn;
    mn.vin = CTxIn(COutPoint(uint256(3), 1));
    mn.addr = CService(CNetAddr("8.8.4.4"), 51476);
    ASSERT_TRUE(masternodeMan.Add(mn));
    ASSERT_TRUE(DumpMasternodeCache());
    const CCacheFile<CMasternodeMan> file = MasternodeCacheFile();
    const std::vector<char> vchFile = FileBytes(file.GetPath());
    // The same frame with a text of 15 characters, 16 bytes with the length.
    ASSERT_GT(vchFile.size(), 32u + 16u + 4u);
    EXPECT_EQ(std::string(vchFile.begin() + 1, vchFile.begin() + 16), "MasternodeCache");

    CMasternodeMan loaded;
    ASSERT_EQ(CacheReadResult::ReadOk, file.Read(loaded, true));
    EXPECT_TRUE(loaded.Has(mn.vin));
    EXPECT_EQ(masternodeMan.ToString(), loaded.ToString());

    // The payment votes' reader refuses the list's file by its magic text.
    fs::copy_file(file.GetPath(), PaymentVoteCacheFile().GetPath(), fs::copy_option::overwrite_if_exists);
    CMasternodePayments payments;
    EXPECT_NE(CacheReadResult::ReadOk, PaymentVoteCacheFile().Read(payments, true));
}

TEST_F(CacheFileTest, EveryRefusalOfACraftedFile)
{
    const CCacheFile<CMasternodePayments> file = PaymentVoteCacheFile();
    const std::vector<char> vchEmptyStore = {0, 0};
    std::vector<char> vchFlipped = Frame("MasternodePayments", REGTEST_START, vchEmptyStore);
    // Byte 5 lies inside the magic text. The result is still a checksum mismatch, because the
    // checksum is judged before the text.
    vchFlipped[5] ^= 1;
    // An empty range, so this is the checksum of no data. A file of just these 32 bytes passes the
    // checksum and then fails because there is nothing to read.
    const uint256 hashNothing = Hash(vchFlipped.begin(), vchFlipped.begin());
    struct Case {
        const char* pszName;
        std::vector<char> vchFile;
        CacheReadResult result;
    };
    // The framed rows other than the flipped one carry a right checksum, so each is judged by the
    // part its name tells. The short row is one byte less than a checksum alone.
    const std::vector<Case> cases = {
        {"short", std::vector<char>(31, 1), CacheReadResult::ReadTruncated},
        {"32 bytes", std::vector<char>(32, 1), CacheReadResult::ReadChecksumMismatch},
        {"32 bytes, the checksum of nothing", std::vector<char>(hashNothing.begin(), hashNothing.end()),
         CacheReadResult::ReadBadPayload},
        {"flipped byte", vchFlipped, CacheReadResult::ReadChecksumMismatch},
        {"other magic", Frame("MasternodeCache", REGTEST_START, vchEmptyStore), CacheReadResult::ReadWrongMagicText},
        {"other network", Frame("MasternodePayments", TESTNET_START, vchEmptyStore), CacheReadResult::ReadWrongNetwork},
        {"bad payload", Frame("MasternodePayments", REGTEST_START, {5, 1, 2}), CacheReadResult::ReadBadPayload},
        {"empty store", Frame("MasternodePayments", REGTEST_START, vchEmptyStore), CacheReadResult::ReadOk},
    };
    for (const Case& c : cases) {
        Put(file.GetPath(), c.vchFile);
        // One vote goes in before each read, so a count of 1 afterwards means the store was left
        // alone. The Clear at the end of the round lets the same vote be added again.
        AddVote(1, 150);
        CMasternodePayments& live = masternodePayments;
        EXPECT_EQ(c.result, file.Read(live, true)) << c.pszName;
        // Emptied by a bad payload (or replaced by an empty store), else untouched.
        const bool fEmptied = c.result == CacheReadResult::ReadBadPayload || c.result == CacheReadResult::ReadOk;
        EXPECT_EQ(fEmptied ? 0u : 1u, live.VoteCount()) << c.pszName;
        live.Clear();
    }
    fs::remove(file.GetPath());
    CMasternodePayments store;
    EXPECT_EQ(CacheReadResult::ReadNoFile, file.Read(store, true));

    // Neither a directory in its place nor a (sparse) file larger than the store can
    // write is read: both count as no file.
    fs::create_directory(file.GetPath());
    EXPECT_EQ(CacheReadResult::ReadNoFile, file.Read(store, true));
    fs::remove(file.GetPath());
    {
        std::ofstream huge(file.GetPath().string(), std::ios::binary);
        // One byte written at offset nMaxFileBytes makes the file one byte larger than the limit,
        // with no need to write the bytes before it.
        huge.seekp(static_cast<std::streamoff>(CacheFileObject<CMasternodePayments>::nMaxFileBytes));
        huge.put(0);
    }
    EXPECT_EQ(CacheReadResult::ReadNoFile, file.Read(store, true));
}

TEST_F(CacheFileTest, TheDumpMovesARefusedFileAsideOnceAndWritesAFreshOne)
{
    AddVote(1, 150);
    const CCacheFile<CMasternodePayments> file = PaymentVoteCacheFile();
    fs::path pathAside = file.GetPath();
    pathAside += ".bad";
    const std::vector<char> vchOtherNetwork = Frame("MasternodePayments", TESTNET_START, {0, 0});

    // Missing: created. Refused: moved aside, a fresh file written. Bad payload: overwritten.
    struct Case {
        const char* pszName;
        bool fPut;
        std::vector<char> vchBefore;
        bool fAside;
    };
    for (const Case& c : std::vector<Case>{{"missing", false, {}, false},
                                           {"other network", true, vchOtherNetwork, true},
                                           {"bad payload", true, Frame("MasternodePayments", REGTEST_START, {9}), false}}) {
        // Both files go first, so a file found aside after the dump was put there by this case.
        fs::remove(file.GetPath());
        fs::remove(pathAside);
        if (c.fPut)
            Put(file.GetPath(), c.vchBefore);
        ASSERT_TRUE(DumpPaymentVoteCache()) << c.pszName;
        CMasternodePayments loaded;
        EXPECT_EQ(CacheReadResult::ReadOk, file.Read(loaded, true)) << c.pszName;
        // None of the earlier files held a readable vote, so the single vote proves that the dump
        // wrote the live store.
        EXPECT_EQ(1u, loaded.VoteCount()) << c.pszName;
        EXPECT_EQ(c.fAside, fs::exists(pathAside)) << c.pszName;
        if (c.fAside) {
            // The refused file must be kept byte for byte, not rewritten.
            EXPECT_EQ(c.vchBefore, FileBytes(pathAside)) << c.pszName;
        }
    }
}

TEST_F(CacheFileTest, TheLoadAndTheDumpLogTheirFilesTexts)
{
    // Turns on the category whose texts are captured here; the call at the end turns it off again
    // for later tests.
    SetLogCategories({"masternode"});
    struct File {
        fs::path path;
        std::string strName;
        std::string strMagic;
        std::function<CacheReadResult()> load;
        std::function<bool()> dump;
        std::string strMissing;
        std::string strDumped;
    };
    const File files[] = {
        {MasternodeCacheFile().GetPath(), "mncache.dat", "MasternodeCache", LoadMasternodeCache, DumpMasternodeCache,
         "Missing masternode cache file - mncache.dat, will try to recreate\n", "Masternode dump finished  "},
        {PaymentVoteCacheFile().GetPath(), "mnpayments.dat", "MasternodePayments", LoadPaymentVoteCache,
         DumpPaymentVoteCache, "Missing masternode payment cache - mnpayments.dat, will try to recreate\n",
         "Masternode payments dump finished  "},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.strName);
        // Each call has its own capture, so the text holds only what that one step logged. The
        // step's return value is dropped.
        const auto logOf = [](const auto& step) {
            LogCapture capture;
            step();
            return capture.TakeLog();
        };
        const auto has = [](const std::string& strLog, const std::string& strText) {
            return strLog.find(strText) != std::string::npos;
        };
        fs::remove(f.path);
        EXPECT_TRUE(has(logOf(f.load), f.strMissing));
        std::string strLog = logOf(f.dump);
        EXPECT_TRUE(has(strLog, "Verifying " + f.strName + " format...\n")) << strLog;
        // The load before this did not create the file, so the dump finds it missing again.
        EXPECT_TRUE(has(strLog, f.strMissing)) << strLog;
        EXPECT_TRUE(has(strLog, "Writting info to " + f.strName + "...\n")) << strLog;
        EXPECT_TRUE(has(strLog, f.strDumped)) << strLog;

        const std::string strRefused =
            "Error reading " + f.strName + ": file format is unknown or invalid, please fix it manually\n";
        // The payload does not matter here, as the file is refused for its network. The load
        // leaves it in place and the dump moves it aside.
        Put(f.path, Frame(f.strMagic, TESTNET_START, {0}));
        EXPECT_TRUE(has(logOf(f.load), strRefused));
        strLog = logOf(f.dump);
        EXPECT_TRUE(has(strLog, strRefused)) << strLog;
        EXPECT_TRUE(has(strLog, f.strName + " moved aside to " + f.strName + ".bad\n")) << strLog;

        const std::string strBadPayload =
            "Error reading " + f.strName + ": magic is ok but data has invalid format, will try to recreate\n";
        Put(f.path, Frame(f.strMagic, REGTEST_START, {9}));
        EXPECT_TRUE(has(logOf(f.load), strBadPayload));
        EXPECT_TRUE(has(logOf(f.dump), strBadPayload));
    }
    SetLogCategories({});
}

TEST_F(CacheFileTest, AWriterKilledAtAnyPointLeavesTheOldFileOrTheNew)
{
    // Heights run from 110 to 199, all below the tip of 200.
    for (uint32_t n = 0; n < 2000; n++)
        AddVote(n, 110 + n % 90);
    const CCacheFile<CMasternodePayments> file = PaymentVoteCacheFile();
    ASSERT_TRUE(file.Write(masternodePayments));
    std::mt19937 rng(7);
    for (int nRun = 0; nRun < 25; nRun++) {
        // The child gets its own copy of the store, so emptying it there leaves the parent's 2,000
        // votes intact.
        const pid_t pid = fork();
        ASSERT_NE(-1, pid);
        if (pid == 0) {
            // The writer: the full store once more, then the emptied one, until killed.
            file.Write(masternodePayments);
            // The highest vote, at 199, is 101 blocks below 300 and so beyond the limit of 100;
            // all votes go.
            masternodePayments.CleanPaymentList(300, 100);
            for (;;)
                file.Write(masternodePayments);
        }
        // Waits 1 to just under 31 milliseconds, so the kill falls at varying points of the
        // writes.
        usleep(1000 + rng() % 30000);
        ASSERT_EQ(0, kill(pid, SIGKILL));
        int nStatus = 0;
        // The child must be gone before the file is read, or it could still be replacing it.
        // Waiting also reaps it.
        ASSERT_EQ(pid, waitpid(pid, &nStatus, 0));
        CMasternodePayments loaded;
        ASSERT_EQ(CacheReadResult::ReadOk, file.Read(loaded, true)) << "run " << nRun;
        // The file must be one of the two whole stores; any other count would be a mixture of
        // both.
        EXPECT_TRUE(loaded.VoteCount() == 2000 || loaded.VoteCount() == 0) << loaded.VoteCount();
        ASSERT_TRUE(file.Write(masternodePayments)); // the next run starts from the full file
    }
}

} // namespace
