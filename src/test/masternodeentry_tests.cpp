#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "masternode/masternode.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/masternodeping.h"
#include "masternode/scoreblockhashes.h"
#include "networkclock.h"
#include "streams.h"
#include "test/util/chainsetup.h"
#include "test/util/masternodesetup.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

namespace
{

class MasternodeEntryTest : public BlockTreeTest
{
protected:
    MasternodeEntryTest() { AddProcessStateReset(&ResetMasternodeState); }

    /** An active chain of nBlocks blocks (heights 0 to nBlocks - 1); its tip. */
    CBlockIndex* Chain(int nBlocks, CBlockIndex* pindexFork = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlockIndex* pindex = pindexFork;
        for (int i = pindexFork ? pindexFork->nHeight + 1 : 0; i < nBlocks; i++)
            pindex = AddHeader(pindex);
        chainActive.SetTip(pindex);
        return pindex;
    }

    static CMasternode Entry(int64_t nPingAfterBroadcast, int64_t nPingAge)
    {
        CMasternode mn;
        mn.vin = CTxIn(COutPoint(uint256(5), 1));
        mn.fSkipCollateralTest = true;
        const int64_t nNow = GetAdjustedTime();
        mn.lastPing.vin = mn.vin;
        mn.lastPing.blockHash = uint256(1);
        mn.lastPing.sigTime = nNow - nPingAge;
        mn.sigTime = mn.lastPing.sigTime - nPingAfterBroadcast;
        return mn;
    }
};

TEST_F(MasternodeEntryTest, StateCheckByPingAges)
{
    SetMockedTime(1700000000);
    struct Case {
        int64_t nPingAfterBroadcast;
        int64_t nPingAge;
        int nState;
        const char* pszStatus;
    };
    const Case cases[] = {
        {599, 0, CMasternode::MASTERNODE_PRE_ENABLED, "ACTIVE"},
        {600, 0, CMasternode::MASTERNODE_ENABLED, "ENABLED"},
        {600, 7199, CMasternode::MASTERNODE_ENABLED, "ENABLED"},
        {600, 7200, CMasternode::MASTERNODE_EXPIRED, "EXPIRED"},
        {600, 7799, CMasternode::MASTERNODE_EXPIRED, "EXPIRED"},
        {600, 7800, CMasternode::MASTERNODE_REMOVE, "REMOVE"},
    };
    for (const Case& c : cases) {
        CMasternode mn = Entry(c.nPingAfterBroadcast, c.nPingAge);
        mn.Check(true);
        EXPECT_EQ(c.nState, mn.nState) << c.nPingAfterBroadcast << " " << c.nPingAge;
        EXPECT_EQ(c.pszStatus, mn.StatusText());
    }
    CMasternode noPing = Entry(600, 0);
    noPing.lastPing = CMasternodePing();
    noPing.Check(true);
    EXPECT_EQ(CMasternode::MASTERNODE_REMOVE, noPing.nState);
}

TEST_F(MasternodeEntryTest, UnforcedChecksWaitFiveSecondsAndVinSpentIsFinal)
{
    SetMockedTime(1700000000);
    CMasternode mn = Entry(600, 0);
    mn.Check();
    EXPECT_EQ(CMasternode::MASTERNODE_ENABLED, mn.nState);
    mn.lastPing = CMasternodePing();
    SetMockedTime(1700000004);
    mn.Check();
    EXPECT_EQ(CMasternode::MASTERNODE_ENABLED, mn.nState) << "4 s later: nothing";
    SetMockedTime(1700000005);
    mn.Check();
    EXPECT_EQ(CMasternode::MASTERNODE_REMOVE, mn.nState);

    CMasternode spent = Entry(600, 0);
    spent.nState = CMasternode::MASTERNODE_VIN_SPENT;
    spent.Check(true);
    EXPECT_EQ(CMasternode::MASTERNODE_VIN_SPENT, spent.nState);
    EXPECT_EQ("VIN_SPENT", spent.StatusText());
}

TEST_F(MasternodeEntryTest, CopyRunsTheNextCheckAndAssignmentKeepsTheTargetsTimes)
{
    SetMockedTime(1700000000);
    CMasternode source = Entry(600, 0);
    source.Check(true);
    source.nLastMxeeTime = 11;
    const CMasternode copy(source);
    EXPECT_EQ(0, copy.GetLastCheckTime());
    EXPECT_EQ(11, copy.nLastMxeeTime);

    CMasternode target = Entry(600, 0);
    SetMockedTime(1700000002);
    target.Check(true);
    target.nLastMxeeTime = 22;
    target = source;
    EXPECT_EQ(1700000002, target.GetLastCheckTime());
    EXPECT_EQ(22, target.nLastMxeeTime);
    EXPECT_EQ(source.sigTime, target.sigTime);
}

TEST_F(MasternodeEntryTest, BlockHashForScoreHeights)
{
    LOCK(cs_main);
    uint256 hash;
    EXPECT_FALSE(GetBlockHashForScore(hash, 5)) << "no tip";
    CBlockIndex* pindexTip = Chain(11); // heights 0 to 10
    struct Case {
        int64_t nHeight;
        int nAnswerHeight; // -1: fails
    };
    const Case cases[] = {{12, -1}, {11, 10}, {2, 1}, {1, -1}, {0, 9}, {-3, 10}};
    for (const Case& c : cases) {
        const bool fOk = GetBlockHashForScore(hash, c.nHeight);
        EXPECT_EQ(c.nAnswerHeight >= 0, fOk) << c.nHeight;
        if (fOk && c.nAnswerHeight >= 0) {
            EXPECT_EQ(chainActive[c.nAnswerHeight]->GetBlockHash(), hash) << c.nHeight;
        }
    }

    // After a reorganisation a cached answer whose block left the active chain is looked up again.
    ASSERT_TRUE(GetBlockHashForScore(hash, 8));
    EXPECT_EQ(chainActive[7]->GetBlockHash(), hash);
    const CBlockIndex* pindexNewTip = Chain(12, pindexTip->GetAncestor(5));
    ASSERT_NE(pindexNewTip->GetAncestor(7)->GetBlockHash(), hash);
    ASSERT_TRUE(GetBlockHashForScore(hash, 8));
    EXPECT_EQ(pindexNewTip->GetAncestor(7)->GetBlockHash(), hash);

    // A chain of the genesis block only has no score block.
    chainActive.SetTip(chainActive.Genesis());
    ClearScoreBlockHashes();
    EXPECT_FALSE(GetBlockHashForScore(hash, 1));
}

TEST_F(MasternodeEntryTest, ScoreIsTheDistanceOfTheTwoHashes)
{
    LOCK(cs_main);
    CMasternode mn;
    mn.vin = CTxIn(COutPoint(uint256(~uint256(0)), 2)); // aux wraps round modulo 2^256
    EXPECT_EQ(uint256(), mn.CalculateScore(5)) << "no tip";
    Chain(11);
    EXPECT_EQ(uint256(), mn.CalculateScore(20)) << "no block for the height";

    const uint256 hashBlock = chainActive[4]->GetBlockHash();
    CHashWriter ssOnly(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ssOnly << hashBlock;
    CHashWriter ssAux(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ssAux << hashBlock << uint256(1);
    const uint256 a = ssOnly.GetHash(), b = ssAux.GetHash();
    EXPECT_EQ(a > b ? a - b : b - a, mn.CalculateScore(5));
}

TEST_F(MasternodeEntryTest, PingEqualityHashAndBlock)
{
    CMasternodePing ping;
    ping.vin = CTxIn(COutPoint(uint256(3), 0));
    ping.blockHash = uint256(4);
    ping.sigTime = 100;
    ping.vchSig = {1, 2};
    CMasternodePing laterPing = ping;
    laterPing.sigTime = 101;
    CMasternodePing otherSig = ping;
    otherSig.vchSig = {3};
    EXPECT_TRUE(ping == laterPing);
    EXPECT_NE(ping.GetHash(), laterPing.GetHash());
    EXPECT_TRUE(ping == otherSig);
    EXPECT_EQ(ping.GetHash(), otherSig.GetHash());
    EXPECT_TRUE(CMasternodePing().IsEmpty());
    EXPECT_FALSE(ping.IsEmpty());

    {
        LOCK(cs_main);
        Chain(13);
    }
    const CMasternodePing made(ping.vin);
    LOCK(cs_main);
    EXPECT_EQ(chainActive.Genesis()->GetBlockHash(), made.blockHash) << "12 below a tip at height 12";
}

} // namespace

namespace
{

class MasternodeBroadcastTest : public MasternodeEntryTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    static CKey NewKey(bool fCompressed)
    {
        CKey key;
        key.MakeNewKey(fCompressed);
        return key;
    }
};

TEST_F(MasternodeBroadcastTest, HashWireFormAndBothSignedTexts)
{
    const CKey keyCollateral = NewKey(false);
    const CKey keyMasternode = NewKey(true);
    CMasternodeBroadcast mnb(CService(CNetAddr("8.8.8.8"), 51476), CTxIn(COutPoint(uint256(7), 1)),
                             keyCollateral.GetPubKey(), keyMasternode.GetPubKey(), 70916);
    {
        LOCK(cs_main);
        Chain(3);
    }
    ASSERT_TRUE(mnb.Sign(keyCollateral));
    EXPECT_TRUE(mnb.VerifySignature());
    std::string strError;
    EXPECT_TRUE(CObfuScationSigner::VerifyMessage(keyCollateral.GetPubKey(), mnb.vchSig, mnb.RawKeySignText(), strError))
        << "below the zerocoin version-2 height the raw-key text is signed";
    EXPECT_EQ("8.8.8.8:51476" + std::to_string(mnb.sigTime) + keyCollateral.GetPubKey().GetID().ToString() +
                  keyMasternode.GetPubKey().GetID().ToString() + "70916",
              mnb.KeyIdSignText());

    // A signature over the key-id text counts as well.
    ASSERT_TRUE(CObfuScationSigner::SignMessage(mnb.KeyIdSignText(), strError, mnb.vchSig, keyCollateral));
    EXPECT_TRUE(mnb.VerifySignature());
    CMasternodeBroadcast other = mnb;
    other.pubKeyCollateralAddress = CPubKey();
    EXPECT_FALSE(other.VerifySignature()) << "an invalid collateral key";

    // The hash covers the signing time and the collateral key only.
    other = mnb;
    other.vin = CTxIn(COutPoint(uint256(8), 0));
    other.addr = CService(CNetAddr("9.9.9.9"), 1);
    EXPECT_EQ(mnb.GetHash(), other.GetHash());
    other.sigTime++;
    EXPECT_NE(mnb.GetHash(), other.GetHash());

    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << mnb;
    CMasternodeBroadcast decoded;
    ss >> decoded;
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(mnb.GetHash(), decoded.GetHash());
    EXPECT_TRUE(decoded.VerifySignature());
}

TEST_F(MasternodeBroadcastTest, PortsPerNetwork)
{
    std::string strError;
    EXPECT_TRUE(CMasternodeBroadcast::RequireDefaultPort("1.2.3.4:51476", strError, "test"));
    EXPECT_FALSE(CMasternodeBroadcast::RequireDefaultPort("1.2.3.4:37020", strError, "test"));
    EXPECT_EQ("Invalid port 37020 for masternode 1.2.3.4:37020, only 51476 is supported on regtest-net.", strError);

    EXPECT_FALSE(CMasternodeBroadcast::IsPortAllowed(CService(CNetAddr("1.2.3.4"), 37020)));
    EXPECT_TRUE(CMasternodeBroadcast::IsPortAllowed(CService(CNetAddr("1.2.3.4"), 51476)));
    SelectParams(CBaseChainParams::MAIN);
    EXPECT_TRUE(CMasternodeBroadcast::IsPortAllowed(CService(CNetAddr("1.2.3.4"), 37020)));
    EXPECT_FALSE(CMasternodeBroadcast::IsPortAllowed(CService(CNetAddr("1.2.3.4"), 37021)));
}

} // namespace
