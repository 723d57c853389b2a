/*
 * Pins the exact bytes of a stored block index record and the behaviour of the in-memory entry it
 * is made from. For the record, RecordEntry fills an entry and its parent, CDiskBlockIndex is
 * built from the entry, Serialized turns it into hex and Parsed reads hex back. The expected
 * strings are put together from shared pieces, and the parts that vary follow the status, the
 * flags and the block version. The entry tests go on to construction from a block, validity
 * levels, stake bits, median time, work order and text. A layout change that breaks these strings
 * would also misread index records already on disk.
 */
#include "chain.h"
#include "clientversion.h"
#include "streams.h"
#include "test/util/outputcapture.h"
#include "test/util/options.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
// The raw image of a small hash: its bytes least significant first, padded to 32.
std::string Raw256(const std::string& strLowBytes)
{
    // Two hex digits make a byte, so 32 bytes are 64 digits: "bbaa" for 0xAABB is followed by 60
    // zeros. The input may not be longer than 64 digits, or the unsigned subtraction wraps around.
    return strLowBytes + std::string(64 - strLowBytes.size(), '0');
}

// Has to stay above HEADER_AFTER_VERSION, which uses it: these strings are initialised in the
// order in which the file defines them.
const std::string ZERO256 = Raw256("");

// Fields every record below shares; the status, flags and version vary.
struct RecordEntry {
    // The object points into itself: parent.phashBlock to hashParent, and entry.pprev to parent,
    // which is where the record's hashPrev comes from. A copied RecordEntry would still point into
    // the first one, so use it in place.
    uint256 hashParent = uint256(0xAABB);
    CBlockIndex parent;
    CBlockIndex entry;

    RecordEntry(int nHeight, uint32_t nStatus, uint32_t nTx, uint32_t nFlags, int32_t nVersion)
    {
        parent.phashBlock = &hashParent;
        entry.pprev = &parent;
        entry.nHeight = nHeight;
        entry.nStatus = nStatus;
        entry.nTx = nTx;
        // File, positions and stake fields are filled in whatever the status and flags say. A
        // record without them then proves that the writer skipped them, not that they happened to
        // be empty.
        entry.nFile = 3;
        entry.nDataPos = 1234;
        entry.nUndoPos = 567;
        entry.nMint = 7;
        entry.nMoneySupply = 1000 * COIN;
        entry.nFlags = nFlags;
        entry.nStakeModifier = 0x0102030405060708ULL;
        entry.prevoutStake = COutPoint(uint256(0x99), 1);
        entry.nStakeTime = 1600000000;
        entry.hashProofOfStake = uint256(0x5555);
        entry.nVersion = nVersion;
        entry.hashMerkleRoot = uint256(0xCCDD);
        entry.nTime = 1600000000;
        entry.nBits = 0x1e0fffff;
        entry.nNonce = 42;
        entry.nAccumulatorCheckpoint = uint256(0x77);
        entry.mapZerocoinSupply[ZQ_FIVE] = 2;
        entry.mapZerocoinSupply[ZQ_ONE_HUNDRED] = 1;
        entry.mapZerocoinSupply[ZQ_FIVE_THOUSAND] = 3;
        entry.vMintDenominationsInBlock = {ZQ_FIVE, ZQ_FIVE, ZQ_ONE_HUNDRED};
        // Memory-only fields that the record leaves out.
        entry.nChainWork = uint256(123);
        entry.nChainTrust = uint256(456);
        entry.nChainTx = 789;
        entry.nSequenceId = 10;
        entry.nStakeModifierChecksum = 0xdeadbeef;
    }
};

// Items 8 to 11 (and 14 to 20) are the same for every record here.
const std::string MINT_AND_SUPPLY = "0700000000000000"  // nMint
                                             "00e8764817000000"; // nMoneySupply 1000 coins
// Fixed-width integers are stored least significant byte first, so 0x0102030405060708 starts with
// 08.
const std::string MODIFIER = "0807060504030201";
const std::string HEADER_AFTER_VERSION = Raw256("bbaa")  // hashPrev
                                         + ZERO256       // hashNext
                                         + Raw256("ddcc") // hashMerkleRoot
                                         + "00105e5f"    // nTime 1600000000
                                         + "ffff0f1e"    // nBits
                                         + "2a000000";   // nNonce
// A supply entry is a four-byte face value and an eight-byte count: "88130000" is 0x1388, the 5000
// denomination, with a count of 3. The mint list is a count followed by four-byte face values,
// with repeats kept.
const std::string ZEROCOIN_FIELDS = Raw256("77") // nAccumulatorCheckpoint
                                    + "08"       // eight supply entries, ascending
                                      "01000000" "0000000000000000"
                                      "05000000" "0200000000000000"
                                      "0a000000" "0000000000000000"
                                      "32000000" "0000000000000000"
                                      "64000000" "0100000000000000"
                                      "f4010000" "0000000000000000"
                                      "e8030000" "0000000000000000"
                                      "88130000" "0300000000000000"
                                      "03"       // three mints
                                      "05000000" "05000000" "64000000";

// The stream type matters: a hash stream leaves out the leading client version. Despite the const
// reference the call can change its argument, because writing a proof-of-work record clears the
// stake fields.
std::string Serialized(const CDiskBlockIndex& disk, int nType = SER_TYPE_DISK)
{
    CDataStream ss(nType, nClientVersionNumber);
    ss << disk;
    return BytesToHex(ss.begin(), ss.end());
}

CDiskBlockIndex Parsed(const std::string& strHex)
{
    std::vector<unsigned char> vch = HexToBytes(strHex);
    CDataStream ss(vch, SER_TYPE_DISK, nClientVersionNumber);
    CDiskBlockIndex disk;
    ss >> disk;
    // The record must use up the input, otherwise a reader that misses the last field would go
    // unnoticed.
    EXPECT_TRUE(ss.empty()) << "bytes left after the record";
    return disk;
}
} // namespace

TEST(BlockIndexRecord, ByteLayoutsByStatusFlagsAndVersion)
{
    struct Case {
        const char* name;
        int nHeight;
        // The low bits hold the validity level and the higher ones are flags: "1d" in the last
        // case is 0x08 for data, 0x10 for undo and level 5.
        uint32_t nStatus;
        uint32_t nTx;
        uint32_t nFlags;
        int32_t nVersion;
        std::string strExpected;
    };
    // The leading numbers have variable length: seven bits a byte, most significant first, the
    // high bit set on all but the last byte, and one added at each continuation. So 300 is "812c",
    // (1 + 1) * 128 + 44, and 1234 is "8852", (8 + 1) * 128 + 82. After the client version come
    // height, status and transaction count, then the file and the positions that the status calls
    // for. From nMint on the integers have a fixed width.
    const Case cases[] = {
        {"proof of work, version 3, nothing stored: no file or positions, no stake, no zerocoin",
         5, 0, 0, 0, 3,
         "bc8340" "05" "00" "00" + MINT_AND_SUPPLY + "00000000" + MODIFIER + "03000000" +
             HEADER_AFTER_VERSION},
        {"undo only: the file and the undo position, no data position",
         6, BLOCK_HAVE_UNDO | BLOCK_VALID_TREE, 0, 0, 3,
         "bc8340" "06" "12" "00" "03" "8337" + MINT_AND_SUPPLY + "00000000" + MODIFIER + "03000000" +
             HEADER_AFTER_VERSION},
        {"data only, version 4: the file and the data position, then the zerocoin fields",
         70000, BLOCK_HAVE_DATA | BLOCK_VALID_TRANSACTIONS, 1, 0, 4,
         "bc8340" "83a170" "0b" "01" "03" "8852" + MINT_AND_SUPPLY + "00000000" + MODIFIER +
             "04000000" + HEADER_AFTER_VERSION + ZEROCOIN_FIELDS},
        {"proof of stake, version 5, data and undo: every field",
         300, BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO | BLOCK_VALID_SCRIPTS, 2, BLOCK_PROOF_OF_STAKE | BLOCK_STAKE_ENTROPY, 5,
         "bc8340" "812c" "1d" "02" "03" "8852" "8337" + MINT_AND_SUPPLY + "03000000" + MODIFIER +
             Raw256("99") + "01000000" // prevoutStake
             + "00105e5f"              // nStakeTime
             + "05000000" + HEADER_AFTER_VERSION + ZEROCOIN_FIELDS},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordEntry e(c.nHeight, c.nStatus, c.nTx, c.nFlags, c.nVersion);
        CDiskBlockIndex disk(&e.entry);
        // Has to run before the checks on disk further down, since it is the writing that clears
        // the stake fields.
        EXPECT_EQ(Serialized(disk), c.strExpected);

        // Reading gives the stored fields back and the defaults for the rest.
        const CDiskBlockIndex read = Parsed(c.strExpected);
        EXPECT_EQ(read.nHeight, c.nHeight);
        EXPECT_EQ(read.nStatus, c.nStatus);
        EXPECT_EQ(read.nTx, c.nTx);
        EXPECT_EQ(read.nFile, (c.nStatus & BLOCK_HAVE_MASK) ? 3 : 0);
        EXPECT_EQ(read.nDataPos, (c.nStatus & BLOCK_HAVE_DATA) ? 1234u : 0u);
        EXPECT_EQ(read.nUndoPos, (c.nStatus & BLOCK_HAVE_UNDO) ? 567u : 0u);
        EXPECT_EQ(read.nMint, 7);
        EXPECT_EQ(read.nMoneySupply, 1000 * COIN);
        EXPECT_EQ(read.nFlags, c.nFlags);
        EXPECT_EQ(read.nStakeModifier, 0x0102030405060708ULL);
        if (c.nFlags & BLOCK_PROOF_OF_STAKE) {
            EXPECT_EQ(read.prevoutStake, COutPoint(uint256(0x99), 1));
            EXPECT_EQ(read.nStakeTime, 1600000000u);
        } else {
            EXPECT_TRUE(read.prevoutStake.IsNull());
            EXPECT_EQ(read.nStakeTime, 0u);
            // Writing a proof-of-work record clears the stake fields of the object written.
            EXPECT_TRUE(disk.prevoutStake.IsNull());
            EXPECT_EQ(disk.nStakeTime, 0u);
            EXPECT_EQ(disk.hashProofOfStake, uint256());
        }
        // The record does not store this hash, so it is zero even for the staked case, although
        // the entry held 0x5555.
        EXPECT_EQ(read.hashProofOfStake, uint256());
        EXPECT_EQ(read.nVersion, c.nVersion);
        EXPECT_EQ(read.hashPrev, uint256(0xAABB));
        EXPECT_EQ(read.hashNext, uint256());
        EXPECT_EQ(read.hashMerkleRoot, uint256(0xCCDD));
        EXPECT_EQ(read.nTime, 1600000000u);
        EXPECT_EQ(read.nBits, 0x1e0fffffu);
        EXPECT_EQ(read.nNonce, 42u);
        for (ZerocoinDenomination denomination : zerocoinDenomList)
            EXPECT_EQ(read.mapZerocoinSupply.at(denomination), c.nVersion > 3 ? e.entry.mapZerocoinSupply.at(denomination) : 0);
        if (c.nVersion > 3) {
            EXPECT_EQ(read.nAccumulatorCheckpoint, uint256(0x77));
            EXPECT_EQ(read.vMintDenominationsInBlock, e.entry.vMintDenominationsInBlock);
        } else {
            EXPECT_EQ(read.nAccumulatorCheckpoint, uint256());
            EXPECT_TRUE(read.vMintDenominationsInBlock.empty());
        }
        // Memory-only fields come back empty.
        EXPECT_EQ(read.nChainWork, uint256());
        EXPECT_EQ(read.nChainTrust, uint256());
        EXPECT_EQ(read.nChainTx, 0u);
        EXPECT_EQ(read.nSequenceId, 0u);
        EXPECT_EQ(read.nStakeModifierChecksum, 0u);

        EXPECT_EQ(Serialized(read), c.strExpected);
    }
}

TEST(BlockIndexRecord, HashStreamsLeaveOutTheVersion)
{
    RecordEntry e(5, 0, 0, 0, 3);
    const std::string strDisk = Serialized(CDiskBlockIndex(&e.entry));
    // The six hex digits cut off are the three bytes of the client version. The rest must be
    // identical, so that a hash over the record does not change with the client version.
    EXPECT_EQ(Serialized(CDiskBlockIndex(&e.entry), SER_TYPE_HASH), strDisk.substr(6));
}

TEST(BlockIndexRecord, ReaderTakesTheStoredSupplyOnly)
{
    // Two entries: an unknown face value becomes the error denomination, a repeated
    // denomination keeps its first count; denominations not stored are absent.
    const std::string strRecord = "bc8340" "05" "00" "00" + MINT_AND_SUPPLY + "00000000" + MODIFIER +
                                  "04000000" + HEADER_AFTER_VERSION + ZERO256 +
                                  "03"
                                  "05000000" "0900000000000000"
                                  "07000000" "0100000000000000"
                                  "05000000" "0200000000000000"
                                  "01"
                                  "02000000";
    // Three stored pairs give two keys: 5 with count 9, the later 2 being ignored, and the error
    // denomination with count 1, from face value 7. The single mint of 2 is no known denomination
    // either.
    const CDiskBlockIndex read = Parsed(strRecord);
    ASSERT_EQ(read.mapZerocoinSupply.size(), 2u);
    EXPECT_EQ(read.mapZerocoinSupply.at(ZQ_FIVE), 9);
    EXPECT_EQ(read.mapZerocoinSupply.at(ZQ_ERROR), 1);
    EXPECT_EQ(read.vMintDenominationsInBlock, std::vector<ZerocoinDenomination>{ZQ_ERROR});
    // Such an entry cannot give its zerocoin supply.
    EXPECT_THROW(read.GetZerocoinSupply(), std::out_of_range);
}

TEST(BlockIndexRecord, KeyHashRebuildsTheHeader)
{
    // Below version 4 the header hash is the chained hash of 80 bytes, from 4 on double
    // SHA-256 of 112: the record's key must be the hash of the block it came from.
    for (int32_t nVersion : {3, 4}) {
        CBlockHeader parentHeader;
        parentHeader.nVersion = nVersion;
        parentHeader.nTime = 1600000000;
        const uint256 hashParent = parentHeader.GetHash();

        CBlockHeader header;
        header.nVersion = nVersion;
        header.hashPrevBlock = hashParent;
        header.hashMerkleRoot = uint256(0xCCDD);
        header.nTime = 1600000060;
        header.nBits = 0x1e0fffff;
        header.nNonce = 77;
        // Set for both versions, but the version 3 hash must not depend on it: its 80 bytes are 4
        // + 32 + 32 + 4 + 4 + 4. The 32 bytes of the checkpoint make 112 from version 4 on.
        header.nAccumulatorCheckpoint = uint256(0x77);

        CBlockIndex parent(parentHeader);
        parent.phashBlock = &hashParent;
        CBlockIndex entry(header);
        entry.pprev = &parent;
        // entry.phashBlock is left unset, so the hash has to be computed from the copied header
        // fields and the parent's hash.
        EXPECT_EQ(CDiskBlockIndex(&entry).GetBlockHash(), header.GetHash()) << "version " << nVersion;
    }
}

TEST(BlockIndexRecord, GenesisHasNoPreviousHash)
{
    const uint256 hash(1);
    CBlockIndex genesis;
    genesis.phashBlock = &hash;
    EXPECT_EQ(CDiskBlockIndex(&genesis).hashPrev, uint256());
}

TEST(BlockIndexEntry, NullStateAndConstructionFromBlocks)
{
    CBlockIndex entry;
    EXPECT_EQ(entry.nFile, 0);
    EXPECT_TRUE(entry.prevoutStake.IsNull());
    EXPECT_EQ(entry.pprev, nullptr);
    EXPECT_EQ(entry.pnext, nullptr);
    EXPECT_EQ(entry.mapZerocoinSupply.size(), 8u);
    EXPECT_EQ(entry.GetZerocoinSupply(), 0);

    // SetNull keeps a count already present, adds the seven others, keeps the trust.
    entry.mapZerocoinSupply.clear();
    entry.mapZerocoinSupply[ZQ_FIVE] = 4;
    entry.vMintDenominationsInBlock = {ZQ_TEN};
    entry.nChainTrust = uint256(9);
    // This is not a full reset: code that reuses an entry has to clear the supply counts and
    // nChainTrust itself.
    entry.SetNull();
    EXPECT_EQ(entry.mapZerocoinSupply.size(), 8u);
    EXPECT_EQ(entry.mapZerocoinSupply.at(ZQ_FIVE), 4);
    EXPECT_EQ(entry.GetZerocoinSupply(), 4 * 5 * COIN);
    EXPECT_TRUE(entry.vMintDenominationsInBlock.empty());
    EXPECT_EQ(entry.nChainTrust, uint256(9));

    CBlock block;
    block.nVersion = 3;
    block.nTime = 1600000000;
    block.nAccumulatorCheckpoint = uint256(0x77);
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vout.resize(1);
    block.vtx.push_back(CTransaction(coinbase));

    // One transaction, version 3: proof of work, and the checkpoint is not taken.
    CBlockIndex fromPow(block);
    EXPECT_FALSE(fromPow.IsProofOfStake());
    EXPECT_TRUE(fromPow.prevoutStake.IsNull());
    EXPECT_EQ(fromPow.nStakeTime, 0u);
    EXPECT_EQ(fromPow.nAccumulatorCheckpoint, uint256());
    EXPECT_EQ(fromPow.nTime, 1600000000u);

    // A second transaction that is not a coinstake: still proof of work.
    block.vtx.push_back(CTransaction(coinbase));
    EXPECT_FALSE(CBlockIndex(block).IsProofOfStake());

    // A coinstake second: the stake fields; version 4 takes the checkpoint.
    CMutableTransaction coinstake;
    coinstake.vin.resize(1);
    // A coinstake needs an input with a non-null prevout, at least two outputs and an empty first
    // output. If one of these were missing, the block would count as proof of work.
    coinstake.vin[0].prevout = COutPoint(uint256(0x42), 3);
    coinstake.vout.resize(2);
    coinstake.vout[0].SetEmpty();
    coinstake.vout[1].nValue = COIN;
    coinstake.vout[1].scriptPubKey = CScript() << OP_TRUE;
    block.vtx[1] = CTransaction(coinstake);
    ASSERT_TRUE(block.vtx[1].IsCoinStake());
    block.nVersion = 4;
    CBlockIndex fromPos(block);
    EXPECT_TRUE(fromPos.IsProofOfStake());
    EXPECT_EQ(fromPos.prevoutStake, COutPoint(uint256(0x42), 3));
    EXPECT_EQ(fromPos.nStakeTime, 1600000000u);
    EXPECT_EQ(fromPos.nAccumulatorCheckpoint, uint256(0x77));
}

TEST(BlockIndexEntry, ValidityLevelsAndPositions)
{
    CBlockIndex entry;
    EXPECT_TRUE(entry.RaiseValidity(BLOCK_VALID_TREE));
    EXPECT_FALSE(entry.RaiseValidity(BLOCK_VALID_TREE));
    entry.nStatus |= BLOCK_HAVE_UNDO;
    entry.nUndoPos = 99;
    entry.nFile = 2;
    EXPECT_TRUE(entry.RaiseValidity(BLOCK_VALID_SCRIPTS));
    // The new level replaces the old one and the undo flag survives. Merely adding the bits would
    // mix the levels: 2 | 5 is 7, not 5.
    EXPECT_EQ(entry.nStatus, static_cast<uint32_t>(BLOCK_VALID_SCRIPTS | BLOCK_HAVE_UNDO));
    EXPECT_TRUE(entry.IsValid(BLOCK_VALID_CHAIN));
    // nFile is 2 by now, but without BLOCK_HAVE_DATA the block position must be null; the undo
    // position depends on its own flag.
    EXPECT_TRUE(entry.GetBlockPos().IsNull());
    EXPECT_EQ(entry.GetUndoPos(), CDiskBlockPos(2, 99));

    entry.nStatus |= BLOCK_FAILED_CHILD;
    // A failure flag outweighs the level: even BLOCK_VALID_TREE, which lies below the level
    // reached, no longer holds.
    EXPECT_FALSE(entry.IsValid(BLOCK_VALID_TREE));
    EXPECT_FALSE(entry.RaiseValidity(BLOCK_VALID_SCRIPTS));
}

TEST(BlockIndexEntry, StakeBits)
{
    uint256 hashEven(0x1234);
    uint256 hashOdd(0x1235);
    CBlockIndex entry;
    entry.nHeight = 12;
    entry.phashBlock = &hashEven;
    // The entropy bit is the lowest bit of the block hash: 0x1234 gives 0 and 0x1235 gives 1.
    EXPECT_EQ(entry.GetStakeEntropyBit(), 0u);
    entry.phashBlock = &hashOdd;

    ParseArgs({"-printstakemodifier"});
    const std::string strLog = CaptureLog([&] { EXPECT_EQ(entry.GetStakeEntropyBit(), 1u); });
    // The arguments are global, so the option is dropped again to keep later calls from logging.
    ParseArgs({});
    EXPECT_EQ(strLog, "GetStakeEntropyBit: nHeight=12 hashBlock=" + hashOdd.GetHex() + " nEntropyBit=1\n");

    // The bit can only be 0 or 1; a 2 is refused and leaves the flags as they were.
    EXPECT_FALSE(entry.SetStakeEntropyBit(2));
    EXPECT_EQ(entry.nFlags, 0u);
    EXPECT_TRUE(entry.SetStakeEntropyBit(0));
    EXPECT_EQ(entry.nFlags, 0u);
    EXPECT_TRUE(entry.SetStakeEntropyBit(1));
    EXPECT_EQ(entry.nFlags, static_cast<uint32_t>(BLOCK_STAKE_ENTROPY));

    entry.SetStakeModifier(77, false);
    EXPECT_EQ(entry.nStakeModifier, 77u);
    EXPECT_FALSE(entry.GeneratedStakeModifier());
    entry.SetStakeModifier(78, true);
    EXPECT_TRUE(entry.GeneratedStakeModifier());
}

TEST(BlockIndexEntry, PastMedianTime)
{
    // Times out of order; the median of the last (up to) eleven, the upper one for an
    // even count.
    const uint32_t times[] = {100, 50, 300, 200, 10, 500, 400, 700, 600, 900, 800, 1000, 5};
    // Sized once, up front: pprev points into this vector, and growing it later could leave those
    // pointers dangling.
    std::vector<CBlockIndex> entries(std::size(times));
    for (size_t i = 0; i < entries.size(); i++) {
        entries[i].nTime = times[i];
        entries[i].nHeight = static_cast<int>(i);
        entries[i].pprev = i ? &entries[i - 1] : nullptr;
    }
    EXPECT_EQ(entries[0].GetPastMedianTime(), 100);
    EXPECT_EQ(entries[1].GetPastMedianTime(), 100); // {50, 100}: the later
    EXPECT_EQ(entries[3].GetPastMedianTime(), 200); // {50, 100, 200, 300}
    // Heights 2 to 12: 5, 10, 200, 300, 400, 500, 600, 700, 800, 900, 1000.
    EXPECT_EQ(entries[12].GetPastMedianTime(), 500);
}

TEST(BlockIndexEntry, WorkComparatorOrder)
{
    CBlockIndex entries[3];
    CBlockIndexWorkComparator before;
    entries[0].nChainWork = uint256(10);
    entries[1].nChainWork = uint256(11);
    EXPECT_TRUE(before(&entries[0], &entries[1]));
    EXPECT_FALSE(before(&entries[1], &entries[0]));

    // Equal work: the block whose data arrived later orders first.
    entries[1].nChainWork = uint256(10);
    entries[0].nSequenceId = 5;
    // As a signed number this id would be -1 and count as earlier than 5, which would turn the
    // order around.
    entries[1].nSequenceId = 0xFFFFFFFF; // compared unsigned
    EXPECT_TRUE(before(&entries[1], &entries[0]));

    // Equal ids: the higher address orders first; never before itself.
    entries[2] = entries[0];
    // The copy has the same work and the same id, so only the address is left to decide. Without
    // this last step an ordered set would take two different blocks for one.
    EXPECT_TRUE(before(&entries[2], &entries[0]));
    EXPECT_FALSE(before(&entries[0], &entries[2]));
    EXPECT_FALSE(before(&entries[0], &entries[0]));
}

TEST(BlockIndexEntry, Text)
{
    const uint256 hash(0xABC);
    CBlockIndex entry;
    entry.phashBlock = &hash;
    entry.nHeight = 7;
    entry.hashMerkleRoot = uint256(0x1);
    // The null pprev is printed as 0, and the hashes appear as GetHex gives them, most significant
    // digit first.
    EXPECT_EQ(entry.ToString(), "CBlockIndex(pprev=0, nHeight=7, merkle=" + uint256(0x1).GetHex() +
                                    ", hashBlock=" + hash.GetHex() + ")");
}
