// A light client's witness request read from its "genwit" payload and checked, and the
// "pubcoins" payloads that answer it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chainparams.h"
#include "streams.h"
#include "test/util/outputcapture.h"
#include "utilstrencodings.h"
#include "version.h"
#include "zzelq/lightwitnessrequest.h"

namespace
{
// The defaults make a request that passes at chain height 1000, so a row of the table spells out
// just the fields up to the one it changes. Rows fill the members by position: {64, 5, nV2} sets
// filter bytes, hash functions and start height. Reordering or inserting a member shifts the
// meaning of the rows.
struct GenwitFields {
    size_t nFilterBytes = 64;
    uint32_t nHashFuncs = 5;
    int32_t nStartHeight = 500;
    int32_t nDenom = 5;
    CBigNum bnAccWit = CBigNum(12345);
};

// Writes the payload field by field instead of serializing a request object, so out-of-range
// values reach the reader as a peer would send them.
CLightWitnessRequest ReadGenwit(const GenwitFields& f)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // The order and integer widths are the wire format: filter bytes, hash functions, tweak 7, one
    // flags byte, then start height, denomination, request number 42 and witness.
    ss << std::vector<unsigned char>(f.nFilterBytes, 0xff) << f.nHashFuncs << uint32_t(7) << uint8_t(0)
       << f.nStartHeight << f.nDenom << int32_t(42) << f.bnAccWit;
    CLightWitnessRequest request;
    ss >> request;
    // A leftover byte would mean that reader and payload disagree on the layout.
    EXPECT_TRUE(ss.empty());
    return request;
}

std::string Hex(const std::vector<unsigned char>& vch)
{
    return BytesToHex(vch.begin(), vch.end());
}
} // namespace

class LightWitnessRequestTest : public testing::Test
{
protected:
    void SetUp() override { SelectParams(CBaseChainParams::REGTEST); }
};

TEST_F(LightWitnessRequestTest, ValidityAtChainHeight1000)
{
    const int nV2 = Params().ZerocoinV2Height();
    // The witness rows bracket this modulus: N is refused, N - 1 accepted.
    const CBigNum bnN = Params().GetZerocoinParams(false)->accumulatorParams.accumulatorModulus;
    // Heights 979 and 980 mark the upper bound for the start: 21 blocks below 1000 pass, 20 do
    // not. The last row breaks two rules and expects the denomination message, which pins the
    // order of the checks.
    const struct {
        const char* pszCase;
        GenwitFields fields;
        bool fValid;
        // Null does not imply validity: start 980 is refused without an isValid line.
        const char* pszLog; // the refusal logged, or null
    } cases[] = {
        {"a plain request", {}, true, nullptr},
        {"denomination 7", {64, 5, 500, 7}, false, "isValid: ERROR: invalid denomination"},
        {"36,000 bytes, 50 functions", {36000, 50}, true, nullptr},
        {"36,001 bytes", {36001, 50}, false, "isValid: ERROR: filter not within size constraints"},
        {"51 functions", {64, 51}, false, "isValid: ERROR: filter not within size constraints"},
        {"no filter bytes", {0, 5}, false, "isValid: ERROR: empty filter"},
        {"no hash functions", {64, 0}, false, "isValid: ERROR: empty filter"},
        {"start at the version-2 height", {64, 5, nV2}, true, nullptr},
        {"start one below it", {64, 5, nV2 - 1}, false, "isValid: ERROR: starting height before V2 activation"},
        {"witness 0 (no bytes)", {64, 5, 500, 5, CBigNum(0)}, false, "isValid: ERROR: invalid accWit value"},
        {"witness N", {64, 5, 500, 5, bnN}, false, "isValid: ERROR: invalid accWit value"},
        {"witness N - 1", {64, 5, 500, 5, bnN - 1}, true, nullptr},
        {"witness negative", {64, 5, 500, 5, CBigNum(-3)}, false, "isValid: ERROR: invalid accWit value"},
        {"start 979", {64, 5, 979}, true, nullptr},
        {"start 980", {64, 5, 980}, false, nullptr},
        {"denomination 0 and an oversized filter", {40000, 5, 500, 0}, false, "isValid: ERROR: invalid denomination"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        const CLightWitnessRequest request = ReadGenwit(c.fields);
        // Opened after the payload is read, so the log holds what isValid writes.
        LogCapture log;
        EXPECT_EQ(request.isValid(1000), c.fValid);
        const std::string strLog = log.TakeLog();
        if (c.pszLog == nullptr) {
            EXPECT_EQ(strLog.find("isValid"), std::string::npos) << strLog;
        } else {
            EXPECT_NE(strLog.find(c.pszLog), std::string::npos) << strLog;
            // Looks for a second "isValid" past the first, as checking ends at the first failure.
            // With no match at all, npos + 1 wraps to 0 and the search again finds nothing.
            EXPECT_EQ(strLog.find("isValid", strLog.find("isValid") + 1), std::string::npos) << strLog;
        }
    }
}

TEST_F(LightWitnessRequestTest, WireFormAndText)
{
    GenwitFields fields;
    fields.bnAccWit = CBigNum(255);
    const CLightWitnessRequest request = ReadGenwit(fields);
    // Holds even though all 64 filter bytes are 0xff.
    EXPECT_FALSE(request.GetFilter().IsFull());
    EXPECT_EQ(request.GetStartHeight(), 500);
    EXPECT_EQ(request.GetDenom(), ZQ_FIVE);
    EXPECT_EQ(request.GetRequestNum(), 42);
    // The payload carries no peer, hence "(none)" in the text below.
    EXPECT_EQ(request.GetPeer(), nullptr);
    EXPECT_EQ(request.ToString(), "From: (none),\nHeight: 500,\naccWit: ff");
    // Written back, the payload is the one read.
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << request;
    // 255 takes a zero byte after its magnitude, keeping the sign bit clear.
    EXPECT_EQ(ss.size(), 1 + 64 + 4 + 4 + 1 + 4 + 4 + 4 + 3u);
    // The last 15 bytes are three 4-byte integers, low byte first (500 = 0x1f4 gives f4010000),
    // and the 3-byte witness: length 2, ff, 00.
    EXPECT_EQ(BytesToHex(ss.end() - 15, ss.end()), "f4010000" "05000000" "2a000000" "02ff00");
}

TEST_F(LightWitnessRequestTest, PubcoinsReplies)
{
    // Length tells the failures apart: a refusal is the 4-byte request number alone, a rejection
    // appends a 4-byte code.
    EXPECT_EQ(Hex(LightReplyRefused(42)), "2a000000");
    EXPECT_EQ(Hex(LightReplyRejected(42, LIGHT_ERROR_NOT_ENOUGH_MINTS)), "2a00000000000000");
    EXPECT_EQ(Hex(LightReplyRejected(-1, LIGHT_ERROR_OTHER)), "ffffffff01000000");
    // Accumulator 0x1234, witness 0x80 (a zero byte keeps the sign clear), two coins, stop 340.
    EXPECT_EQ(Hex(LightReplyWitness(7, CBigNum(0x1234), CBigNum(0x80), {CBigNum(3), CBigNum(0x0102)}, 340)),
              "07000000" "023412" "028000" "02000000" "0103" "020201" "54010000");
    // A block's coins: the hash's low 32 bits, an 8-byte count, the coins.
    uint256 hash;
    // SetHex takes the most significant digits first, so deadbeef lands in the low 32 bits and
    // goes out as efbeadde.
    hash.SetHex("00000000000000000000000000000000000000000000000000000000deadbeef");
    const zerocoin::ZerocoinParams* params = Params().GetZerocoinParams(false);
    EXPECT_EQ(Hex(LightReplyBlockCoins(hash, {zerocoin::PublicCoin(params, CBigNum(5), ZQ_ONE)})),
              "efbeadde" "0100000000000000" "0105");
    // A block without coins still gets a 12-byte reply with count zero.
    EXPECT_EQ(Hex(LightReplyBlockCoins(hash, {})), "efbeadde" "0000000000000000");
}
