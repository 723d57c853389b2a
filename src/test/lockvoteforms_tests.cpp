#include "key.h"
#include "masternode/consensusvote.h"
#include "masternode/obfuscationsigner.h"
#include "test/util/eccenvironment.h"
#include "test/util/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The daemon tests sign lock votes themselves (test/functional/support/instantlocks.py):
// its golden vote, for the fields below and the operating key of secret 7, reads back
// field by field and writes out the same, with the harness's hash, and its signature
// verifies over the vote's signed text.
const char* const GOLDEN_TXID = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char* const GOLDEN_VOTER_TXID = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff01";
const uint32_t GOLDEN_VOTER_INDEX = 3;
const int32_t GOLDEN_HEIGHT = 277;
const char* const GOLDEN_VOTE_HASH = "00112233445566778899aabbccddeeff00112233445566778899aabbccddee03";
const char* const GOLDEN_VOTE =
    "ffeeddccbbaa99887766554433221100ffeeddccbbaa9988776655443322110001ffffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffff0300000000ffffffff4120861c75f088e80b47f2ddd5387d991524e2f0c65ecd53572608"
    "54e128c0454a947ee636539c7b861ce7c242bf54bb8edb20e64ee4dfbec70d3d9eaac223122cc915010000";

TEST(LockVoteFormsTest, TheHarnessVoteReadsAndVerifies)
{
    CDataStream ss = StreamFromHex(GOLDEN_VOTE);
    CConsensusVote vote;
    ss >> vote;
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(GOLDEN_TXID, vote.txHash.GetHex());
    EXPECT_EQ(GOLDEN_VOTER_TXID, vote.vinVoter.prevout.hash.GetHex());
    EXPECT_EQ(GOLDEN_VOTER_INDEX, vote.vinVoter.prevout.n);
    EXPECT_TRUE(vote.vinVoter.scriptSig.empty());
    EXPECT_EQ(GOLDEN_HEIGHT, vote.nBlockHeight);
    EXPECT_EQ(GOLDEN_VOTE, SerializedHex(vote));
    EXPECT_EQ(GOLDEN_VOTE_HASH, vote.GetHash().GetHex());

    unsigned char secret[32] = {};
    secret[31] = 7;
    CKey key;
    key.Set(secret, secret + 32, true);
    std::string strError;
    EXPECT_TRUE(CObfuScationSigner::VerifyMessage(key.GetPubKey(), vote.vchSig, vote.SignedText(), strError))
        << strError;
    EXPECT_EQ(std::string(GOLDEN_TXID) + "277", vote.SignedText());
}

} // namespace
