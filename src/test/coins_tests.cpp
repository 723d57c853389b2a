/*
 * Tests the records of unspent outputs and the stack of views that holds them. The first part
 * fixes the stored bytes of CCoins and of undo entries, and what a spend does to both. The second
 * puts CCoinsViewCache layers over an in-memory bottom: reads copy records up, changes set DIRTY
 * and FRESH flags, and Flush merges a layer into the one below. Merges are compared with a
 * hand-written model and whole stacks with a plain map. The rest covers transaction inputs,
 * priority and the stop on a failed read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "clientversion.h"
#include "coins.h"
#include "coinserrorcatcher.h"
#include "streams.h"
#include "ui_interface.h"
#include "undo.h"
#include "utilstrencodings.h"

#include "test/util/hex.h"

namespace {

// A 20-byte key id in hex. It reappears unchanged in the stored forms, so expected bytes can be
// put together as text.
const std::string strK = "00112233445566778899aabbccddeeff01234567";

// The standard pay-to-public-key-hash script. Its stored form is short: the type byte 00 and the
// 20-byte id instead of 25 script bytes.
CScript KeyIdScript(const std::string& strId) { return ScriptFromHex("76a914" + strId + "88ac"); }

// The stored form: the disk type and the client version.
template <typename T>
std::string DiskHex(const T& obj)
{
    return SerializedHex(obj, SER_TYPE_DISK, nClientVersionNumber);
}

template <typename T>
T FromDiskHex(const std::string& hex)
{
    return FromSerializedHex<T>(hex, SER_TYPE_DISK, nClientVersionNumber);
}

// A record of nOutputs outputs of which only those in vUnspent are not null.
CCoins CoinsWithUnspent(size_t nOutputs, const std::vector<size_t>& vUnspent, bool fCoinBase = false,
                        bool fCoinStake = false)
{
    CCoins coins;
    coins.fCoinBase = fCoinBase;
    coins.fCoinStake = fCoinStake;
    coins.nVersion = 1;
    coins.nHeight = 100;
    coins.vout.resize(nOutputs);
    // Output n holds 1000 + n, so a test can tell from an amount which output it was given. The
    // outputs not listed stay null, which means spent.
    for (size_t n : vUnspent)
        coins.vout[n] = CTxOut(static_cast<CAmount>(1000 + n), KeyIdScript(strK));
    return coins;
}

// ---------------------------------------------------------------------------------------
// Records and undo entries
// ---------------------------------------------------------------------------------------

TEST(CoinsRecordTests, WorkedExampleCoinbase)
{
    CCoins coins;
    coins.fCoinBase = true;
    coins.nVersion = 1;
    coins.nHeight = 1000;
    coins.vout.push_back(CTxOut(5000000000LL, KeyIdScript(strK)));
    // 01 is the version, 05 the header code (bit 0 coinbase, bit 2 output 0), 32 the compressed
    // amount, 00 the script type. After the id, 8668 is the height as a varint: (6 + 1) * 128 +
    // 104 = 1000.
    const std::string strExpected = "01053200" + strK + "8668";
    EXPECT_EQ(DiskHex(coins), strExpected);
    // Two hex digits a byte: 1 + 1 + 1 + 1 + 20 + 2 = 26 bytes.
    EXPECT_EQ(strExpected.size(), 2u * 26);
    const CCoins read = FromDiskHex<CCoins>(strExpected);
    EXPECT_EQ(read, coins);
    EXPECT_TRUE(read.IsCoinBase());
    EXPECT_FALSE(read.IsCoinStake());
    EXPECT_EQ(read.nHeight, 1000);
}

// Header codes and mask bytes over spent patterns: what is written, and that reading
// back gives the same outputs (trailing spent ones dropped).
TEST(CoinsRecordTests, MaskCases)
{
    // Outputs 0 and 1 are bits 2 and 3 of the header code. Later outputs go into mask bytes of
    // eight, starting at output 2. nMaskSize counts the bytes up to the last one in use, nMaskCode
    // the non-zero ones among them. The header code adds 16 for each non-zero byte, less one when
    // outputs 0 and 1 are both spent, since at least one mask byte must then be non-zero.
    const struct {
        const char* pszName;
        size_t nOutputs;
        std::vector<size_t> vUnspent;
        bool fCoinStake;
        unsigned int nMaskSize;
        unsigned int nMaskCode;
        // For outputs 0, 3 and 20: output 3 is bit 1 of mask byte 0 (02); output 20 is mask bit
        // 18, so bit 2 of byte 2 (04). That gives the mask 020004, and with two non-zero bytes the
        // code is 2 * 16 + 4 = 36, hex 24.
        std::string strHeaderAndMask; // after the version byte
        // Smaller than nOutputs when there is a spent tail: 30 outputs with only number 20 unspent
        // come back as 21.
        size_t nOutputsRead;
    } vCases[] = {
        {"only output 0", 1, {0}, false, 0, 0, "04", 1},
        {"only output 1", 2, {1}, false, 0, 0, "08", 2},
        {"outputs 0 and 1", 2, {0, 1}, false, 0, 0, "0c", 2},
        {"coinstake, output 2", 3, {2}, true, 1, 1, "0201", 3},
        {"output 9 of 10", 10, {9}, false, 1, 1, "0080", 10},
        {"output 20 only", 21, {20}, false, 3, 1, "00000004", 21},
        {"output 20, spent tail", 30, {20}, false, 3, 1, "00000004", 21},
        {"outputs 0, 3 and 20", 21, {0, 3, 20}, false, 3, 2, "24020004", 21},
        {"outputs 2 and 10", 11, {2, 10}, false, 2, 2, "100101", 11},
    };
    for (const auto& c : vCases) {
        SCOPED_TRACE(c.pszName);
        const CCoins coins = CoinsWithUnspent(c.nOutputs, c.vUnspent, false, c.fCoinStake);
        unsigned int nSize = 0, nCode = 0;
        coins.CalcMaskSize(nSize, nCode);
        EXPECT_EQ(nSize, c.nMaskSize);
        EXPECT_EQ(nCode, c.nMaskCode);

        const std::string strHex = DiskHex(coins);
        EXPECT_EQ(strHex.substr(0, 2), "01");
        EXPECT_EQ(strHex.substr(2, c.strHeaderAndMask.size()), c.strHeaderAndMask);

        CCoins expected = coins;
        // Reading cannot restore a spent tail, so the expected record has to be trimmed before the
        // two are compared.
        expected.Cleanup();
        const CCoins read = FromDiskHex<CCoins>(strHex);
        EXPECT_EQ(read, expected);
        ASSERT_EQ(read.vout.size(), c.nOutputsRead);
        for (size_t n = 0; n < read.vout.size(); ++n) {
            const bool fUnspent = std::find(c.vUnspent.begin(), c.vUnspent.end(), n) != c.vUnspent.end();
            EXPECT_EQ(!read.vout[n].IsNull(), fUnspent) << n;
        }
    }
}

TEST(CoinsRecordTests, CalcMaskSizeAddsToCounters)
{
    // Outputs 3 and 20 fall into mask bytes 0 and 2, so three bytes are needed and two are
    // non-zero. Both numbers are added to what the counters held, so a caller who wants plain
    // counts starts them at 0.
    const CCoins coins = CoinsWithUnspent(21, {3, 20});
    unsigned int nSize = 5, nCode = 7;
    coins.CalcMaskSize(nSize, nCode);
    EXPECT_EQ(nSize, 5u + 3u);
    EXPECT_EQ(nCode, 7u + 2u);
}

TEST(CoinsRecordTests, FlagsVersionAndHeightRoundTrip)
{
    for (bool fCoinBase : {false, true}) {
        for (bool fCoinStake : {false, true}) {
            // 127 and 128 lie on either side of the one-byte limit of a varint, and 2147483647 is
            // the largest 32-bit int. The version -1 below checks that a negative value survives
            // as well.
            for (int nHeight : {0, 1, 127, 128, 2147483647}) {
                for (int nVersion : {1, 2, -1}) {
                    CCoins coins = CoinsWithUnspent(3, {0, 2}, fCoinBase, fCoinStake);
                    coins.nHeight = nHeight;
                    coins.nVersion = nVersion;
                    const CCoins read = FromDiskHex<CCoins>(DiskHex(coins));
                    EXPECT_EQ(read.fCoinBase, fCoinBase);
                    EXPECT_EQ(read.fCoinStake, fCoinStake);
                    EXPECT_EQ(read.nHeight, nHeight);
                    EXPECT_EQ(read.nVersion, nVersion);
                    EXPECT_EQ(read, coins);
                }
            }
        }
    }
}

TEST(CoinsRecordTests, TruncatedRecordFails)
{
    const std::string strHex = "01053200" + strK + "8668";
    // Tries each proper prefix of whole bytes, from 0 to 25 of the 26. A cut record has to throw,
    // as a partly read one could pass for valid.
    for (size_t nLen = 0; nLen < strHex.size(); nLen += 2) {
        CDataStream ss(HexToBytes(strHex.substr(0, nLen)), SER_TYPE_DISK, nClientVersionNumber);
        CCoins coins;
        try {
            ss >> coins;
            ADD_FAILURE() << "read " << nLen / 2 << " bytes";
        } catch (const std::ios_base::failure& e) {
            // Compares only the start of the text, because the standard library may append its own
            // words to what().
            EXPECT_EQ(std::string(e.what()).rfind("CDataStream::read() : end of data", 0), 0u) << e.what();
        }
    }
    // Mask bytes that never become non-zero run into the end of the record.
    CDataStream ss(HexToBytes("0100000000"), SER_TYPE_DISK, nClientVersionNumber);
    CCoins coins;
    // The header code 00 says that outputs 0 and 1 are spent and one non-zero mask byte follows.
    // The reader keeps taking zero bytes in search of it until the stream ends.
    EXPECT_THROW(ss >> coins, std::ios_base::failure);
}

TEST(CoinsRecordDeathTest, FullySpentRecordIsNeverWritten)
{
    // The format cannot express a record without unspent outputs: a header code without bits 2 and
    // 3 already promises a non-zero mask byte. So writing asserts, and callers have to leave out
    // or erase pruned records.
    const CCoins coins = CoinsWithUnspent(5, {});
    EXPECT_DEATH(DiskHex(coins), "fFirst \\|\\| fSecond \\|\\| nMaskCode");
}

TEST(CoinsRecordTests, UndoEntryWorkedExamples)
{
    // The spend that emptied the example coinbase record.
    CTxInUndo undo(CTxOut(5000000000LL, KeyIdScript(strK)), true, false, 1000, 1);
    // The undo code is height * 4 + coinbase * 2 + coinstake, here 1000 * 4 + 2 = 4002. As a
    // varint that is 9e22: (30 + 1) * 128 + 34. The version 01 and the compressed output follow.
    const std::string strEmptied = "9e22013200" + strK;
    EXPECT_EQ(DiskHex(undo), strEmptied);
    CTxInUndo read = FromDiskHex<CTxInUndo>(strEmptied);
    EXPECT_EQ(read.txout, undo.txout);
    EXPECT_TRUE(read.fCoinBase);
    EXPECT_FALSE(read.fCoinStake);
    EXPECT_EQ(read.nHeight, 1000u);
    EXPECT_EQ(read.nVersion, 1);

    // A spend that left outputs behind: code 0, no version.
    const CTxInUndo partial(CTxOut(5000000000LL, KeyIdScript(strK)));
    // Without a height the entry holds just the output. The surviving record still has the height,
    // version and flags, so they read back as zero here.
    const std::string strPartial = "003200" + strK;
    EXPECT_EQ(DiskHex(partial), strPartial);
    read = FromDiskHex<CTxInUndo>(strPartial);
    EXPECT_EQ(read.nHeight, 0u);
    EXPECT_EQ(read.nVersion, 0);
    EXPECT_FALSE(read.fCoinBase);

    // Coinstake bit is bit 0 of the undo code.
    const CTxInUndo stake(CTxOut(1, CScript()), false, true, 1, 3);
    // The code is 1 * 4 + 1 = 05, then version 03 and amount 01. A script of no special type is
    // stored with its length plus 6, so the empty script is 06.
    EXPECT_EQ(DiskHex(stake), "05030106");

    CTxUndo txundo;
    txundo.vprevout.push_back(undo);
    txundo.vprevout.push_back(partial);
    // The leading 02 is the number of entries; they follow in the order of vprevout.
    EXPECT_EQ(DiskHex(txundo), "02" + strEmptied + strPartial);
    const CTxUndo txread = FromDiskHex<CTxUndo>("02" + strEmptied + strPartial);
    ASSERT_EQ(txread.vprevout.size(), 2u);
    EXPECT_EQ(txread.vprevout[0].nHeight, 1000u);
    EXPECT_EQ(txread.vprevout[1].txout, partial.txout);
}

TEST(CoinsRecordTests, Spend)
{
    CCoins coins = CoinsWithUnspent(3, {0, 2}, true, false);
    coins.nVersion = 2;
    coins.nHeight = 77;

    // Each field differs from its default, so a refused spend that resets or fills undo would
    // show.
    const CTxInUndo sentinel(CTxOut(42, ScriptFromHex("51")), true, true, 9, 9);
    CTxInUndo undo = sentinel;
    // Beyond the outputs, or already spent: false, nothing touched.
    EXPECT_FALSE(coins.Spend(COutPoint(uint256(1), 3), undo));
    EXPECT_FALSE(coins.Spend(COutPoint(uint256(1), 1), undo));
    EXPECT_EQ(undo.txout, sentinel.txout);
    EXPECT_EQ(undo.nHeight, 9u);
    EXPECT_EQ(coins.vout.size(), 3u);

    // Spending the last output trims the tail; the record still has output 0.
    EXPECT_TRUE(coins.Spend(COutPoint(uint256(1), 2), undo));
    EXPECT_EQ(undo.txout.nValue, 1002);
    // Output 0 is still unspent at this point, so the entry carries no height, flags or version.
    EXPECT_EQ(undo.nHeight, 0u);
    EXPECT_FALSE(undo.fCoinBase);
    EXPECT_EQ(undo.nVersion, 0);
    // Output 1 was spent already, so once output 2 goes both fall off the end.
    EXPECT_EQ(coins.vout.size(), 1u);

    // The spend that empties the record keeps the record's metadata.
    EXPECT_TRUE(coins.Spend(COutPoint(uint256(1), 0), undo));
    EXPECT_EQ(undo.txout.nValue, 1000);
    EXPECT_EQ(undo.nHeight, 77u);
    EXPECT_TRUE(undo.fCoinBase);
    EXPECT_FALSE(undo.fCoinStake);
    EXPECT_EQ(undo.nVersion, 2);
    EXPECT_TRUE(coins.vout.empty());
    // Size 0 alone would leave the memory allocated; an emptied record has to give back its
    // storage too.
    EXPECT_EQ(coins.vout.capacity(), 0u);
    EXPECT_TRUE(coins.IsPruned());

    CCoins other = CoinsWithUnspent(2, {1});
    EXPECT_FALSE(other.Spend(0));
    EXPECT_TRUE(other.Spend(1));
    EXPECT_FALSE(other.Spend(1));
    EXPECT_TRUE(other.vout.empty());
}

// The inputs name made-up transactions 900, 901 and so on. With fNullPrevout and a single input
// the result is a coinbase.
CTransaction MakeTx(const std::vector<CTxOut>& vout, int nInputs = 1, bool fNullPrevout = false)
{
    CMutableTransaction mtx;
    mtx.nVersion = 1;
    for (int i = 0; i < nInputs; ++i)
        mtx.vin.push_back(fNullPrevout ? CTxIn() : CTxIn(COutPoint(uint256(900 + i), 0)));
    mtx.vout = vout;
    return CTransaction(mtx);
}

TEST(CoinsRecordTests, FromTxClearsUnspendableOutputs)
{
    // 6a is OP_RETURN, which makes a script fail, so an output that starts with it can never be
    // spent and need not be kept.
    const CScript scriptReturn = ScriptFromHex("6a0401020304");
    const CTransaction tx = MakeTx({CTxOut(5, KeyIdScript(strK)), CTxOut(0, scriptReturn), CTxOut(6, KeyIdScript(strK)),
                                    CTxOut(0, scriptReturn)});
    CCoins coins;
    coins.FromTx(tx, 50);
    EXPECT_EQ(coins.nHeight, 50);
    EXPECT_EQ(coins.nVersion, 1);
    EXPECT_FALSE(coins.fCoinBase);
    ASSERT_EQ(coins.vout.size(), 3u); // the trailing data carrier is gone
    // A data carrier in the middle is nulled in place rather than removed, because outputs are
    // addressed by position and output 2 must stay number 2.
    EXPECT_TRUE(coins.vout[1].IsNull());
    EXPECT_TRUE(coins.IsAvailable(0));
    EXPECT_FALSE(coins.IsAvailable(1));
    EXPECT_TRUE(coins.IsAvailable(2));
    EXPECT_FALSE(coins.IsAvailable(3));

    CCoins base;
    base.FromTx(MakeTx({CTxOut(50, KeyIdScript(strK))}, 1, true), 7);
    EXPECT_TRUE(base.IsCoinBase());

    // Only data carriers: nothing left, storage released.
    CCoins empty;
    empty.FromTx(MakeTx({CTxOut(0, scriptReturn)}), 1);
    EXPECT_TRUE(empty.vout.empty());
    EXPECT_TRUE(empty.IsPruned());

    // An empty script is spendable by anyone: kept.
    CCoins anyone;
    anyone.FromTx(MakeTx({CTxOut(1, CScript())}), 1);
    EXPECT_TRUE(anyone.IsAvailable(0));
}

TEST(CoinsRecordTests, ZerocoinMintIsNotAvailable)
{
    CCoins coins = CoinsWithUnspent(2, {0});
    // A leading c1 marks a mint. Such an output is not null, yet IsAvailable refuses it as an
    // ordinary input.
    coins.vout[1] = CTxOut(COIN, ScriptFromHex("c1" + strK));
    EXPECT_TRUE(coins.IsAvailable(0));
    EXPECT_FALSE(coins.IsAvailable(1));
    EXPECT_FALSE(coins.IsPruned());
}

TEST(CoinsRecordTests, Equality)
{
    CCoins a = CoinsWithUnspent(2, {0});
    CCoins b = a;
    EXPECT_EQ(a, b);
    // Changes one field at a time, so a field missing from the comparison fails under its own
    // number.
    for (int nField = 0; nField < 6; ++nField) {
        CCoins c = a;
        switch (nField) {
        case 0: c.fCoinBase = true; break;
        case 1: c.fCoinStake = true; break;
        case 2: c.nHeight++; break;
        case 3: c.nVersion++; break;
        case 4: c.vout[0].nValue++; break;
        case 5: c.vout[0].scriptPubKey.push_back(0x00); break;
        }
        EXPECT_NE(a, c) << nField;
    }
    // Fully spent records are equal whatever their metadata.
    CCoins p1 = CoinsWithUnspent(3, {}, true, false);
    CCoins p2;
    p2.nHeight = 5;
    EXPECT_EQ(p1, p2);
    EXPECT_NE(p1, a);

    CCoins s1 = CoinsWithUnspent(1, {0}), s2 = CoinsWithUnspent(4, {3}, true, true);
    // The copies are needed because both originals change in the swap.
    const CCoins s1Copy = s1, s2Copy = s2;
    s1.swap(s2);
    EXPECT_EQ(s1, s2Copy);
    EXPECT_EQ(s2, s1Copy);
}

// ---------------------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------------------

// An in-memory bottom view that behaves like the database view: dirty entries are
// written (pruned ones erased), clean ones skipped.
class CCoinsViewMemory : public CCoinsView
{
public:
    std::map<uint256, CCoins> mapCoins;
    uint256 hashBest;
    // The counters show whether a read got this far or was answered by a cache. They are mutable
    // because the reads are const.
    mutable int nGetCoins = 0;
    mutable int nGetBestBlock = 0;
    int nWritten = 0;

    bool GetCoins(const uint256& txid, CCoins& coins) const override
    {
        ++nGetCoins;
        auto it = mapCoins.find(txid);
        if (it == mapCoins.end())
            return false;
        coins = it->second;
        return true;
    }
    // True for a pruned record as well, as long as it is stored here; the cache's own HaveCoins is
    // stricter.
    bool HaveCoins(const uint256& txid) const override { return mapCoins.count(txid) > 0; }
    uint256 GetBestBlock() const override
    {
        ++nGetBestBlock;
        return hashBest;
    }
    bool BatchWrite(CCoinsMap& map, const uint256& hashBlock) override
    {
        // The loop header erases each entry after its turn, and continue passes through it too, so
        // the map ends up empty whether entries were written or skipped.
        for (auto it = map.begin(); it != map.end(); it = map.erase(it)) {
            if (!(it->second.flags & CCoinsCacheEntry::DIRTY))
                continue;
            ++nWritten;
            if (it->second.coins.IsPruned())
                mapCoins.erase(it->first);
            else
                mapCoins[it->first] = it->second.coins;
        }
        // A null hash means that the writer has no best block to report, so the known one is kept.
        if (!(hashBlock == 0))
            hashBest = hashBlock;
        return true;
    }
};

// A cache whose entries a test may set and inspect directly.
class CCoinsViewCacheTest : public CCoinsViewCache
{
public:
    explicit CCoinsViewCacheTest(CCoinsView* baseIn) : CCoinsViewCache(baseIn) {}
    // Indexing the map with a missing txid would add an empty entry, so use that only where an
    // entry is known to exist; ReadEntry uses find for this reason.
    CCoinsMap& Map() { return cacheCoins; }
};

const uint256 txidA(0xA);

// Values for the merge table: absent, pruned, or an unspent record (1 or 2).
enum { ABSENT = -1, PRUNED = 0, VALUE1 = 1, VALUE2 = 2 };
// Cannot be mistaken for real flags, which are kept in an unsigned char and so are never negative.
const int NO_ENTRY = -1;

// A positive value becomes the amount of the single output, from which ReadEntry recovers it.
// PRUNED gives a record without outputs.
CCoins CoinsForValue(int nValue)
{
    CCoins coins;
    if (nValue > 0)
        coins.vout.push_back(CTxOut(nValue, KeyIdScript(strK)));
    return coins;
}

// Bypasses the cache's own operations, so that each combination of flags can be set up directly.
// ABSENT adds no entry.
void InsertEntry(CCoinsMap& map, int nValue, int nFlags)
{
    if (nValue == ABSENT)
        return;
    CCoinsCacheEntry& entry = map[txidA];
    entry.coins = CoinsForValue(nValue);
    entry.flags = static_cast<unsigned char>(nFlags);
}

void ReadEntry(const CCoinsMap& map, int& nValue, int& nFlags)
{
    auto it = map.find(txidA);
    if (it == map.end()) {
        nValue = ABSENT;
        nFlags = NO_ENTRY;
        return;
    }
    nValue = it->second.coins.IsPruned() ? PRUNED : static_cast<int>(it->second.coins.vout[0].nValue);
    nFlags = it->second.flags;
}

// What a child's batch write does to the parent's entry, stated plainly. Returns false
// for the combination the cache refuses (an unfresh new record the parent never saw).
bool ModelMerge(int nParentValue, int nParentFlags, int nChildValue, int nChildFlags, int& nValue, int& nFlags)
{
    // Starts from an unchanged parent. This is already the answer when the child has no entry or a
    // clean one.
    nValue = nParentValue;
    nFlags = nParentValue == ABSENT ? NO_ENTRY : nParentFlags;
    if (nChildValue == ABSENT || !(nChildFlags & CCoinsCacheEntry::DIRTY))
        return true;
    if (nParentValue == ABSENT) {
        // The parent has no entry, and the child's record is spent: there is nothing to store or
        // to delete.
        if (nChildValue == PRUNED)
            return true;
        if (!(nChildFlags & CCoinsCacheEntry::FRESH))
            return false;
        nValue = nChildValue;
        // FRESH carries over with the new record. If the parent later sees it spent, it can drop
        // the entry instead of sending a delete down.
        nFlags = CCoinsCacheEntry::DIRTY | CCoinsCacheEntry::FRESH;
        return true;
    }
    // FRESH in the parent means that the view below has no unspent version, so once the record is
    // spent nothing has to be deleted there.
    if ((nParentFlags & CCoinsCacheEntry::FRESH) && nChildValue == PRUNED) {
        nValue = ABSENT;
        nFlags = NO_ENTRY;
        return true;
    }
    nValue = nChildValue;
    // The parent keeps its own FRESH bit and gains DIRTY. The child's FRESH must not be added: it
    // speaks of the parent, not of the view below it, and with it a later spend could be dropped
    // while the old record stays below.
    nFlags = nParentFlags | CCoinsCacheEntry::DIRTY;
    return true;
}

void RunMerge(int nParentValue, int nParentFlags, int nChildValue, int nChildFlags, int& nValue, int& nFlags)
{
    CCoinsViewMemory root;
    // Created from the bottom up, so that each cache is destroyed before the view it points to.
    CCoinsViewCacheTest parent(&root);
    CCoinsViewCacheTest child(&parent);
    InsertEntry(parent.Map(), nParentValue, nParentFlags);
    InsertEntry(child.Map(), nChildValue, nChildFlags);
    child.SetBestBlock(uint256(77));
    // ASSERT_TRUE can only be used in a function that returns void, which is why the results come
    // back through references. If it fails, they are left unset.
    ASSERT_TRUE(child.Flush());
    EXPECT_EQ(child.GetCacheSize(), 0u);
    EXPECT_TRUE(parent.GetBestBlock() == uint256(77));
    ReadEntry(parent.Map(), nValue, nFlags);
}

TEST(CoinsCacheTests, MergeTableAgainstModel)
{
    // Short names for the flags, to keep the table rows readable.
    const int D = CCoinsCacheEntry::DIRTY, F = CCoinsCacheEntry::FRESH;
    // Anchors stated by hand, then every combination against the model.
    const struct {
        int nParentValue, nParentFlags, nChildValue, nChildFlags, nValue, nFlags;
    } vAnchors[] = {
        {ABSENT, 0, PRUNED, D, ABSENT, NO_ENTRY},  // dirty pruned, parent lacks it: dropped
        {PRUNED, F, PRUNED, D, ABSENT, NO_ENTRY},  // parent FRESH: erased
        {VALUE1, D | F, PRUNED, D, ABSENT, NO_ENTRY},
        {VALUE1, 0, PRUNED, D, PRUNED, D},         // parent keeps the pruned record to delete below
        {VALUE1, D, VALUE2, D, VALUE2, D},
        {VALUE1, F, VALUE2, D, VALUE2, D | F},     // parent's FRESH bit stays
        {ABSENT, 0, VALUE2, D | F, VALUE2, D | F},
        {VALUE1, D, VALUE2, 0, VALUE1, D},         // clean child entries are dropped
        {VALUE1, 0, VALUE2, F, VALUE1, 0},
    };
    for (const auto& a : vAnchors) {
        int nValue, nFlags;
        RunMerge(a.nParentValue, a.nParentFlags, a.nChildValue, a.nChildFlags, nValue, nFlags);
        EXPECT_EQ(nValue, a.nValue) << a.nParentValue << "/" << a.nParentFlags << " <- " << a.nChildValue << "/" << a.nChildFlags;
        EXPECT_EQ(nFlags, a.nFlags) << a.nParentValue << "/" << a.nParentFlags << " <- " << a.nChildValue << "/" << a.nChildFlags;
    }
    int nCases = 0;
    for (int nParentValue : {ABSENT, PRUNED, VALUE1}) {
        for (int nParentFlags : {0, D, F, D | F}) {
            // A missing entry has no flags, so it counts once and not four times: 1 + 2 * 4 = 9
            // states on each side.
            if (nParentValue == ABSENT && nParentFlags != 0)
                continue;
            for (int nChildValue : {ABSENT, PRUNED, VALUE2}) {
                for (int nChildFlags : {0, D, F, D | F}) {
                    if (nChildValue == ABSENT && nChildFlags != 0)
                        continue;
                    int nModelValue, nModelFlags;
                    if (!ModelMerge(nParentValue, nParentFlags, nChildValue, nChildFlags, nModelValue, nModelFlags))
                        continue; // the refused case has its own death test
                    int nValue, nFlags;
                    RunMerge(nParentValue, nParentFlags, nChildValue, nChildFlags, nValue, nFlags);
                    EXPECT_EQ(nValue, nModelValue) << nParentValue << "/" << nParentFlags << " <- " << nChildValue << "/" << nChildFlags;
                    EXPECT_EQ(nFlags, nModelFlags) << nParentValue << "/" << nParentFlags << " <- " << nChildValue << "/" << nChildFlags;
                    ++nCases;
                }
            }
        }
    }
    // 9 parent states x 9 child states, less the one the cache refuses.
    EXPECT_EQ(nCases, 80);
}

TEST(CoinsCacheDeathTest, UnfreshNewRecordIsRefused)
{
    // DIRTY without FRESH claims that the parent had the record when the child read it, yet the
    // parent has no entry. The layers contradict each other, so the merge asserts instead of
    // storing the record.
    EXPECT_DEATH(
        {
            int nValue = 0;
            int nFlags = 0;
            RunMerge(ABSENT, 0, VALUE2, CCoinsCacheEntry::DIRTY, nValue, nFlags);
        },
        "it->second.flags & CCoinsCacheEntry::FRESH");
}

TEST(CoinsCacheTests, FetchAndFlags)
{
    CCoinsViewMemory root;
    root.mapCoins[uint256(1)] = CoinsWithUnspent(2, {1});
    root.mapCoins[uint256(2)] = CCoins(); // a pruned record below
    CCoinsViewCacheTest cache(&root);

    // A miss below inserts nothing.
    EXPECT_EQ(cache.AccessCoins(uint256(3)), nullptr);
    EXPECT_FALSE(cache.HaveCoins(uint256(3)));
    EXPECT_EQ(cache.GetCacheSize(), 0u);

    CCoins coins;
    EXPECT_TRUE(cache.GetCoins(uint256(1), coins));
    EXPECT_EQ(coins, root.mapCoins[uint256(1)]);
    // No flags: the entry is a plain copy of what lies below, and a flush may drop it.
    EXPECT_EQ(cache.Map()[uint256(1)].flags, 0);

    // The pruned record is cached FRESH; HaveCoins is false although AccessCoins finds it.
    EXPECT_FALSE(cache.HaveCoins(uint256(2)));
    EXPECT_NE(cache.AccessCoins(uint256(2)), nullptr);
    // The record below is already spent, so the entry can vanish without a write if it is still
    // pruned at the end.
    EXPECT_EQ(cache.Map()[uint256(2)].flags, CCoinsCacheEntry::FRESH);

    // Reads are served from the cache from now on.
    const int nCalls = root.nGetCoins;
    EXPECT_TRUE(cache.HaveCoins(uint256(1)));
    EXPECT_TRUE(cache.GetCoins(uint256(1), coins));
    EXPECT_EQ(root.nGetCoins, nCalls);
    EXPECT_EQ(cache.GetCacheSize(), 2u);

    // Clean entries are not written down on a flush.
    EXPECT_TRUE(cache.Flush());
    EXPECT_EQ(root.nWritten, 0);
    EXPECT_EQ(cache.GetCacheSize(), 0u);
}

TEST(CoinsCacheTests, ModifyNewRecordSpentInsideCacheWritesNothing)
{
    CCoinsViewMemory root;
    CCoinsViewCacheTest cache(&root);
    {
        // The modifier puts its result and flags into the cache when it is destroyed. The braces
        // end it before the flags are checked and before the next modifier is taken.
        CCoinsModifier coins = cache.ModifyCoins(uint256(5));
        EXPECT_TRUE(coins->vout.empty());
        coins->vout.push_back(CTxOut(10, KeyIdScript(strK)));
        coins->vout.push_back(CTxOut(11, KeyIdScript(strK)));
    }
    // FRESH because the view below has no such record, DIRTY because it was changed here.
    EXPECT_EQ(cache.Map()[uint256(5)].flags, CCoinsCacheEntry::DIRTY | CCoinsCacheEntry::FRESH);
    {
        CCoinsModifier coins = cache.ModifyCoins(uint256(5));
        EXPECT_TRUE(coins->Spend(0));
        EXPECT_TRUE(coins->Spend(1));
    }
    // A FRESH entry that ends up pruned is erased as soon as the modifier ends, so the flush finds
    // nothing to write.
    EXPECT_EQ(cache.GetCacheSize(), 0u);
    EXPECT_TRUE(cache.Flush());
    EXPECT_EQ(root.nWritten, 0);
    EXPECT_TRUE(root.mapCoins.empty());
}

TEST(CoinsCacheTests, ModifyExistingRecordReachesBottom)
{
    CCoinsViewMemory root;
    root.mapCoins[uint256(1)] = CoinsWithUnspent(3, {0, 2});
    root.mapCoins[uint256(2)] = CoinsWithUnspent(1, {0});
    CCoinsViewCacheTest cache(&root);
    {
        CCoinsModifier coins = cache.ModifyCoins(uint256(1));
        EXPECT_TRUE(coins->Spend(2));
    }
    // Not FRESH, since root holds an unspent version. If the record is emptied later, the entry
    // has to stay until root has been told.
    EXPECT_EQ(cache.Map()[uint256(1)].flags, CCoinsCacheEntry::DIRTY);
    {
        // Emptied, but known below: stays, dirty, so the bottom deletes it.
        CCoinsModifier coins = cache.ModifyCoins(uint256(2));
        EXPECT_TRUE(coins->Spend(0));
    }
    EXPECT_EQ(cache.GetCacheSize(), 2u);
    cache.SetBestBlock(uint256(9));
    EXPECT_TRUE(cache.Flush());
    // One update and one deletion: record 1 keeps output 0, record 2 is erased.
    EXPECT_EQ(root.nWritten, 2);
    ASSERT_EQ(root.mapCoins.count(uint256(1)), 1u);
    EXPECT_EQ(root.mapCoins[uint256(1)].vout.size(), 1u);
    EXPECT_EQ(root.mapCoins.count(uint256(2)), 0u);
    EXPECT_TRUE(root.hashBest == uint256(9));
    // The best block survives the flush; the cache is reusable.
    EXPECT_TRUE(cache.GetBestBlock() == uint256(9));
    EXPECT_NE(cache.AccessCoins(uint256(1)), nullptr);
}

TEST(CoinsCacheTests, ReadsWhileModifierLives)
{
    CCoinsViewMemory root;
    for (uint64_t i = 0; i < 200; ++i)
        root.mapCoins[uint256(100 + i)] = CoinsWithUnspent(1, {0});
    CCoinsViewCacheTest cache(&root);
    {
        CCoinsModifier coins = cache.ModifyCoins(uint256(1));
        coins->vout.push_back(CTxOut(7, KeyIdScript(strK)));
        // Pulling many records in may rehash the map under the modifier.
        for (uint64_t i = 0; i < 200; ++i)
            EXPECT_TRUE(cache.HaveCoins(uint256(100 + i)));
        // Writes through the modifier again after 200 insertions. Both outputs have to end up in
        // the same record.
        coins->vout.push_back(CTxOut(8, KeyIdScript(strK)));
    }
    const CCoins* pcoins = cache.AccessCoins(uint256(1));
    ASSERT_NE(pcoins, nullptr);
    EXPECT_EQ(pcoins->vout.size(), 2u);
}

TEST(CoinsCacheDeathTest, ModifierRules)
{
    CCoinsViewMemory root;
    // A cache allows one live modifier at a time, even when the second is for another record.
    EXPECT_DEATH(
        {
            CCoinsViewCache cache(&root);
            CCoinsModifier a = cache.ModifyCoins(uint256(1));
            CCoinsModifier b = cache.ModifyCoins(uint256(2));
        },
        "!hasModifier");
    // The child's flush would change the parent's map while a modifier is still working on an
    // entry there, so the merge asserts that none is alive.
    EXPECT_DEATH(
        {
            CCoinsViewCache parent(&root);
            CCoinsViewCache child(&parent);
            CCoinsModifier a = parent.ModifyCoins(uint256(1));
            child.Flush();
        },
        "!hasModifier");
}

TEST(CoinsCacheTests, BestBlock)
{
    CCoinsViewMemory root;
    root.hashBest = uint256(0xB);
    CCoinsViewCache cache(&root);
    EXPECT_TRUE(cache.GetBestBlock() == uint256(0xB));
    cache.SetBestBlock(uint256(0xC));
    // Taken after the set: from here on the cache must answer from its own hash and not ask the
    // view below.
    const int nCalls = root.nGetBestBlock;
    EXPECT_TRUE(cache.GetBestBlock() == uint256(0xC));
    EXPECT_EQ(root.nGetBestBlock, nCalls);

    CCoinsView empty;
    CCoinsViewCache over(&empty);
    EXPECT_TRUE(over.GetBestBlock() == 0);
    CCoinsMap map;
    map[uint256(1)].flags = CCoinsCacheEntry::DIRTY;
    // The plain view has nowhere to store anything. It returns false and leaves the map as it is,
    // so the caller still has its changes.
    EXPECT_FALSE(empty.BatchWrite(map, uint256(1)));
    EXPECT_EQ(map.size(), 1u);
}

TEST(CoinsCacheTests, BackedViewForwardsAndSwitches)
{
    CCoinsViewMemory a, b;
    a.mapCoins[uint256(1)] = CoinsWithUnspent(1, {0});
    b.hashBest = uint256(2);
    CCoinsViewBacked backed(&a);
    EXPECT_TRUE(backed.HaveCoins(uint256(1)));
    // Calls after this go to b, so the record in a is out of sight.
    backed.SetBackend(b);
    EXPECT_FALSE(backed.HaveCoins(uint256(1)));
    EXPECT_TRUE(backed.GetBestBlock() == uint256(2));
    CCoinsStats stats;
    // CCoinsViewMemory does not override GetStats, so the false of the plain CCoinsView comes
    // through the forwarding view.
    EXPECT_FALSE(backed.GetStats(stats));
}

// A base with outputs for the input tests: tx 1 has outputs 0..2 (2 spent), tx 2 a mint.
class CoinsInputsTest : public ::testing::Test
{
protected:
    // Declared before cache, which points to it, so that it is destroyed after the cache.
    CCoinsViewMemory root;
    std::unique_ptr<CCoinsViewCache> cache;

    void SetUp() override
    {
        // Output 2 is the spent one. The height 10 is the base of the ages in the priority test.
        CCoins coins = CoinsWithUnspent(4, {0, 1, 3});
        coins.nHeight = 10;
        root.mapCoins[uint256(1)] = coins;
        CCoins mint = CoinsWithUnspent(1, {0});
        mint.vout[0].scriptPubKey = ScriptFromHex("c1" + strK);
        root.mapCoins[uint256(2)] = mint;
        cache.reset(new CCoinsViewCache(&root));
    }

    static CTransaction Spending(const std::vector<COutPoint>& vPrevouts)
    {
        CMutableTransaction mtx;
        for (const COutPoint& prevout : vPrevouts)
            mtx.vin.push_back(CTxIn(prevout, ScriptFromHex("51")));
        mtx.vout.push_back(CTxOut(1, KeyIdScript(strK)));
        return CTransaction(mtx);
    }
};

TEST_F(CoinsInputsTest, HaveInputs)
{
    // No inputs counts as true because none is missing. One bad input makes the answer false
    // whatever the others are.
    const struct {
        std::vector<COutPoint> vPrevouts;
        bool fHave;
    } vCases[] = {
        {{COutPoint(uint256(1), 0), COutPoint(uint256(1), 3)}, true},
        {{}, true},
        {{COutPoint(uint256(1), 4)}, false}, // out of range
        {{COutPoint(uint256(1), 2)}, false}, // spent
        {{COutPoint(uint256(2), 0)}, false}, // zerocoin mint
        {{COutPoint(uint256(3), 0)}, false}, // no record
        {{COutPoint(uint256(1), 0), COutPoint(uint256(3), 0)}, false},
    };
    for (const auto& c : vCases)
        EXPECT_EQ(cache->HaveInputs(Spending(c.vPrevouts)), c.fHave) << c.vPrevouts.size();

    const CTransaction coinbase = MakeTx({CTxOut(50, KeyIdScript(strK))}, 1, true);
    ASSERT_TRUE(coinbase.IsCoinBase());
    // The null prevout of a coinbase refers to no record, so it must not be looked up.
    EXPECT_TRUE(cache->HaveInputs(coinbase));
}

// A script starting with c2 marks a zerocoin spend. Its nSequence holds the denomination in whole
// coins, not a sequence number.
CTxIn ZerocoinSpendInput(uint32_t nDenomination)
{
    CTxIn in;
    in.prevout = COutPoint(uint256(), 0);
    in.scriptSig = ScriptFromHex("c2");
    in.nSequence = nDenomination;
    return in;
}

TEST_F(CoinsInputsTest, ValueIn)
{
    EXPECT_EQ(cache->GetValueIn(Spending({COutPoint(uint256(1), 0), COutPoint(uint256(1), 3)})), 1000 + 1003);
    EXPECT_EQ(cache->GetValueIn(MakeTx({CTxOut(50, KeyIdScript(strK))}, 1, true)), 0);

    // Zerocoin spends bring their denominations; other inputs are not looked up.
    CMutableTransaction mtx;
    mtx.vin.push_back(ZerocoinSpendInput(5));
    // No view has a record for this input, so a lookup could not succeed; HaveInputs must be true
    // and the value must come from the spend alone.
    mtx.vin.push_back(CTxIn(COutPoint(uint256(3), 0)));
    mtx.vout.push_back(CTxOut(1, KeyIdScript(strK)));
    const CTransaction spend(mtx);
    ASSERT_TRUE(spend.HasZerocoinSpendInputs());
    EXPECT_TRUE(cache->HaveInputs(spend));
    EXPECT_EQ(cache->GetValueIn(spend), 5 * COIN);
}

TEST_F(CoinsInputsTest, OutputForMissingInputStops)
{
    // Output 2 is spent. GetOutputFor asserts instead of reporting this, so callers have to make
    // sure with HaveInputs first.
    EXPECT_DEATH(cache->GetOutputFor(CTxIn(COutPoint(uint256(1), 2))),
                 "coins && coins->IsAvailable\\(input.prevout.n\\)");
}

TEST_F(CoinsInputsTest, Priority)
{
    const CTransaction tx = Spending({COutPoint(uint256(1), 0), COutPoint(uint256(1), 2), COutPoint(uint256(1), 3)});
    // The spent input is skipped; ages 30.
    const double dSum = 1000.0 * 30 + 1003.0 * 30;
    // The age is 40 - 10 = 30, so the sum is (1000 + 1003) * 30 = 60090.
    EXPECT_DOUBLE_EQ(cache->GetPriority(tx, 40), tx.ComputePriority(dSum));
    // Records at or above the height add nothing.
    EXPECT_DOUBLE_EQ(cache->GetPriority(tx, 10), 0.0);
    EXPECT_DOUBLE_EQ(cache->GetPriority(tx, 5), 0.0);

    const CTransaction coinbase = MakeTx({CTxOut(50, KeyIdScript(strK))}, 1, true);
    EXPECT_DOUBLE_EQ(cache->GetPriority(coinbase, 100), 0.0);
}

TEST(CoinsPriorityTests, LargeOldOutputDoesNotOverflow)
{
    // 20 million coins aged 10 million blocks: 2e15 * 1e7 = 2e22, far beyond 64 bits.
    CCoinsViewMemory root;
    CCoins coins = CoinsWithUnspent(1, {0});
    coins.vout[0].nValue = 20000000 * COIN;
    coins.nHeight = 1;
    root.mapCoins[uint256(1)] = coins;
    CCoinsViewCache cache(&root);
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(COutPoint(uint256(1), 0)));
    mtx.vout.push_back(CTxOut(1, CScript()));
    const CTransaction tx(mtx);
    // The age is 10000001 - 1 = 10000000. Amount times age has to be formed in floating point, as
    // a 64-bit integer product would overflow before any conversion.
    const double dPriority = cache.GetPriority(tx, 10000001);
    EXPECT_GT(dPriority, 0.0);
    EXPECT_DOUBLE_EQ(dPriority, tx.ComputePriority(2e15 * 1e7));
}

// Random operations on a stack of caches, checked against one plain map.
TEST(CoinsCacheTests, StackSimulationAgainstModel)
{
    CCoinsViewMemory root;
    // The last element is the top. Each cache points to the one before it and the first to root;
    // unique_ptr keeps those addresses fixed when the vector grows.
    std::vector<std::unique_ptr<CCoinsViewCacheTest>> vStack;
    vStack.emplace_back(new CCoinsViewCacheTest(&root));
    // Holds what a reader of the top cache must see, with the changes of all layers already
    // merged.
    std::map<uint256, CCoins> model;
    // A fixed seed makes each run take the same steps, so a failure at some nStep can be repeated.
    uint32_t nRand = 12345;
    auto Next = [&nRand](uint32_t n) {
        // A linear congruential generator with unsigned wrap-around. Its low bits repeat quickly,
        // so the result is taken from bit 8 upwards.
        nRand = nRand * 1103515245 + 12345;
        return (nRand >> 8) % n;
    };
    for (int nStep = 0; nStep < 20000; ++nStep) {
        CCoinsViewCacheTest& top = *vStack.back();
        // Only 40 ids over 20000 steps, so the same records are met again and again in different
        // layers.
        const uint256 txid(Next(40) + 1);
        const uint32_t nOp = Next(100);
        // The draw is split into 50 changes, 30 reads, 8 flushes, 6 new layers, 3 discards and 3
        // flushes of a lone cache. A draw whose layer condition fails falls through to a later
        // branch: a flush with one layer adds a layer, and a new layer beyond four discards the
        // top.
        if (nOp < 50) {
            // Add or spend one output.
            CCoinsModifier coins = top.ModifyCoins(txid);
            CCoins& expected = model[txid];
            const uint32_t n = Next(4);
            if (Next(2) == 0) {
                if (coins->vout.size() <= n)
                    coins->vout.resize(n + 1);
                // The amount is different in each step, so an old copy from a lower layer cannot
                // pass for the current output.
                coins->vout[n] = CTxOut(nStep + 1, KeyIdScript(strK));
                if (expected.vout.size() <= n)
                    expected.vout.resize(n + 1);
                expected.vout[n] = coins->vout[n];
            } else {
                // The refusals have to agree too: both sides return false for an output out of
                // range or already spent.
                EXPECT_EQ(coins->Spend(n), expected.Spend(n));
            }
            expected.Cleanup();
        } else if (nOp < 80) {
            const CCoins* pcoins = top.AccessCoins(txid);
            const auto it = model.find(txid);
            // The model keeps emptied records, which count as absent here, just as HaveCoins is
            // false for a pruned entry.
            const bool fModelHas = it != model.end() && !it->second.IsPruned();
            EXPECT_EQ(top.HaveCoins(txid), fModelHas) << nStep;
            if (fModelHas) {
                ASSERT_NE(pcoins, nullptr);
                EXPECT_EQ(*pcoins, it->second) << nStep;
            } else {
                // Both forms are right for a spent record: no entry at all, or a pruned one that
                // still has to be passed down.
                EXPECT_TRUE(pcoins == nullptr || pcoins->IsPruned()) << nStep;
            }
        } else if (nOp < 88 && vStack.size() > 1) {
            EXPECT_TRUE(top.Flush());
            // Half of the time the flushed cache stays on top, so that an emptied cache is
            // refilled from below. Dropping it loses nothing, as its changes have been merged.
            if (Next(2) == 0)
                vStack.pop_back();
        } else if (nOp < 94 && vStack.size() < 4) {
            vStack.emplace_back(new CCoinsViewCacheTest(vStack.back().get()));
        } else if (nOp < 97) {
            // Throw the top away (its changes are lost in the model too): rebuild the
            // model from the layer below.
            if (vStack.size() > 1) {
                vStack.pop_back();
                model.clear();
                // Covers the whole range of ids that the steps can draw, 1 to 40. These reads may
                // add clean entries to the remaining cache but change no record.
                for (uint64_t i = 1; i <= 40; ++i) {
                    const CCoins* pcoins = vStack.back()->AccessCoins(uint256(i));
                    if (pcoins && !pcoins->IsPruned())
                        model[uint256(i)] = *pcoins;
                }
            }
        } else if (vStack.size() == 1) {
            // Only a cache without children above may be flushed.
            EXPECT_TRUE(vStack.front()->Flush());
        }
        // Changes held in an upper layer are not in root yet, so this comparison needs a single
        // cache with nothing left in it.
        if (vStack.front()->GetCacheSize() == 0 && vStack.size() == 1) {
            // After a full flush the bottom holds exactly the model's unspent records.
            for (const auto& entry : model)
                EXPECT_EQ(root.mapCoins.count(entry.first), entry.second.IsPruned() ? 0u : 1u);
        }
    }
    // Goes from the top down: each layer has to hand over its changes before the one below is
    // flushed, or they would not reach root.
    while (vStack.size() > 1) {
        EXPECT_TRUE(vStack.back()->Flush());
        vStack.pop_back();
    }
    EXPECT_TRUE(vStack.front()->Flush());
    size_t nUnspent = 0;
    for (const auto& entry : model) {
        if (entry.second.IsPruned()) {
            EXPECT_EQ(root.mapCoins.count(entry.first), 0u);
            continue;
        }
        ++nUnspent;
        ASSERT_EQ(root.mapCoins.count(entry.first), 1u);
        EXPECT_EQ(root.mapCoins[entry.first], entry.second);
    }
    // The loop shows that the model's records are in root; the equal count shows that root holds
    // no others.
    EXPECT_EQ(root.mapCoins.size(), nUnspent);
}

// A bottom view whose reads fail as a database read does.
class CCoinsViewFailing : public CCoinsView
{
public:
    bool GetCoins(const uint256&, CCoins&) const override { throw std::runtime_error("disk on fire"); }
    bool HaveCoins(const uint256&) const override { return true; }
};

TEST(CoinsErrorCatcherDeathTest, ReadErrorStopsProcess)
{
    CCoinsViewMemory root;
    root.mapCoins[uint256(1)] = CoinsWithUnspent(1, {0});
    CCoinsViewErrorCatcher ok(&root);
    CCoins coins;
    // A record that does not exist is no error: the catcher passes the false on and the process
    // continues.
    EXPECT_TRUE(ok.GetCoins(uint256(1), coins));
    EXPECT_FALSE(ok.GetCoins(uint256(2), coins));

    CCoinsViewFailing failing;
    CCoinsViewErrorCatcher catcher(&failing);
    // Other operations pass through unguarded.
    EXPECT_TRUE(catcher.HaveCoins(uint256(1)));
    // The handler is connected inside the death statement, so it exists only in the child process.
    // The parent still has none for the final check.
    EXPECT_DEATH(
        {
            uiSignals.MessageBoxRequest.connect([](const std::string& message, const std::string& caption,
                                                   unsigned int style) {
                // EXPECT_DEATH matches its pattern against stderr, so the box's text, caption and
                // style, in hex, are printed there.
                std::fprintf(stderr, "box[%s][%s][%x]\n", message.c_str(), caption.c_str(), style);
                return false;
            });
            catcher.GetCoins(uint256(1), coins);
        },
        "box\\[Error reading from database, shutting down.\\]\\[\\]\\[10000402\\]");
    // Without any front end connected it still stops.
    EXPECT_DEATH(catcher.GetCoins(uint256(1), coins), "");
}

} // namespace
