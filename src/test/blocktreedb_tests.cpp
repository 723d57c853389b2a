/*
 * Checks that block index records written through pblocktree come back into mapBlockIndex as
 * linked entries, and how the small records stored beside them behave. The loading tests mostly
 * build records with Record, store them, call Load and look the entries up by hash. mapBlockIndex
 * is shared, process-wide state, while the records live in the database: UnloadBlockIndex empties
 * the map and leaves the records, so a test that loads twice must unload in between to see what
 * the second load did by itself.
 */
#include "blocktreedb.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocktree.h"
#include "chain.h"
#include "test/failingenv.h"
#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "test/util/storagesetup.h"
#include "zzelq/accumulators.h"
#include "chainstate.h"

namespace {

// The helpers take cs_main themselves and release it on return, so test bodies call them without
// holding the lock. The pointer from Entry stays usable only until the next UnloadBlockIndex.
class BlockTreeDBTest : public ChainStorageTest
{
protected:
    // Loads the stored index into mapBlockIndex.
    static bool Load()
    {
        LOCK(cs_main);
        return pblocktree->LoadBlockIndexGuts();
    }

    static CBlockIndex* Entry(const uint256& hash)
    {
        LOCK(cs_main);
        // Uses find because operator[] would add a null entry for an unknown hash, which would
        // also distort IndexSize.
        const auto it = mapBlockIndex.find(hash);
        return it != mapBlockIndex.end() ? it->second : nullptr;
    }

    static size_t IndexSize()
    {
        LOCK(cs_main);
        return mapBlockIndex.size();
    }
};

// Selects the unit-test network, whose parameters supply the genesis block and the last
// proof-of-work height that the test of stored proof of work relies on.
class BlockTreeDBMainRulesTest : public BlockTreeDBTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::UNITTEST; }
};

// A stored record of height h on top of hashPrev; every third one proof of stake, the
// even ones of header version 5 with a zerocoin supply.
CDiskBlockIndex Record(const uint256& hashPrev, int h)
{
    // Nearly every field is derived from h, so a value read back into the wrong field or entry
    // shows up. For h = 4: version 5, nTx 5, nFile 0, nDataPos 408, nUndoPos 208, checkpoint 4 / 4
    // + 1 = 2, and proof of stake because 4 % 3 is 1.
    CDiskBlockIndex rec;
    rec.hashPrev = hashPrev;
    rec.nHeight = h;
    rec.nVersion = h % 2 == 0 ? 5 : 3;
    rec.hashMerkleRoot = uint256(static_cast<uint64_t>(1000 + h));
    rec.nTime = 1600000000 + h;
    rec.nBits = 0x207fffff;
    rec.nNonce = static_cast<uint32_t>(h * 7);
    // Height 0 gets no undo flag, and its nUndoPos is 0 to match. A position without the flag
    // would not survive the round trip, and the field-by-field comparison would fail.
    rec.nStatus = BLOCK_VALID_SCRIPTS | BLOCK_HAVE_DATA | (h > 0 ? uint32_t(BLOCK_HAVE_UNDO) : 0u);
    rec.nTx = static_cast<uint32_t>(h + 1);
    rec.nFile = h / 10;
    rec.nDataPos = static_cast<uint32_t>(8 + h * 100);
    // Stored only with undo data.
    rec.nUndoPos = h > 0 ? static_cast<uint32_t>(8 + h * 50) : 0;
    rec.nMint = 100 * h;
    rec.nMoneySupply = 1000 * h;
    rec.nStakeModifier = 0x1234567800000000ULL + h;
    // Heights 1, 4, 7 and so on are proof of stake. As 1 and 7 are odd and 4 is even, stake
    // records occur with both header versions.
    if (h % 3 == 1) {
        rec.nFlags = BLOCK_PROOF_OF_STAKE | BLOCK_STAKE_ENTROPY;
        rec.prevoutStake = COutPoint(uint256(static_cast<uint64_t>(h)), 2);
        rec.nStakeTime = rec.nTime;
    }
    // Version 3 records leave the checkpoint and the supply at their defaults, which the
    // round-trip test expects to find again after loading.
    if (rec.nVersion > 3) {
        rec.nAccumulatorCheckpoint = uint256(static_cast<uint64_t>(h / 4 + 1));
        rec.mapZerocoinSupply[ZQ_TEN] = h;
        rec.vMintDenominationsInBlock = {ZQ_ONE, ZQ_FIVE_THOUSAND};
    }
    return rec;
}

// The order of 'b' keys: bytewise over the hash's bytes, least significant first.
bool KeyBefore(const uint256& a, const uint256& b)
{
    // memcmp compares unsigned bytes from the first on, as LevelDB's default key order does. A
    // numeric comparison would begin at the most significant byte and predict a different order.
    return std::memcmp(a.begin(), b.begin(), 32) < 0;
}

TEST_F(BlockTreeDBTest, EmptyDatabaseLoads)
{
    EXPECT_TRUE(Load());
    EXPECT_EQ(IndexSize(), 0u);
}

TEST_F(BlockTreeDBTest, ChildrenStoredBeforeParents)
{
    // Builds a chain of 40 records. Each hash becomes the next record's hashPrev, so a record must
    // be complete before its hash is taken; the first has a null hashPrev and so no parent.
    std::vector<CDiskBlockIndex> vRecords;
    uint256 hashPrev;
    for (int h = 0; h < 40; ++h) {
        vRecords.push_back(Record(hashPrev, h));
        hashPrev = vRecords.back().GetBlockHash();
    }
    // Keys are in hash order: some child must come before its parent for this test.
    bool fChildFirst = false;
    for (size_t i = 1; i < vRecords.size(); ++i)
        if (KeyBefore(vRecords[i].GetBlockHash(), vRecords[i - 1].GetBlockHash()))
            fChildFirst = true;
    // This checks the test data, not the loader: if the hashes happened to sort in chain order,
    // the rest would pass without covering a child read before its parent.
    ASSERT_TRUE(fChildFirst);
    // Written newest first, for good measure.
    for (auto it = vRecords.rbegin(); it != vRecords.rend(); ++it)
        ASSERT_TRUE(pblocktree->WriteBlockIndex(*it));

    ASSERT_TRUE(Load());
    // An exact count shows that a parent named by an earlier child and later read itself ends up
    // as one entry, and that the null hashPrev of the first record added none.
    ASSERT_EQ(IndexSize(), vRecords.size());
    for (size_t i = 0; i < vRecords.size(); ++i) {
        const CDiskBlockIndex& rec = vRecords[i];
        CBlockIndex* pindex = Entry(rec.GetBlockHash());
        ASSERT_NE(pindex, nullptr);
        // Compares pointers, so the parent link must lead to the very entry held in the map, not
        // to an equal copy.
        EXPECT_EQ(pindex->pprev, i == 0 ? nullptr : Entry(vRecords[i - 1].GetBlockHash()));
        EXPECT_EQ(pindex->nHeight, rec.nHeight);
        EXPECT_EQ(pindex->nVersion, rec.nVersion);
        EXPECT_EQ(pindex->hashMerkleRoot, rec.hashMerkleRoot);
        EXPECT_EQ(pindex->nTime, rec.nTime);
        EXPECT_EQ(pindex->nBits, rec.nBits);
        EXPECT_EQ(pindex->nNonce, rec.nNonce);
        EXPECT_EQ(pindex->nStatus, rec.nStatus);
        EXPECT_EQ(pindex->nTx, rec.nTx);
        EXPECT_EQ(pindex->nFile, rec.nFile);
        EXPECT_EQ(pindex->nDataPos, rec.nDataPos);
        EXPECT_EQ(pindex->nUndoPos, rec.nUndoPos);
        EXPECT_EQ(pindex->nMint, rec.nMint);
        EXPECT_EQ(pindex->nMoneySupply, rec.nMoneySupply);
        EXPECT_EQ(pindex->nFlags, rec.nFlags);
        EXPECT_EQ(pindex->nStakeModifier, rec.nStakeModifier);
        EXPECT_EQ(pindex->nAccumulatorCheckpoint, rec.nAccumulatorCheckpoint);
        if (rec.nFlags & BLOCK_PROOF_OF_STAKE) {
            EXPECT_EQ(pindex->prevoutStake, rec.prevoutStake);
            EXPECT_EQ(pindex->nStakeTime, rec.nStakeTime);
        } else {
            // Records that are not proof of stake must come back with the stake fields at their
            // defaults.
            EXPECT_TRUE(pindex->prevoutStake.IsNull());
            EXPECT_EQ(pindex->nStakeTime, 0u);
        }
        EXPECT_EQ(pindex->hashProofOfStake, uint256());
        // Older headers keep the default supply: every denomination at 0, no mints.
        if (rec.nVersion <= 3) {
            ASSERT_EQ(pindex->mapZerocoinSupply.size(), 8u);
            for (const auto& entry : pindex->mapZerocoinSupply)
                EXPECT_EQ(entry.second, 0);
            EXPECT_TRUE(pindex->vMintDenominationsInBlock.empty());
        } else {
            EXPECT_EQ(pindex->mapZerocoinSupply, rec.mapZerocoinSupply);
            EXPECT_EQ(pindex->vMintDenominationsInBlock, rec.vMintDenominationsInBlock);
        }
        // Left for the chain state's own loading.
        EXPECT_EQ(pindex->nChainWork, uint256());
        EXPECT_EQ(pindex->nSequenceId, 0u);
    }
}

TEST_F(BlockTreeDBMainRulesTest, StoredProofOfWorkIsChecked)
{
    // The genesis header meets its target.
    const CBlock& genesis = Params().GenesisBlock();
    // The temporary CBlockIndex lives until the end of this full expression, long enough for the
    // constructor to read it, and is then freed by the unique_ptr.
    CDiskBlockIndex good(std::unique_ptr<CBlockIndex>(new CBlockIndex(genesis)).get());
    good.nStatus = BLOCK_HAVE_DATA;
    ASSERT_EQ(good.GetBlockHash(), Params().HashGenesisBlock());
    pblocktree->WriteBlockIndex(good);
    ASSERT_TRUE(Load());
    // The genesis record stays in the database, so the loads below read it again along with the
    // second record.
    UnloadBlockIndex();

    // Up to the last proof-of-work height a header missing its target fails the load.
    CDiskBlockIndex bad = Record(Params().HashGenesisBlock(), 5);
    // This compact target demands a hash with 32 leading zero bits, which the record's arbitrary
    // nonce does not provide. Height 5 is neither proof of stake (5 % 3 is 2) nor above the
    // proof-of-work range.
    bad.nBits = 0x1d00ffff;
    pblocktree->WriteBlockIndex(bad);
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Load()); });
    // The entry is in the map even though the load failed, so a failed load leaves partial state
    // behind. The test uses it to build the expected log text.
    CBlockIndex* pindex = Entry(bad.GetBlockHash());
    ASSERT_NE(pindex, nullptr);
    EXPECT_NE(strLog.find("ERROR: LoadBlockIndex() : CheckProofOfWork failed: " + pindex->ToString() + "\n"),
              std::string::npos)
        << strLog;
    UnloadBlockIndex();

    // Above it the header is not checked here.
    pblocktree->Erase(std::make_pair('b', bad.GetBlockHash()));
    // Target and nonce stay as they were, so the height alone turns the failing load into a
    // successful one.
    bad.nHeight = Params().LastProofOfWorkHeight() + 1;
    pblocktree->WriteBlockIndex(bad);
    EXPECT_TRUE(Load());
}

TEST_F(BlockTreeDBTest, BrokenRecordFailsTheLoad)
{
    // A valid record beside the broken one shows that a single unreadable value is enough to fail
    // the whole load.
    pblocktree->WriteBlockIndex(Record(uint256(), 0));
    // A 'b' record whose value is cut short.
    pblocktree->Write(std::make_pair('b', uint256(5)), std::vector<unsigned char>{1, 2});
    std::string strLog = CaptureLog([&] { EXPECT_FALSE(Load()); });
    // rfind with position 0 tests for a prefix; the text after it comes from the exception and is
    // not pinned here.
    EXPECT_EQ(strLog.rfind("ERROR: LoadBlockIndexGuts : Deserialize or I/O error - ", 0), 0u) << strLog;
}

TEST_F(BlockTreeDBTest, ReadErrorDuringTheScanFailsTheLoad)
{
    // The fixture's database was opened before the failing environment existed. It is closed here
    // so that the ones opened below come after it.
    delete pblocktree;
    pblocktree = nullptr;
    FailingEnvScope failing;
    {
        // The inner scope closes this database before pblocktree opens it again, since LevelDB
        // lets a database be open only once at a time.
        CBlockTreeDB db(1 << 20);
        uint256 hashPrev;
        for (int h = 0; h < 3000; ++h) {
            const CDiskBlockIndex rec = Record(hashPrev, h + 1000);
            db.WriteBlockIndex(rec);
            hashPrev = rec.GetBlockHash();
        }
    }
    pblocktree = new CBlockTreeDB(1 << 20);
    // A complete load first proves that all 3000 records are readable, so the later failure can be
    // put down to the injected error.
    ASSERT_TRUE(Load());
    ASSERT_EQ(IndexSize(), 3000u);
    UnloadBlockIndex();

    // Armed just around the load, so that neither opening the database nor the checks afterwards
    // run into the injected failure.
    failing.env.Arm(8);
    bool fResult = true;
    std::string strLog = CaptureLog([&] { fResult = Load(); });
    failing.env.Disarm();
    EXPECT_FALSE(fResult);
    // The scan broke off part way: entries read before the error may remain, but the index is
    // incomplete.
    EXPECT_LT(IndexSize(), 3000u);
    EXPECT_NE(strLog.find("ERROR: LoadBlockIndexGuts : Deserialize or I/O error - IO error: injected read failure"),
              std::string::npos)
        << strLog;
    // The database is closed while failing still exists, because that local goes away at the end
    // of the test. The null keeps a dangling pointer from being left behind.
    delete pblocktree;
    pblocktree = nullptr;
}

TEST_F(BlockTreeDBTest, AccumulatorValuesLoadedWhenTheCheckpointChanges)
{
    // Records (header version 5, so they carry a checkpoint) visited in key order with the
    // checkpoints A, A, C (below the version-2 height), C, B: only a change loads, and only
    // from the version-2 height on.
    const int nV2 = Params().ZerocoinV2Height();
    const uint256 A(0xa), B(0xb), C(0xc);
    const uint256 checkpoints[] = {A, A, C, C, B};
    std::vector<CDiskBlockIndex> vRecords;
    for (int i = 0; i < 5; ++i) {
        // The offsets 10, 12, -2, 16 and 18 are all even, so an even nV2 gives each record an even
        // height, and Record then sets version 5.
        CDiskBlockIndex rec = Record(uint256(static_cast<uint64_t>(i + 1)), i == 2 ? nV2 - 2 : nV2 + 10 + 2 * i);
        // Set before the nonce search, so that nothing changes the record once its key is chosen.
        // The search looks at the hash's first byte: 0 to 50 gives 0, 51 to 101 gives 1, up to 204
        // to 254 for 4. A byte of 255 gives 5 and matches no record.
        rec.nAccumulatorCheckpoint = checkpoints[i];
        // A nonce that puts the record's key in the i-th fifth of the key space.
        while (*rec.GetBlockHash().begin() / 51 != i)
            rec.nNonce++;
        vRecords.push_back(rec);
    }
    for (const CDiskBlockIndex& rec : vRecords)
        pblocktree->WriteBlockIndex(rec);

    FakeAccumulatorService accumulators;
    bool fLoaded = false;
    {
        // The fake is installed for this block alone. fLoaded is declared outside so that the
        // assertion runs after the seam has ended.
        ScopedSeam installAccumulators(SetAccumulatorService, accumulators);
        fLoaded = Load();
    }
    ASSERT_TRUE(fLoaded);
    // The fourth record has C above the height, yet C is not loaded: the comparison is with the
    // record just before, even though that one lay below the height. B differs from C and is
    // loaded.
    EXPECT_EQ(accumulators.vLoaded, (std::vector<uint256>{A, B}));
}

TEST_F(BlockTreeDBTest, SmallRecords)
{
    // The base class reference reads the raw records, to check the stored form beneath the typed
    // methods.
    CLevelDBWrapper& db = *pblocktree;

    bool fValue = true;
    // A failed read reports false and leaves the caller's variable alone, so a default set
    // beforehand survives.
    EXPECT_FALSE(pblocktree->ReadFlag("txindex", fValue));
    EXPECT_TRUE(fValue);
    ASSERT_TRUE(pblocktree->WriteFlag("txindex", false));
    ASSERT_TRUE(pblocktree->ReadFlag("txindex", fValue));
    EXPECT_FALSE(fValue);
    ASSERT_TRUE(pblocktree->WriteFlag("shutdown", true));
    ASSERT_TRUE(pblocktree->ReadFlag("shutdown", fValue));
    EXPECT_TRUE(fValue);
    char ch = 0;
    ASSERT_TRUE(db.Read(std::make_pair('F', std::string("shutdown")), ch));
    EXPECT_EQ(ch, '1');

    bool fReindexing = true;
    // Clearing the flag succeeds even though no 'R' record has been written yet.
    EXPECT_TRUE(pblocktree->WriteReindexing(false));
    ASSERT_TRUE(pblocktree->ReadReindexing(fReindexing));
    EXPECT_FALSE(fReindexing);
    ASSERT_TRUE(pblocktree->WriteReindexing(true));
    ASSERT_TRUE(pblocktree->ReadReindexing(fReindexing));
    EXPECT_TRUE(fReindexing);
    ASSERT_TRUE(db.Read('R', ch));
    EXPECT_EQ(ch, '1');
    ASSERT_TRUE(pblocktree->WriteReindexing(false));
    // False is stored as the absence of the record, not as a '0' value, unlike the named flags,
    // which read back as false only once written.
    EXPECT_FALSE(db.Exists('R'));

    int nFile = -5;
    EXPECT_FALSE(pblocktree->ReadLastBlockFile(nFile));
    EXPECT_EQ(nFile, -5);
    ASSERT_TRUE(pblocktree->WriteLastBlockFile(3));
    ASSERT_TRUE(pblocktree->ReadLastBlockFile(nFile));
    EXPECT_EQ(nFile, 3);

    // AddBlock widens the height and time ranges: after two calls there are 2 blocks, heights 10
    // to 300 and times 1600000000 to 1600005000. The sizes are set by hand.
    CBlockFileInfo info;
    info.AddBlock(10, 1600000000);
    info.AddBlock(300, 1600005000);
    info.nSize = 200;
    info.nUndoSize = 128;
    ASSERT_TRUE(pblocktree->WriteBlockFileInfo(2, info));
    CBlockFileInfo read;
    ASSERT_TRUE(pblocktree->ReadBlockFileInfo(2, read));
    EXPECT_EQ(read.ToString(), info.ToString());
    EXPECT_EQ(read.nUndoSize, 128u);
    EXPECT_FALSE(pblocktree->ReadBlockFileInfo(1, read));
    // Seven VarInts: 2, 200, 128 (two bytes), 10, 300 (two bytes), then the two times.
    std::vector<unsigned char> vch;
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << info;
    // A VarInt takes one byte up to 127, two up to 16511, and five from 270549120 on, which both
    // times exceed. The sum is 18 bytes.
    EXPECT_EQ(ss.size(), 1u + 2 + 2 + 1 + 2 + 5 + 5);

    CDiskTxPos pos(CDiskBlockPos(1, 500), 3);
    // Two transactions of one block share the block position and differ in their offset within it.
    ASSERT_TRUE(pblocktree->WriteTxIndex({{uint256(1), pos}, {uint256(2), CDiskTxPos(CDiskBlockPos(1, 500), 90)}}));
    CDiskTxPos posRead;
    ASSERT_TRUE(pblocktree->ReadTxIndex(uint256(2), posRead));
    EXPECT_EQ(posRead.nTxOffset, 90u);
    EXPECT_EQ(static_cast<CDiskBlockPos>(posRead), CDiskBlockPos(1, 500));
    EXPECT_FALSE(pblocktree->ReadTxIndex(uint256(3), posRead));
    CDataStream ssPos(SER_TYPE_DISK, nClientVersionNumber);
    ssPos << pos;
    // File 1 is 01 and offset 3 is 03. Position 500 takes two bytes: the low seven bits are 0x74,
    // and (500 >> 7) - 1 = 2 with the continuation bit is 0x82.
    EXPECT_EQ(ssPos.str(), std::string("\x01\x82\x74\x03", 4));
}

} // namespace
