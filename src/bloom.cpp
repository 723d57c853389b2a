/*
 * Builds, fills and queries a bloom filter, and matches whole transactions against it. Outpoints
 * and hashes are first turned into bytes, so they share the byte-vector Insert and Contains, which
 * must agree on Hash. The isFull and isEmpty flags let a lookup skip the bits; deserialization
 * leaves them alone, so UpdateEmptyFull has to recompute them afterwards. IsRelevantAndUpdate
 * walks outputs before inputs and may add bits while it matches.
 */
#include "bloom.h"

#include "hash.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "script/standard.h"
#include "streams.h"
#include "validationstate.h"
#include "version.h"
#include "zerocoin/bignum.h"
#include "zzelq/zerocoinchecks.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {
const double LN2SQUARED = 0.4804530139182014246671025263266649717305529515945455;
const double LN2 = 0.6931471805599453094172321214581765680755001343602552;
// Where the data a filter matches begins in a zerocoin mint's script and spend's input.
const size_t ZEROCOIN_MINT_OFFSET = 6;
const size_t ZEROCOIN_SPEND_OFFSET = 44;

std::vector<unsigned char> OutPointBytes(const COutPoint& outpoint)
{
    // Bits set by a peer match an outpoint only when both sides hash the same bytes, hence the
    // network form.
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << outpoint;
    return std::vector<unsigned char>(ss.begin(), ss.end());
}
} // namespace

// Takes -n * ln(p) / ln(2)^2 bits, capped and cut to whole bytes, then bits / n * ln(2) hash
// functions. For 10 elements at 0.01 that is 95 bits, so 11 bytes; 88 / 10 is 8 in integer
// division, and 8 * 0.693 gives 5 functions. vData must stay declared before nHashFuncs, whose
// initialiser reads its size.
CBloomFilter::CBloomFilter(unsigned int nElements, double nFPRate, unsigned int nTweakIn, unsigned char nFlagsIn)
    : vData(std::min<uint32_t>(static_cast<uint32_t>(-1 / LN2SQUARED * nElements * std::log(nFPRate)), MAX_BLOOM_FILTER_SIZE * 8) / 8),
      isFull(false),
      isEmpty(false),
      nHashFuncs(std::min<unsigned int>(static_cast<unsigned int>(vData.size() * 8 / nElements * LN2), MAX_HASH_FUNCS)),
      nTweak(nTweakIn),
      nFlags(nFlagsIn)
{
}

// Each nHashNum yields its own seed, so one hash serves as nHashFuncs different ones. The bits of
// a loaded filter were set by the peer, so changing this formula would stop its keys from
// matching.
unsigned int CBloomFilter::Hash(unsigned int nHashNum, const std::vector<unsigned char>& vDataToHash) const
{
    // Callers test for data bytes first: no index is ever taken modulo 0.
    return MurmurHash3(nHashNum * 0xFBA4C795 + nTweak, vDataToHash) % (vData.size() * 8);
}

void CBloomFilter::Insert(const std::vector<unsigned char>& vKey)
{
    if (isFull) return;
    if (!vData.empty()) {
        for (unsigned int i = 0; i < nHashFuncs; i++) {
            const unsigned int nIndex = Hash(i, vKey);
            // The low three bits of the index pick the bit, the rest the byte: index 19 sets bit 3
            // of byte 2.
            vData[nIndex >> 3] |= (1 << (7 & nIndex));
        }
    }
    // Left set, this flag would make Contains answer false without looking at the new bits.
    isEmpty = false;
}

void CBloomFilter::Insert(const COutPoint& outpoint) { Insert(OutPointBytes(outpoint)); }

void CBloomFilter::Insert(const uint256& hash) { Insert(std::vector<unsigned char>(hash.begin(), hash.end())); }

bool CBloomFilter::Contains(const std::vector<unsigned char>& vKey) const
{
    if (isFull) return true;
    if (isEmpty) return false;
    // Without data bytes only the flags answer, and neither is set.
    if (vData.empty()) return false;
    for (unsigned int i = 0; i < nHashFuncs; i++) {
        const unsigned int nIndex = Hash(i, vKey);
        if (!(vData[nIndex >> 3] & (1 << (7 & nIndex))))
            return false;
    }
    // With data bytes but zero hash functions the loop never runs, so every key matches.
    return true;
}

bool CBloomFilter::Contains(const COutPoint& outpoint) const { return Contains(OutPointBytes(outpoint)); }

bool CBloomFilter::Contains(const uint256& hash) const
{
    return Contains(std::vector<unsigned char>(hash.begin(), hash.end()));
}

void CBloomFilter::Clear()
{
    std::fill(vData.begin(), vData.end(), 0);
    isFull = false;
    isEmpty = true;
}

bool CBloomFilter::IsWithinSizeConstraints() const
{
    return vData.size() <= MAX_BLOOM_FILTER_SIZE && nHashFuncs <= MAX_HASH_FUNCS;
}

void CBloomFilter::UpdateEmptyFull()
{
    // Both start true, so a filter without data bytes ends up full and empty at once. The lookups
    // test isFull first, which makes such a filter match everything.
    bool full = true, empty = true;
    for (unsigned char c : vData) {
        full &= c == 0xff;
        empty &= c == 0;
    }
    isFull = full;
    isEmpty = empty;
}

bool CBloomFilter::IsRelevantAndUpdate(const CTransaction& tx)
{
    if (isFull) return true;
    if (isEmpty) return false;

    const uint256 hash = tx.GetHash();
    // A match on the hash does not return yet: the outputs must still be walked so that their
    // outpoints can enter the filter.
    bool fFound = Contains(hash);

    for (unsigned int i = 0; i < tx.vout.size(); i++) {
        const CTxOut& txout = tx.vout[i];
        const CScript& script = txout.scriptPubKey;
        const bool fMint = txout.IsZerocoinMint();
        // A mint is matched by its script from byte 6 on; a shorter one has nothing there.
        std::vector<unsigned char> vMint;
        if (fMint && script.size() > ZEROCOIN_MINT_OFFSET)
            vMint.assign(script.begin() + ZEROCOIN_MINT_OFFSET, script.end());
        CScript::const_iterator pc = script.begin();
        std::vector<unsigned char> vPush;
        opcodetype opcode;
        while (pc < script.end()) {
            if (!script.ReadOp(pc, opcode, vPush)) break;
            // For a mint each pass tests the same bytes; the walk over opcodes only ensures that
            // the script has a readable operation.
            const std::vector<unsigned char>& vElement = fMint ? vMint : vPush;
            if (vElement.empty() || !Contains(vElement)) continue;
            fFound = true;
            if ((nFlags & BLOOM_UPDATE_MASK) == BLOOM_UPDATE_ALL) {
                // With the outpoint inserted, a later transaction spending this output matches
                // through its prevout.
                Insert(COutPoint(hash, i));
            } else if ((nFlags & BLOOM_UPDATE_MASK) == BLOOM_UPDATE_P2PUBKEY_ONLY) {
                TxnOutType type;
                std::vector<std::vector<unsigned char>> vSolutions;
                // Spending these two script types reveals only signatures, not the public key the
                // filter may hold, so only the outpoint can reveal the spend.
                if (Solver(script, type, vSolutions) && (type == TX_PUBKEY || type == TX_MULTISIG))
                    Insert(COutPoint(hash, i));
            }
            break;
        }
    }
    if (fFound) return true;

    for (const CTxIn& txin : tx.vin) {
        if (Contains(txin.prevout)) return true;
        const CScript& script = txin.scriptSig;
        const bool fSpend = txin.IsZerocoinSpend();
        std::vector<unsigned char> vSerial;
        if (fSpend) {
            // Read through the zerocoin checks; a spend that cannot be read (too short
            // for its serial, or malformed) matches nothing.
            CBigNum bnSerial;
            CValidationState state;
            bool fRead = false;
            if (script.size() > ZEROCOIN_SPEND_OFFSET) {
                try {
                    fRead = GetZerocoinSpendSerial(tx, txin, state, bnSerial);
                } catch (const std::exception&) {
                    return false; // a spend that does not parse matches nothing
                }
            }
            if (!fRead) continue;
            vSerial = bnSerial.GetByteVector();
        }
        CScript::const_iterator pc = script.begin();
        std::vector<unsigned char> vPush;
        opcodetype opcode;
        while (pc < script.end()) {
            if (!script.ReadOp(pc, opcode, vPush)) break;
            const std::vector<unsigned char>& vElement = fSpend ? vSerial : vPush;
            if (!vElement.empty() && Contains(vElement)) return true;
        }
    }
    return false;
}
