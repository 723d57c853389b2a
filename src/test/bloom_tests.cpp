/*
 * Checks Bloom filters and partial merkle trees by building small inputs and comparing the answers
 * with values worked out by hand. Filters come from the sized constructor or from bytes through
 * Loaded, and transactions come from PayingTo, so a test can decide which single element may
 * match. Matching a transaction can also add an outpoint to the filter, so the order of the calls
 * is part of what several tests check. The last test joins both halves: a block is run through a
 * filter and the resulting tree is read back.
 */
#include "bloom.h"
#include "hash.h"
#include "merkleblock.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/script.h"
#include "streams.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "version.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> Bytes(std::initializer_list<unsigned char> l) { return l; }

/** A filter read from its wire form, as "filterload" reads it. */
CBloomFilter Loaded(const std::vector<unsigned char>& vData, uint32_t nHashFuncs, uint8_t nFlags = BLOOM_UPDATE_NONE)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // The order is the wire order: data bytes, number of hash functions, tweak (zero here), flags.
    // The explicit types matter, because each value is written at the width of its type.
    ss << vData << nHashFuncs << uint32_t(0) << nFlags;
    CBloomFilter filter;
    ss >> filter;
    // The full and empty states are not among the values written above, so they are worked out
    // from the bytes once these have been read.
    filter.UpdateEmptyFull();
    return filter;
}

// Equal arguments give an equal transaction and so an equal id. A test that needs two different
// transactions must vary the script or the outpoint.
CMutableTransaction PayingTo(const CScript& script, const COutPoint& prevout = COutPoint(uint256(99), 0))
{
    CMutableTransaction tx;
    tx.vin.resize(1);
    tx.vin[0].prevout = prevout;
    tx.vin[0].scriptSig = CScript() << std::vector<unsigned char>(72, 0x30);
    tx.vout.resize(1);
    tx.vout[0].nValue = 1000;
    tx.vout[0].scriptPubKey = script;
    return tx;
}

TEST(BloomFilterTest, SizedConstructor)
{
    const CBloomFilter filter(1000, 0.0001, 0, BLOOM_UPDATE_ALL);
    // The size follows from -n * ln(p) / ln(2)^2 bits: 1000 * 9.2103 / 0.48045 is about 19170
    // bits, or 2396 whole bytes. The best number of functions is 2396 * 8 / 1000 * ln(2), about
    // 13.29, cut to 13.
    EXPECT_EQ(2396u, filter.Data().size());
    EXPECT_EQ(13u, filter.HashFuncs());
    EXPECT_FALSE(filter.IsFull());
    // Ten million elements at this rate would need about 24 million bytes, so the constructor has
    // to cut the size down to the limit.
    const CBloomFilter huge(10000000, 0.0001, 0, BLOOM_UPDATE_ALL);
    EXPECT_EQ(36000u, huge.Data().size());
    EXPECT_TRUE(huge.IsWithinSizeConstraints());
}

TEST(BloomFilterTest, SizeConstraints)
{
    const struct {
        size_t nBytes;
        uint32_t nFuncs;
        bool fOk;
    } cases[] = {{36000, 50, true}, {36001, 50, false}, {36000, 51, false}, {0, 0, true}};
    // Both limits are inclusive and each is exceeded alone by one, so neither check can hide
    // behind the other. A filter with no bytes and no functions is within them.
    for (const auto& c : cases)
        EXPECT_EQ(c.fOk, Loaded(std::vector<unsigned char>(c.nBytes, 0x5a), c.nFuncs).IsWithinSizeConstraints())
            << c.nBytes << " bytes, " << c.nFuncs << " functions";
}

TEST(BloomFilterTest, InsertedElementsMatchOthersDoNot)
{
    // The tweak is fixed, so the bit positions are the same on each run and the negative checks
    // below cannot fail by chance.
    CBloomFilter filter(10, 0.000001, 5, BLOOM_UPDATE_NONE);
    const std::vector<unsigned char> a = Bytes({1, 2, 3}), b = Bytes({4, 5, 6});
    const COutPoint outpoint(uint256(7), 3);
    filter.Insert(a);
    filter.Insert(outpoint);
    EXPECT_TRUE(filter.Contains(a));
    EXPECT_FALSE(filter.Contains(b));
    EXPECT_TRUE(filter.Contains(outpoint));
    // Only the output index differs, 4 against 3, which shows that the index is hashed together
    // with the transaction id.
    EXPECT_FALSE(filter.Contains(COutPoint(uint256(7), 4)));
    filter.Clear();
    EXPECT_FALSE(filter.Contains(a));
    EXPECT_TRUE(filter.IsEmpty());
}

TEST(BloomFilterTest, FlagsAndDegenerateFilters)
{
    const std::vector<unsigned char> element = Bytes({9, 9, 9});
    const CTransaction tx(PayingTo(CScript() << OP_TRUE));
    EXPECT_TRUE(CBloomFilter().IsRelevantAndUpdate(tx)) << "the default filter";
    EXPECT_TRUE(Loaded(std::vector<unsigned char>(64, 0xff), 10).IsRelevantAndUpdate(tx)) << "all bits set";
    EXPECT_FALSE(Loaded(std::vector<unsigned char>(64, 0), 10).IsRelevantAndUpdate(tx)) << "no bit set";
    // The bytes are neither all zero nor all ones, so neither the empty nor the full state gives
    // the answer. With zero functions there is no bit to find unset, and the match holds
    // vacuously.
    EXPECT_TRUE(Loaded(Bytes({0x01, 0x80}), 0).Contains(element)) << "no hash function: every bit is set";

    // No data bytes: the flags answer and no index is taken modulo 0.
    CBloomFilter empty = Loaded({}, 10);
    EXPECT_TRUE(empty.Contains(element)) << "loaded without bytes: full";
    // With no bytes, "all ones" and "all zeros" are both true, and the full state wins. Taking it
    // away leaves the empty state, so the answer turns from true to false.
    empty.SetNotFull();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.Contains(element));
    CBloomFilter notFull = Loaded({}, 10);
    notFull.SetNotFull();
    notFull.Insert(element); // clears isEmpty, sets nothing
    EXPECT_FALSE(notFull.IsEmpty());
    EXPECT_FALSE(notFull.Contains(element));
    EXPECT_FALSE(notFull.IsRelevantAndUpdate(tx));
}

TEST(BloomFilterTest, UpdateModesAddMatchedOutpoints)
{
    // The two elements have the sizes of a compressed public key and of a key hash, so each output
    // script holds just one of them as a push.
    const std::vector<unsigned char> vKey(33, 0x02);
    const std::vector<unsigned char> vKeyHash(20, 0xab);
    const CScript p2pkh = CScript() << OP_DUP << OP_HASH160 << vKeyHash << OP_EQUALVERIFY << OP_CHECKSIG;
    const CScript p2pk = CScript() << vKey << OP_CHECKSIG;
    const struct {
        uint8_t nFlags;
        bool fP2PKHOutpointAdded;
        bool fP2PKOutpointAdded;
    } cases[] = {
        {BLOOM_UPDATE_NONE, false, false},
        {BLOOM_UPDATE_ALL, true, true},
        {BLOOM_UPDATE_P2PUBKEY_ONLY, false, true},
        {BLOOM_UPDATE_MASK, false, false},
    };
    for (const auto& c : cases) {
        // A new filter for each case, since outpoints added under one mode would otherwise still
        // match under the next.
        CBloomFilter filter(10, 0.000001, 0, c.nFlags);
        filter.Insert(vKeyHash);
        filter.Insert(vKey);
        const CTransaction payP2PKH(PayingTo(p2pkh)), payP2PK(PayingTo(p2pk));
        // These two calls do more than test: depending on the flags they insert the matched
        // outpoint. They must run before the spends are checked.
        EXPECT_TRUE(filter.IsRelevantAndUpdate(payP2PKH));
        EXPECT_TRUE(filter.IsRelevantAndUpdate(payP2PK));
        // The spends pay to OP_TRUE and carry a filler signature, neither of which was inserted.
        // Only the spent outpoint can make them match.
        const CTransaction spendP2PKH(PayingTo(CScript() << OP_TRUE, COutPoint(payP2PKH.GetHash(), 0)));
        const CTransaction spendP2PK(PayingTo(CScript() << OP_TRUE, COutPoint(payP2PK.GetHash(), 0)));
        EXPECT_EQ(c.fP2PKHOutpointAdded, filter.IsRelevantAndUpdate(spendP2PKH)) << int(c.nFlags);
        EXPECT_EQ(c.fP2PKOutpointAdded, filter.IsRelevantAndUpdate(spendP2PK)) << int(c.nFlags);
    }
}

TEST(BloomFilterTest, ZerocoinMintMatchesFromByteSixAndShortMintsNever)
{
    std::vector<unsigned char> vCoin(192, 0x11);
    vCoin[5] = 0x77;
    const CScript mint = CScript() << OP_ZEROCOINMINT << vCoin;
    CBloomFilter filter(10, 0.000001, 0, BLOOM_UPDATE_NONE);
    // One opcode byte and two push bytes stand before the coin, so byte 6 of the script is
    // vCoin[3]. The element is 189 bytes long, with 0x77 as its third byte.
    filter.Insert(std::vector<unsigned char>(mint.begin() + 6, mint.end()));
    EXPECT_TRUE(filter.IsRelevantAndUpdate(CTransaction(PayingTo(mint))));

    CBloomFilter other(10, 0.000001, 0, BLOOM_UPDATE_NONE);
    // The whole coin is exactly what the script pushes, so an ordinary output script with this
    // push would match.
    other.Insert(vCoin);
    EXPECT_FALSE(other.IsRelevantAndUpdate(CTransaction(PayingTo(mint)))) << "the pushes of a mint do not count";

    for (size_t nSize : {1, 2, 6}) {
        CScript shortMint;
        // Raw bytes are appended instead of using <<, so the script is exactly nSize bytes long.
        // At 6 bytes nothing remains from byte 6 on.
        shortMint.insert(shortMint.end(), OP_ZEROCOINMINT);
        shortMint.insert(shortMint.end(), nSize - 1, 0x01);
        EXPECT_FALSE(other.IsRelevantAndUpdate(CTransaction(PayingTo(shortMint)))) << nSize;
    }
}

TEST(BloomFilterTest, ZerocoinSpendMatchesItsSerialOnlyWhenTheChecksReadIt)
{
    CMutableTransaction spend;
    spend.vin.resize(1);
    spend.vin[0].prevout = COutPoint(uint256(), 0);
    spend.vin[0].scriptSig = CScript() << OP_ZEROCOINSPEND << std::vector<unsigned char>(100, 0x42);
    spend.vout.resize(1);
    spend.vout[0].scriptPubKey = CScript() << OP_TRUE;
    const CTransaction tx(spend);
    ASSERT_TRUE(tx.vin[0].IsZerocoinSpend());
    // The serial expected from the fake checks is the hash of the whole scriptSig taken as a
    // number. The filter gets the number's byte vector, not the 32 hash bytes.
    const CBigNum bnSerial(Hash(tx.vin[0].scriptSig.begin(), tx.vin[0].scriptSig.end()));

    CBloomFilter filter(10, 0.000001, 0, BLOOM_UPDATE_NONE);
    filter.Insert(bnSerial.GetByteVector());
    EXPECT_FALSE(filter.IsRelevantAndUpdate(tx)) << "the default checks read no spend: no match";
    {
        FakeZerocoinChecks checks;
        // Declared after the checks it refers to, so it is destroyed before them at the end of the
        // block.
        ScopedSeam installChecks(SetZerocoinChecks, checks);
        EXPECT_TRUE(filter.IsRelevantAndUpdate(tx));
        CMutableTransaction shortSpend = spend;
        shortSpend.vin[0].scriptSig = CScript() << OP_ZEROCOINSPEND << std::vector<unsigned char>(10, 0x42);
        EXPECT_FALSE(filter.IsRelevantAndUpdate(CTransaction(shortSpend))) << "shorter than its serial's offset";
    }
}

// --- partial merkle trees ------------------------------------------------------------------

uint256 Pair(const uint256& a, const uint256& b) { return Hash(a.begin(), a.end(), b.begin(), b.end()); }

TEST(PartialMerkleTreeTest, OneAndThreeTransactions)
{
    const uint256 t0(1), t1(2), t2(3);
    CPartialMerkleTree single({t0}, {true});
    EXPECT_EQ(std::vector<bool>({true}), single.Bits());
    EXPECT_EQ(std::vector<uint256>({t0}), single.Hashes());
    std::vector<uint256> vMatch;
    EXPECT_EQ(t0, single.ExtractMatches(vMatch));
    EXPECT_EQ(std::vector<uint256>({t0}), vMatch);

    CPartialMerkleTree three({t0, t1, t2}, {false, false, true});
    // Depth first: the root is 1 as it leads to a match, the left pair is 0 and gives its hash,
    // the right node is 1, and its child t2 is 1 and gives its hash.
    EXPECT_EQ(std::vector<bool>({true, false, true, true}), three.Bits());
    EXPECT_EQ(std::vector<uint256>({Pair(t0, t1), t2}), three.Hashes());
    // Through the wire form, as a light client reads it.
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << three;
    // Four bytes of transaction count, a length byte and two 32-byte hashes, then a length byte
    // and one byte holding the four bits: 71 in all.
    EXPECT_EQ(4u + 1 + 64 + 1 + 1, ss.size());
    CPartialMerkleTree read;
    ss >> read;
    // A row with an odd number of nodes pairs its last node with itself, hence Pair(t2, t2).
    // vMatch still held t0 from the first tree, so the call replaces its contents.
    EXPECT_EQ(Pair(Pair(t0, t1), Pair(t2, t2)), read.ExtractMatches(vMatch));
    EXPECT_EQ(std::vector<uint256>({t2}), vMatch);
}

/** A tree as read from the wire, from its parts. */
CPartialMerkleTree FromWire(uint32_t nTransactions, const std::vector<uint256>& vHash,
                            const std::vector<unsigned char>& vBitBytes)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << nTransactions << vHash << vBitBytes;
    CPartialMerkleTree tree;
    ss >> tree;
    return tree;
}

TEST(PartialMerkleTreeTest, MalformedTreesGiveTheZeroHash)
{
    const uint256 t0(1), t1(2), t2(3);
    const std::vector<uint256> vHash = {Pair(t0, t1), t2};
    std::vector<uint256> vMatch;
    // The bits 1, 0, 1, 1 packed from the lowest up give 1 + 4 + 8 = 0x0d. This check must pass
    // first, or the failures below could have another cause than the one named.
    ASSERT_NE(uint256(), FromWire(3, vHash, {0x0d}).ExtractMatches(vMatch)) << "the well-formed tree";
    EXPECT_EQ(uint256(), FromWire(33334, vHash, {0x0d}).ExtractMatches(vMatch)) << "too many transactions";
    EXPECT_EQ(uint256(), FromWire(1, vHash, {0x0d}).ExtractMatches(vMatch)) << "more hashes than transactions";
    EXPECT_EQ(uint256(), FromWire(3, vHash, {0x0d, 0x00}).ExtractMatches(vMatch)) << "a bit byte too many";
    EXPECT_EQ(uint256(), FromWire(3, {Pair(t0, t1), t2, t2}, {0x0d}).ExtractMatches(vMatch)) << "a hash left over";
    EXPECT_EQ(uint256(), FromWire(3, {Pair(t0, t1)}, {0x0d}).ExtractMatches(vMatch)) << "a hash missing";
    EXPECT_EQ(uint256(), FromWire(0, {}, {}).ExtractMatches(vMatch));
    EXPECT_EQ(uint256(), CPartialMerkleTree().ExtractMatches(vMatch));
}

TEST(MerkleBlockTest, MatchesUpdateTheFilterAcrossTheBlock)
{
    const std::vector<unsigned char> vKey(33, 0x03);
    CBlock block;
    block.nVersion = 3;
    const CTransaction pay(PayingTo(CScript() << vKey << OP_CHECKSIG));
    const CTransaction unrelated(PayingTo(CScript() << OP_TRUE, COutPoint(uint256(5), 1)));
    const CTransaction spend(PayingTo(CScript() << OP_TRUE, COutPoint(pay.GetHash(), 0)));
    // The payment stands before its spend. The filter learns the payment's outpoint while the
    // block is walked, so in the reverse order the spend would not match.
    block.vtx = {unrelated, pay, unrelated, spend};

    CBloomFilter filter(10, 0.000001, 0, BLOOM_UPDATE_ALL);
    filter.Insert(vKey);
    CMerkleBlock merkleBlock(block, filter);
    ASSERT_EQ(2u, merkleBlock.vMatchedTxn.size());
    EXPECT_EQ(1u, merkleBlock.vMatchedTxn[0].first);
    EXPECT_EQ(3u, merkleBlock.vMatchedTxn[1].first) << "the spend matches through the added outpoint";
    std::vector<uint256> vMatch;
    const uint256 root = merkleBlock.txn.ExtractMatches(vMatch);
    // The root covers all four transactions, while the match list holds only the two that matched,
    // in block order.
    EXPECT_EQ(Pair(Pair(unrelated.GetHash(), pay.GetHash()), Pair(unrelated.GetHash(), spend.GetHash())), root);
    EXPECT_EQ(std::vector<uint256>({pay.GetHash(), spend.GetHash()}), vMatch);
}

} // namespace
