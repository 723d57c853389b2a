/*
 * Checks how a block is signed and how its signature is verified against a key found in the block
 * itself. The helpers make a key, a script that pays to it and a block with a coin-stake; a test
 * signs that block, either with a key looked up in a key store or with one handed over, and then
 * verifies it. Failures are told apart by their log text, some of them being silent. The last test
 * puts a fake in place of the zerocoin chain state, to choose the key of a spend and to make its
 * parsing fail.
 */
#include "blocksignature.h"

#include "chainparams.h"
#include "script/standard.h"
#include "zzelq/zerocoinchain.h"

#include "test/util/eccenvironment.h"
#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
CKey MakeKey()
{
    CKey key;
    // True asks for a compressed public key.
    key.MakeNewKey(true);
    return key;
}

// The output carries the public key itself, so a verifier can read it from the block. A key hash
// output does not allow that.
CScript PayToPubKey(const CPubKey& pubkey)
{
    return CScript() << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG;
}

/** A coinbase and a coin-stake whose second output pays scriptStake. */
CBlock StakeBlock(const CScript& scriptStake, const CTxIn& txinStake = CTxIn(COutPoint(uint256(1), 0)))
{
    CMutableTransaction txCoinBase;
    // A single input with a null outpoint is what makes this a coinbase.
    txCoinBase.vin.push_back(CTxIn(COutPoint()));
    txCoinBase.vout.push_back(CTxOut(0, CScript()));
    CMutableTransaction txCoinStake;
    txCoinStake.vin.push_back(txinStake);
    // The empty first output marks the transaction as a coin-stake, and with it the block as proof
    // of stake; the payment has to be the second output.
    txCoinStake.vout.push_back(CTxOut(0, CScript()));
    txCoinStake.vout.push_back(CTxOut(10 * COIN, scriptStake));
    CBlock block;
    block.nTime = 1600000000;
    block.vtx.push_back(CTransaction(txCoinBase));
    block.vtx.push_back(CTransaction(txCoinStake));
    // Set once both transactions are in place: the root depends on them, and the block hash that
    // gets signed depends on the root.
    block.hashMerkleRoot = block.BuildMerkleTree();
    return block;
}

} // namespace

TEST(BlockSignature, ProofOfWorkBlocksCarryNone)
{
    CBlock block;
    // A single transaction means no coin-stake, so the block counts as proof of work.
    block.vtx.resize(1);
    EXPECT_TRUE(CheckBlockSignature(block));
    // Any signature at all makes such a block fail, and without a log line.
    block.vchBlockSig = {0x30};
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(CheckBlockSignature(block)); });
    EXPECT_EQ(strLog, "");
}

TEST(BlockSignature, StakeBlockSignedByTheStakeKeyPasses)
{
    const CKey key = MakeKey();
    CBasicKeyStore keystore;
    keystore.AddKey(key);
    CBlock block = StakeBlock(PayToPubKey(key.GetPubKey()));

    std::string strLog = CaptureLog([&] { EXPECT_FALSE(CheckBlockSignature(block)); });
    EXPECT_EQ(strLog, "ERROR: CheckBlockSignature: vchBlockSig is empty!\n");

    ASSERT_TRUE(SignBlock(block, keystore));
    EXPECT_TRUE(CheckBlockSignature(block));

    // Any header change breaks it, and so does another key.
    CBlock blockChanged = block;
    // The signature is over the block hash, which the nonce is part of.
    blockChanged.nNonce++;
    EXPECT_FALSE(CheckBlockSignature(blockChanged));
    CBlock blockOtherKey = block;
    // SignBlockWithKey signs with whatever key it is given and succeeds; only the check compares
    // it with the key in the stake output.
    ASSERT_TRUE(SignBlockWithKey(blockOtherKey, MakeKey()));
    EXPECT_FALSE(CheckBlockSignature(blockOtherKey));
}

TEST(BlockSignature, KeyHashStakeOutputHasNoKeyToCheck)
{
    const CKey key = MakeKey();
    CBlock block = StakeBlock(GetScriptForDestination(key.GetPubKey().GetID()));
    // The signature is made with the right key, so the failure is due to the output alone, which
    // names the hash of the key and not the key.
    ASSERT_TRUE(SignBlockWithKey(block, key));
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(CheckBlockSignature(block)); });
    EXPECT_EQ(strLog, "ERROR: CheckBlockSignature: invalid pubkey \n");

    // A non-standard second output fails without a line.
    CBlock blockOdd = StakeBlock(CScript() << OP_TRUE);
    // Some bytes are needed here, or the check would stop at the empty signature before it looks
    // at the script.
    blockOdd.vchBlockSig = {0x30};
    const std::string strOdd = CaptureLog([&] { EXPECT_FALSE(CheckBlockSignature(blockOdd)); });
    EXPECT_EQ(strOdd, "");
}

TEST(BlockSignature, SignBlockFindsItsKey)
{
    const CKey key = MakeKey();
    CBasicKeyStore keystore;
    keystore.AddKey(key);

    // A zerocoin mint as the stake output has no key.
    CBlock blockMint = StakeBlock(CScript() << OP_ZEROCOINMINT << std::vector<unsigned char>(100, 1));
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(SignBlock(blockMint, keystore)); });
    EXPECT_EQ(strLog, "ERROR: SignBlock: failed to get key from keystore\n");
    EXPECT_TRUE(blockMint.vchBlockSig.empty());

    // Without a coin-stake: the first coinbase output with a key, past a non-standard one.
    CMutableTransaction txCoinBase;
    txCoinBase.vin.push_back(CTxIn(COutPoint()));
    txCoinBase.vout.push_back(CTxOut(COIN, CScript() << OP_TRUE));
    txCoinBase.vout.push_back(CTxOut(COIN, PayToPubKey(key.GetPubKey())));
    CBlock blockWork;
    blockWork.vtx.push_back(CTransaction(txCoinBase));
    ASSERT_TRUE(SignBlock(blockWork, keystore));
    EXPECT_TRUE(key.GetPubKey().Verify(blockWork.GetHash(), blockWork.vchBlockSig));

    CBlock blockNoKey;
    // No outputs at all, so the search for a key runs to its end and finds none.
    blockNoKey.vtx.push_back(CTransaction(CMutableTransaction()));
    const std::string strNoKey = CaptureLog([&] { EXPECT_FALSE(SignBlock(blockNoKey, keystore)); });
    EXPECT_EQ(strNoKey, "ERROR: SignBlock: failed to find key for PoW\n");
}

TEST(BlockSignature, ZerocoinStakeUsesTheSpendsKeyAndNeverThrows)
{
    SelectParams(CBaseChainParams::UNITTEST);
    const CKey key = MakeKey();
    const std::vector<unsigned char> vchSpend = {0xc2, 0, 0, 0, 1, 2, 3};
    const CTxIn txinSpend(COutPoint(uint256(), 0), CScript(vchSpend.begin(), vchSpend.end()));
    CBlock block = StakeBlock(CScript() << OP_TRUE, txinSpend);
    // Here the stake input is a zerocoin spend, and the key is taken from the spend instead of the
    // second output, which is only OP_TRUE.
    ASSERT_TRUE(block.IsProofOfStake());
    ASSERT_TRUE(SignBlockWithKey(block, key));

    // No zerocoin chain state: refused.
    EXPECT_FALSE(CheckBlockSignature(block));

    FakeZerocoinChain zerocoin;
    zerocoin.nChecksumHeight = -1;
    zerocoin.fChecksumsParse = false;
    zerocoin.spend.pubkey = key.GetPubKey();
    // Installed only now, so that the check above ran without a source. The fake is used in place:
    // changes made to it below take effect at the next check.
    ScopedSeam installZerocoin(SetZerocoinChainSource, zerocoin);
    EXPECT_TRUE(CheckBlockSignature(block));
    zerocoin.spend.pubkey = MakeKey().GetPubKey();
    EXPECT_FALSE(CheckBlockSignature(block));

    zerocoin.fThrowOnParse = true;
    std::string strLog;
    // The exception of the parser ends inside CheckBlockSignature: the result is false and the
    // text goes to the log.
    EXPECT_NO_THROW(strLog = CaptureLog([&] { EXPECT_FALSE(CheckBlockSignature(block)); }));
    EXPECT_NE(strLog.find("end of data"), std::string::npos) << strLog;

    // A script shorter than the spend prefix is never handed to the parser.
    zerocoin.fThrowOnParse = false;
    // With the right key back and parsing allowed again, the length of the script, a single
    // opcode, is the one thing left to fail.
    zerocoin.spend.pubkey = key.GetPubKey();
    CBlock blockShort = StakeBlock(CScript() << OP_TRUE, CTxIn(COutPoint(uint256(), 0), CScript() << OP_ZEROCOINSPEND));
    ASSERT_TRUE(SignBlockWithKey(blockShort, key));
    strLog = CaptureLog([&] { EXPECT_FALSE(CheckBlockSignature(blockShort)); });
    EXPECT_NE(strLog.find("zerocoin spend script too short"), std::string::npos) << strLog;
}
