/*
 * Pins the values of the four chain parameter objects and the rules for selecting one.
 * SelectParams and the command line set a process-wide current network that Params() returns and
 * that stays selected when a test ends, while Params(network) looks at one object without changing
 * the selection. Some tests compare the objects with literal tables or with each other; others
 * compute a result afresh, such as the genesis hash or the public key of a secret. One test alters
 * the unit-test network in place and has to put each value back, since the other tests read the
 * same object.
 */
#include "chainparams.h"

#include "hash.h"
#include "key.h"
#include "pubkey.h"
#include "uint256.h"
#include "util.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "zerocoin/bignum.h"
#include "zerocoin/params.h"

#include "chainparamsseeds.h"
#include "test/data/regtestkeys.h"
#include "test/util/curvecontexts.h"
#include "test/util/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// All four networks share one genesis block, so one hash and one merkle root are enough. The text
// has the most significant byte first, so its leading zeros are what the target comparison sees.
const uint256 GENESIS_HASH("00000bf73459c1203e90c74b5a6ef06ab073dae7302138981edf2e284632ca43");
const uint256 GENESIS_MERKLE_ROOT("e4b4590c752691ee10985e0ae91a9fcbce1ea1be5865dacfe0e271ab3510599f");

// Tests that must hold for each network loop over this array, so a new network has to be added
// here to be covered.
const CBaseChainParams::Network ALL_NETWORKS[] = {CBaseChainParams::MAIN, CBaseChainParams::TESTNET,
                                                  CBaseChainParams::REGTEST, CBaseChainParams::UNITTEST};

// Copies the four bytes, so that comparisons look at their contents and not at the pointer
// MessageStart returns.
std::vector<unsigned char> Magic(const CChainParams& params)
{
    return std::vector<unsigned char>(params.MessageStart(), params.MessageStart() + 4);
}

// Base58 with the 4-byte double SHA-256 check; empty on a bad character or checksum.
std::vector<unsigned char> DecodeBase58Check(const std::string& str)
{
    static const std::string alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::vector<unsigned char> num; // big endian
    for (char c : str) {
        const size_t digit = alphabet.find(c);
        if (digit == std::string::npos) return {};
        // Multiplies the number so far by 58 and adds the digit, from the last byte to the first.
        // For "211" the bytes go {1}, {58}, and then 58 * 58 = 3364, which leaves 36 with a carry
        // of 13, so {13, 36}.
        int carry = static_cast<int>(digit);
        for (auto it = num.rbegin(); it != num.rend(); ++it) {
            carry += 58 * *it;
            *it = carry & 0xff;
            carry >>= 8;
        }
        // What is left of the carry becomes new leading bytes. A zero digit on an empty number
        // adds nothing, so leading '1' characters leave no trace here.
        while (carry) {
            num.insert(num.begin(), carry & 0xff);
            carry >>= 8;
        }
    }
    // Puts back one zero byte for each leading '1', which the arithmetic lost: "11z" becomes {0,
    // 0, 57}. Version byte 0 could not be decoded without this.
    for (size_t i = 0; i < str.size() && str[i] == '1'; i++) num.insert(num.begin(), 0);
    // Fewer than four bytes cannot hold the check, and the iterators below would point before the
    // start.
    if (num.size() < 4) return {};
    // The hash covers the payload alone; its first four bytes must equal the last four of the
    // decoded data.
    const uint256 check = Hash(num.begin(), num.end() - 4);
    if (!std::equal(num.end() - 4, num.end(), check.begin())) return {};
    num.resize(num.size() - 4);
    return num;
}

} // namespace

TEST(ChainParamsDeathTest, ProgrammingErrorsStop)
{
    // Each child re-runs the binary, so nothing is selected there yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second argument is a pattern searched for in what the dying child prints, so it has to
    // follow the wording of the stopped check.
    EXPECT_DEATH(Params(), "pCurrentParams");
    EXPECT_DEATH(Params(CBaseChainParams::MAX_NETWORK_TYPES), "Unimplemented network");
    EXPECT_DEATH(SelectParams(CBaseChainParams::MAX_NETWORK_TYPES), "Unimplemented network");
    // The main network is selected in the child only; the parent's selection does not change.
    // ModifiableParams insists on the unit-test network being the current one.
    EXPECT_DEATH(
        {
            SelectParams(CBaseChainParams::MAIN);
            ModifiableParams();
        },
        "pCurrentParams == &unitTestParams");
}

TEST(ChainParams, SelectFromCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        std::string strNetwork;
        int nPort;
        std::vector<unsigned char> magic;
        std::string strDataDir;
    };
    // The last row has to end on the main network, because the refusal after the loop checks that
    // this selection stays. It also shows that -testnet=0 counts as the flag not being given.
    const Case cases[] = {
        {{}, "main", 37020, {0x76, 0x63, 0x7a, 0xf3}, ""},
        {{"-testnet"}, "test", 47020, {0xff, 0x6d, 0x04, 0x3e}, "testnet4"},
        {{"-regtest"}, "regtest", 51476, {0x3f, 0xc9, 0x36, 0xd2}, "regtest"},
        {{"-testnet=0"}, "main", 37020, {0x76, 0x63, 0x7a, 0xf3}, ""},
    };
    for (const Case& c : cases) {
        // Each row needs the flags of the row before it to be gone; otherwise -regtest would meet
        // -testnet and be refused.
        ParseArgs(c.args);
        ASSERT_TRUE(SelectParamsFromCommandLine());
        EXPECT_EQ(Params().NetworkIDString(), c.strNetwork);
        EXPECT_EQ(Params().DefaultPort(), c.nPort);
        EXPECT_EQ(Magic(Params()), c.magic);
        // The base parameters move with the full ones.
        EXPECT_EQ(BaseParams().DataDir(), c.strDataDir);
    }

    // Both flags: refused, and the previous selection (main) stays.
    ParseArgs({"-regtest", "-testnet"});
    EXPECT_FALSE(SelectParamsFromCommandLine());
    EXPECT_EQ(Params().NetworkID(), CBaseChainParams::MAIN);
    // Drops the two conflicting flags, so that later code in the process does not see them.
    ParseArgs({});
}

TEST(ChainParams, ObjectPerNetwork)
{
    for (CBaseChainParams::Network network : ALL_NETWORKS) {
        SelectParams(network);
        // Compares addresses: the selected parameters must be the very object that the lookup by
        // network returns, not an equal copy.
        EXPECT_EQ(&Params(), &Params(network));
        EXPECT_EQ(Params().NetworkID(), network);
    }
    EXPECT_EQ(Params(CBaseChainParams::UNITTEST).NetworkIDString(), "unittest");
}

// The values that differ between networks, one row per network.
TEST(ChainParams, NetworkValues)
{
    // The rows fill these fields by position, so a new field must go to the same place in all four
    // rows. Two neighbouring integers that trade places would still compile.
    struct Row {
        CBaseChainParams::Network network;
        int nPort;
        // In the order public key address, script address, secret key, each a single version byte.
        unsigned char prefixes[3];
        uint256 powLimit;
        int64_t nTargetSpacing;
        int nLastPoW, nHalving, nMaturity;
        CAmount nMaxMoney;
        int nMinerThreads;
        bool fRequiresPeers, fMinDiff, fConsistency, fStandard, fOnDemand, fSkipPoW, fTestnetRpc;
        int nDrift, nPoolMax, nBudgetCycle;
        int64_t nBudgetConf, nEstablish, nOldSporkEnd;
        int nZcStart, nZcV2, nZcPublic, nFakeSerialEnd;
        size_t nDnsSeeds;
    };
    // Shifting the all-ones value right by 20 leaves the top 20 bits zero, so about one hash in a
    // million meets the limit. With a shift of 1 every second hash does.
    const uint256 pow20 = ~uint256(0) >> 20;
    const uint256 pow1 = ~uint256(0) >> 1;
    // Read against the struct, the main row's 180, 10000, 210000, 20 are the spacing, the last
    // proof-of-work height, the halving interval and the maturity.
    const Row rows[] = {
        {CBaseChainParams::MAIN, 37020, {23, 24, 151}, pow20, 180, 10000, 210000, 20, 999999999900000000LL, 0,
         true, false, false, true, false, false, false, 20, 3, 900, 6, 86400, 1527811200, 0, 999999999, 1, 0, 2},
        {CBaseChainParams::TESTNET, 47020, {65, 66, 193}, pow20, 180, 200, 210000, 15, 4319950000000000LL, 0,
         true, true, false, true, false, false, true, 4, 2, 144, 3, 300, 1522454400, 0, 999999999, 1, -1, 0},
        {CBaseChainParams::REGTEST, 51476, {65, 66, 193}, pow1, 60, 250, 150, 20, 4319950000000000LL, 1,
         false, true, true, false, true, true, false, 4, 2, 144, 3, 300, 1522454400, 300, 300, 350, -1, 0},
        {CBaseChainParams::UNITTEST, 51478, {23, 24, 151}, pow20, 180, 10000, 210000, 20, 999999999900000000LL, 0,
         false, false, true, true, true, false, false, 20, 3, 900, 6, 86400, 1527811200, 0, 999999999, 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.network);
        const CChainParams& p = Params(r.network);
        EXPECT_EQ(p.DefaultPort(), r.nPort);
        // The prefix is a byte vector, so the expected value is a vector holding that one byte.
        EXPECT_EQ(p.Base58Prefix(CChainParams::PUBKEY_ADDRESS), std::vector<unsigned char>(1, r.prefixes[0]));
        EXPECT_EQ(p.Base58Prefix(CChainParams::SCRIPT_ADDRESS), std::vector<unsigned char>(1, r.prefixes[1]));
        EXPECT_EQ(p.Base58Prefix(CChainParams::SECRET_KEY), std::vector<unsigned char>(1, r.prefixes[2]));
        EXPECT_EQ(p.ProofOfWorkLimit(), r.powLimit);
        EXPECT_EQ(p.TargetSpacing(), r.nTargetSpacing);
        EXPECT_EQ(p.LastProofOfWorkHeight(), r.nLastPoW);
        EXPECT_EQ(p.SubsidyHalvingInterval(), r.nHalving);
        EXPECT_EQ(p.CoinbaseMaturity(), r.nMaturity);
        EXPECT_EQ(p.MaxMoneyOut(), r.nMaxMoney);
        EXPECT_EQ(p.DefaultMinerThreads(), r.nMinerThreads);
        EXPECT_EQ(p.MiningRequiresPeers(), r.fRequiresPeers);
        EXPECT_EQ(p.AllowMinDifficultyBlocks(), r.fMinDiff);
        EXPECT_EQ(p.DefaultConsistencyChecks(), r.fConsistency);
        EXPECT_EQ(p.RequireStandard(), r.fStandard);
        EXPECT_EQ(p.MineBlocksOnDemand(), r.fOnDemand);
        EXPECT_EQ(p.SkipProofOfWorkCheck(), r.fSkipPoW);
        EXPECT_EQ(p.TestnetFieldInRpc(), r.fTestnetRpc);
        EXPECT_EQ(p.MasternodeCountDrift(), r.nDrift);
        EXPECT_EQ(p.PoolMaxTransactions(), r.nPoolMax);
        EXPECT_EQ(p.BudgetCycleBlocks(), r.nBudgetCycle);
        EXPECT_EQ(p.BudgetFeeConfirmations(), r.nBudgetConf);
        EXPECT_EQ(p.ProposalEstablishmentTime(), r.nEstablish);
        EXPECT_EQ(p.OldSporkKeyEndTime(), r.nOldSporkEnd);
        EXPECT_EQ(p.ZerocoinStartHeight(), r.nZcStart);
        EXPECT_EQ(p.ZerocoinV2Height(), r.nZcV2);
        EXPECT_EQ(p.ZerocoinPublicSpendHeight(), r.nZcPublic);
        EXPECT_EQ(p.FakeSerialEndHeight(), r.nFakeSerialEnd);
        EXPECT_EQ(p.DNSSeeds().size(), r.nDnsSeeds);

        // Shared by every network.
        EXPECT_FALSE(p.HeadersFirstSyncingActive());
        EXPECT_EQ(p.MaxReorganizationDepth(), 100);
        EXPECT_EQ(p.EnforceBlockUpgradeMajority(), 0);
        EXPECT_EQ(p.RejectBlockOutdatedMajority(), 0);
        EXPECT_EQ(p.ToCheckBlockUpgradeMajority(), 0);
        EXPECT_EQ(p.ModifierUpgradeHeight(), 0);
        EXPECT_EQ(p.StartMasternodePaymentsTime(), 1623089845);
        EXPECT_EQ(p.NewSporkKeyTime(), 1623089845);
        EXPECT_EQ(p.ZerocoinStartTime(), 1623089845);
        EXPECT_EQ(p.ZerocoinHeaderVersion(), 4);
        EXPECT_EQ(p.ZerocoinMaxSpendsPerTransaction(), 7);
        EXPECT_EQ(p.ZerocoinMaxPublicSpendsPerTransaction(), 637);
        EXPECT_EQ(p.ZerocoinMintFee(), 1000000);
        EXPECT_EQ(p.ZerocoinMintRequiredConfirmations(), 20);
        EXPECT_EQ(p.ZerocoinRequiredAccumulation(), 1);
        EXPECT_EQ(p.ZerocoinRequiredStakeDepth(), 200);
        EXPECT_EQ(p.InvalidAmountFiltered(), 0);
        EXPECT_EQ(p.SupplyBeforeFakeSerial(), 0);
        // These five heights share one value in all networks. A failure prints the value but not
        // which of the five it was.
        for (int nHeight : {p.ZerocoinRecalculationHeight(), p.ZerocoinFirstFraudulentHeight(),
                            p.ZerocoinLastGoodCheckpointHeight(), p.ZerocoinDoubleAccumulatedHeight(),
                            p.InvalidOutPointEnforcementHeight()})
            EXPECT_EQ(nHeight, 999999999);
    }
}

// The unit-test network is the main network with its own port, no seeds and the main
// checkpoints; the regression-test network shares the test network's keys.
TEST(ChainParams, InheritedIdentity)
{
    const CChainParams& main = Params(CBaseChainParams::MAIN);
    const CChainParams& test = Params(CBaseChainParams::TESTNET);
    const CChainParams& regtest = Params(CBaseChainParams::REGTEST);
    const CChainParams& unit = Params(CBaseChainParams::UNITTEST);

    EXPECT_EQ(Magic(unit), Magic(main));
    // The same object, not an equal copy, so the two networks cannot drift apart here.
    EXPECT_EQ(&unit.GetCheckpointData(), &main.GetCheckpointData());
    EXPECT_TRUE(unit.FixedSeeds().empty());
    EXPECT_TRUE(unit.DNSSeeds().empty());
    EXPECT_TRUE(regtest.FixedSeeds().empty());

    struct Keys {
        const CChainParams* p;
        const CChainParams* same;
    };
    // Each pair is a network and the one whose keys it must repeat.
    for (const Keys& k : {Keys{&unit, &main}, Keys{&regtest, &test}}) {
        EXPECT_EQ(k.p->AlertKey(), k.same->AlertKey());
        EXPECT_EQ(k.p->SporkKey(), k.same->SporkKey());
        EXPECT_EQ(k.p->SporkKeyOld(), k.same->SporkKeyOld());
        EXPECT_EQ(k.p->MixingCollateralAddress(), k.same->MixingCollateralAddress());
    }
    // Shows that the equalities above say something: the keys do differ between main and test, and
    // the old spork key differs from the new one.
    EXPECT_NE(main.AlertKey(), test.AlertKey());
    EXPECT_NE(main.SporkKey(), test.SporkKey());
    EXPECT_NE(main.SporkKey(), main.SporkKeyOld());
    EXPECT_NE(test.SporkKey(), test.SporkKeyOld());
}

TEST(ChainParams, KeysAndAddressesAreWellFormed)
{
    // IsFullyValid needs a verification context for the curve, and this handle keeps it alive for
    // the whole test.
    CVerifyContextHandle verifyContext;
    // Two networks suffice, because the other two repeat their keys and addresses.
    for (CBaseChainParams::Network network : {CBaseChainParams::MAIN, CBaseChainParams::TESTNET}) {
        SCOPED_TRACE(network);
        const CChainParams& p = Params(network);
        // The alert key is stored as raw bytes and the spork keys as hexadecimal text, so only the
        // latter are converted.
        for (const std::vector<unsigned char>& vch :
             {p.AlertKey(), HexToBytes(p.SporkKey()), HexToBytes(p.SporkKeyOld())}) {
            // An uncompressed key is a header byte and two 32-byte coordinates, 65 bytes in all,
            // which is why the text form is 130 characters.
            ASSERT_EQ(vch.size(), 65u);
            const CPubKey key(vch);
            EXPECT_FALSE(key.IsCompressed());
            EXPECT_TRUE(key.IsFullyValid());
        }
        EXPECT_EQ(p.SporkKey().size(), 130u);
        EXPECT_EQ(p.SporkKeyOld().size(), 130u);

        // A pay-to-key-hash address of the network's own version byte.
        ASSERT_EQ(p.MixingCollateralAddress().size(), 34u);
        const std::vector<unsigned char> vchAddr = DecodeBase58Check(p.MixingCollateralAddress());
        // One version byte and a 20-byte hash. A bad character or checksum decodes to an empty
        // vector, so this must stop the test before the first byte is read.
        ASSERT_EQ(vchAddr.size(), 21u);
        EXPECT_EQ(vchAddr[0], p.Base58Prefix(CChainParams::PUBKEY_ADDRESS)[0]);
    }
}

// The test-only secrets must keep matching the public keys the test networks carry.
TEST(ChainParams, RegtestSecretsMatchTheirKeys)
{
    // Deriving public keys needs the curve contexts, so they have to outlive the loop.
    const CurveContexts curveContexts;
    const CChainParams& regtest = Params(CBaseChainParams::REGTEST);
    struct Pair {
        const char* secret;
        std::vector<unsigned char> pub;
    };
    for (const Pair& pair : {Pair{REGTEST_ALERT_SECRET, regtest.AlertKey()},
                             Pair{REGTEST_SPORK_SECRET, HexToBytes(regtest.SporkKey())},
                             Pair{REGTEST_SPORK_OLD_SECRET, HexToBytes(regtest.SporkKeyOld())}}) {
        const std::vector<unsigned char> vchSecret = HexToBytes(pair.secret);
        CKey key;
        // The false asks for an uncompressed key. With true the public key would have 33 bytes and
        // could not equal the 65-byte form the parameters carry.
        key.Set(vchSecret.begin(), vchSecret.end(), false);
        // Deriving a public key requires a valid secret, so the test stops here if the range was
        // not accepted.
        ASSERT_TRUE(key.IsValid());
        const CPubKey pub = key.GetPubKey();
        EXPECT_EQ(std::vector<unsigned char>(pub.begin(), pub.end()), pair.pub);
    }
}

TEST(ChainParams, GenesisBlock)
{
    for (CBaseChainParams::Network network : ALL_NETWORKS) {
        SCOPED_TRACE(network);
        const CChainParams& p = Params(network);
        const CBlock& genesis = p.GenesisBlock();
        EXPECT_EQ(p.HashGenesisBlock(), GENESIS_HASH);
        // The stored hash and the one computed from the header are checked apart, since the stored
        // one could be right while a header field is not.
        EXPECT_EQ(genesis.GetHash(), GENESIS_HASH);
        EXPECT_EQ(genesis.hashMerkleRoot, GENESIS_MERKLE_ROOT);
        // Computed from the transactions themselves, so it also catches a changed coinbase under
        // an unchanged header.
        EXPECT_EQ(genesis.BuildMerkleTree(), GENESIS_MERKLE_ROOT);
    }

    const CBlock& genesis = Params(CBaseChainParams::MAIN).GenesisBlock();
    EXPECT_EQ(genesis.nVersion, 1);
    EXPECT_EQ(genesis.nTime, 1623089845u);
    EXPECT_EQ(genesis.nBits, 0x1e0ffff0u);
    EXPECT_EQ(genesis.hashPrevBlock, uint256());
    EXPECT_EQ(genesis.nAccumulatorCheckpoint, uint256());

    // The header hash meets its own target, which lies within the proof-of-work limit.
    uint256 target;
    // The compact form 0x1e0ffff0 means the mantissa 0x0ffff0 in a number of 0x1e = 30 bytes. As
    // 32 bytes the target starts 00 00 0f ff f0, which has 20 leading zero bits and fits the
    // limit; the hash starts 00 00 0b and is below it.
    target.SetCompact(genesis.nBits);
    EXPECT_LE(genesis.GetHash(), target);
    EXPECT_LE(target, Params(CBaseChainParams::MAIN).ProofOfWorkLimit());

    ASSERT_EQ(genesis.vtx.size(), 1u);
    const CTransaction& tx = genesis.vtx[0];
    ASSERT_EQ(tx.vin.size(), 1u);
    ASSERT_EQ(tx.vout.size(), 1u);
    // A null previous output marks the transaction as a coinbase.
    EXPECT_TRUE(tx.vin[0].prevout.IsNull());
    // The space at the end belongs to the text and is one of its 70 characters.
    const std::string strText = "Diligently We Forge From 7 June 2021 Evermore With ZELQ In Our Crypto ";
    ASSERT_EQ(strText.size(), 70u);
    // Three script pushes: 4 bytes holding 0x1d00ffff in little-endian order, 1 byte holding 4,
    // and 0x46 = 70 bytes of text. Up to 75 bytes the length itself is the opcode, so no further
    // push opcode appears.
    std::vector<unsigned char> vchSig = {0x04, 0xff, 0xff, 0x00, 0x1d, 0x01, 0x04, 0x46};
    vchSig.insert(vchSig.end(), strText.begin(), strText.end());
    EXPECT_EQ(std::vector<unsigned char>(tx.vin[0].scriptSig.begin(), tx.vin[0].scriptSig.end()), vchSig);
    EXPECT_EQ(tx.vout[0].nValue, 1000 * COIN);
    const CScript& script = tx.vout[0].scriptPubKey;
    // One push opcode, a 65-byte public key and the signature check make 67. Index 0 is the push
    // length, index 1 the header byte of an uncompressed key and index 66 the final opcode.
    ASSERT_EQ(script.size(), 67u);
    EXPECT_EQ(script[0], 65);
    EXPECT_EQ(script[1], 0x04);
    EXPECT_EQ(script[66], OP_CHECKSIG);
}

TEST(ChainParams, CheckpointRecords)
{
    const CCheckpointData& main = Params(CBaseChainParams::MAIN).GetCheckpointData();
    // The data holds a pointer to the map, and at() throws if height 0 is missing instead of
    // inserting an entry.
    ASSERT_EQ(main.mapCheckpoints->size(), 1u);
    EXPECT_EQ(main.mapCheckpoints->at(0), GENESIS_HASH);

    for (CBaseChainParams::Network network : {CBaseChainParams::TESTNET, CBaseChainParams::REGTEST}) {
        const CCheckpointData& data = Params(network).GetCheckpointData();
        ASSERT_EQ(data.mapCheckpoints->size(), 1u);
        EXPECT_EQ(data.mapCheckpoints->at(0), uint256(1));
        EXPECT_NE(data.mapCheckpoints->at(0), GENESIS_HASH);
    }
    for (CBaseChainParams::Network network : ALL_NETWORKS) {
        const CCheckpointData& data = Params(network).GetCheckpointData();
        // The same moment as the genesis block's nTime, with no transactions counted up to it.
        EXPECT_EQ(data.nTimeLastCheckpoint, 1623089845);
        EXPECT_EQ(data.nTransactionsLastCheckpoint, 0);
        EXPECT_EQ(data.fTransactionsPerDay, 0.0);
    }
}

TEST(ChainParams, FixedSeedsUnderMockTime)
{
    const int64_t nNow = 1700000000;
    SetMockedTime(nNow);
    // Fresh objects are built because the seeds' last-seen times are set during construction from
    // the current clock. The shared objects would not see the mocked time.
    const CMainParams main;
    const CTestNetParams test;
    // Returns to the real clock as soon as both objects exist; their seed times are already fixed.
    SetMockedTime(0);

    struct Expect {
        const CChainParams* p;
        size_t nIPv4, nIPv6, nOnion;
    };
    for (const Expect& e : {Expect{&main, 75, 128, 26}, Expect{&test, 10, 5, 4}}) {
        size_t nIPv4 = 0, nIPv6 = 0, nOnion = 0, nDefaultPort = 0;
        for (const CAddress& addr : e.p->FixedSeeds()) {
            EXPECT_EQ(addr.nServices, 1u);
            // Last seen one to two weeks ago.
            const int64_t nAge = nNow - static_cast<int64_t>(addr.nTime);
            // The age must lie in a half-open range, from 604800 seconds up to but not including
            // 1209600.
            EXPECT_GE(nAge, 7 * 24 * 3600);
            EXPECT_LT(nAge, 14 * 24 * 3600);
            // Onion addresses are held in IPv6 form, so they have to be asked for before the final
            // branch counts the rest as IPv6.
            if (addr.IsIPv4())
                nIPv4++;
            else if (addr.IsOnion())
                nOnion++;
            else
                nIPv6++;
            // The main network has 75 + 128 + 26 = 229 seeds, so at least 224 must use the default
            // port; on the test network all 19 must.
            if (addr.GetPort() == e.p->DefaultPort()) nDefaultPort++;
        }
        EXPECT_EQ(nIPv4, e.nIPv4);
        EXPECT_EQ(nIPv6, e.nIPv6);
        EXPECT_EQ(nOnion, e.nOnion);
        // Nearly all on the default port; all of them on the test network.
        EXPECT_GE(nDefaultPort, e.p->FixedSeeds().size() - (e.p == &main ? 5 : 0));
    }
}

// Placeholder seeds must stay inside the ranges reserved for documentation.
TEST(ChainParams, FixedSeedsAreDocumentationAddresses)
{
    // Both tables go into one vector, since the same rule applies to each. The element count comes
    // from sizeof, so added seeds are checked without further change.
    std::vector<CSeedSpec> seeds(seedSpecMain, seedSpecMain + sizeof(seedSpecMain) / sizeof(seedSpecMain[0]));
    seeds.insert(seeds.end(), seedSpecTest, seedSpecTest + sizeof(seedSpecTest) / sizeof(seedSpecTest[0]));
    // Addresses are 16 bytes. These 12 in front mark an IPv4 address, whose four octets then sit
    // at positions 12 to 15.
    const unsigned char ipv4Prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    const unsigned char onionPrefix[6] = {0xfd, 0x87, 0xd8, 0x7e, 0xeb, 0x43};
    const unsigned char ipv6Doc[4] = {0x20, 0x01, 0x0d, 0xb8};
    for (const CSeedSpec& s : seeds) {
        if (std::memcmp(s.addr, ipv4Prefix, 12) == 0) {
            // The last octet is not looked at, because each of the three documentation blocks
            // covers all 256 of its values.
            const int a = s.addr[12], b = s.addr[13], c = s.addr[14];
            EXPECT_TRUE((a == 192 && b == 0 && c == 2) || (a == 198 && b == 51 && c == 100) ||
                        (a == 203 && b == 0 && c == 113))
                << a << "." << b << "." << c;
        } else {
            EXPECT_TRUE(std::memcmp(s.addr, onionPrefix, 6) == 0 || std::memcmp(s.addr, ipv6Doc, 4) == 0);
        }
    }
    // The suffix has 8 characters. It is a reserved top-level domain that does not resolve, so
    // these names lead to no host.
    for (CBaseChainParams::Network network : {CBaseChainParams::MAIN, CBaseChainParams::TESTNET})
        for (const CDnsSeed& seed : Params(network).DNSSeeds())
            EXPECT_EQ(seed.host.substr(seed.host.size() - 8), ".invalid");
}

TEST(ChainParams, ModifiableParamsChangeUnitTestNetwork)
{
    // The unit-test network has to be the current one before ModifiableParams is called, as that
    // call stops the program otherwise.
    SelectParams(CBaseChainParams::UNITTEST);
    CModifiableParams* pModifiable = ModifiableParams();
    // A const view of the object that the setters change, so each new value must show through it
    // at once.
    const CChainParams& p = Params();

    pModifiable->SetSubsidyHalvingInterval(150);
    pModifiable->SetEnforceBlockUpgradeMajority(750);
    pModifiable->SetRejectBlockOutdatedMajority(950);
    pModifiable->SetToCheckBlockUpgradeMajority(1000);
    pModifiable->SetDefaultConsistencyChecks(false);
    pModifiable->SetAllowMinDifficultyBlocks(true);
    pModifiable->SetSkipProofOfWorkCheck(true);
    // These checks are EXPECT and not ASSERT: a failed ASSERT would return before the values are
    // put back and leave the network altered for later tests.
    EXPECT_EQ(p.SubsidyHalvingInterval(), 150);
    EXPECT_EQ(p.EnforceBlockUpgradeMajority(), 750);
    EXPECT_EQ(p.RejectBlockOutdatedMajority(), 950);
    EXPECT_EQ(p.ToCheckBlockUpgradeMajority(), 1000);
    EXPECT_FALSE(p.DefaultConsistencyChecks());
    EXPECT_TRUE(p.AllowMinDifficultyBlocks());
    EXPECT_TRUE(p.SkipProofOfWorkCheck());
    // The main network is untouched.
    EXPECT_EQ(Params(CBaseChainParams::MAIN).SubsidyHalvingInterval(), 210000);
    EXPECT_FALSE(Params(CBaseChainParams::MAIN).SkipProofOfWorkCheck());

    // Restores the unit-test values that the table test expects, so that the tests can run in any
    // order. A setter added above needs its counterpart here.
    pModifiable->SetSubsidyHalvingInterval(210000);
    pModifiable->SetEnforceBlockUpgradeMajority(0);
    pModifiable->SetRejectBlockOutdatedMajority(0);
    pModifiable->SetToCheckBlockUpgradeMajority(0);
    pModifiable->SetDefaultConsistencyChecks(true);
    pModifiable->SetAllowMinDifficultyBlocks(false);
    pModifiable->SetSkipProofOfWorkCheck(false);
}

TEST(ChainParams, ZerocoinModulusIsRsa2048)
{
    for (CBaseChainParams::Network network : ALL_NETWORKS) {
        SCOPED_TRACE(network);
        const std::string& str = Params(network).ZerocoinModulus();
        // A number of 2048 bits has 617 decimal digits, and the two checks below compare its first
        // 20 and last 14.
        ASSERT_EQ(str.size(), 617u);
        EXPECT_EQ(str.substr(0, 20), "25195908475657893494");
        EXPECT_EQ(str.substr(617 - 14), "22822120720357");

        // Decimal digits are valid hexadecimal digits too, so the same text parses in both bases:
        // "25" is 25 in one and 37 in the other.
        CBigNum bnDec, bnHex;
        ASSERT_EQ(bnDec.SetDec(str), 0);
        ASSERT_EQ(bnHex.SetHex(str), 0);
        // The bit size refers to the decimal reading. As hexadecimal, 617 digits starting with 2
        // give 616 * 4 + 2 = 2466 bits.
        EXPECT_EQ(bnDec.BitSize(), 2048);
        // The published hexadecimal form of the same number.
        EXPECT_EQ(bnDec.GetHex().substr(0, 16), "c7970ceedcc3b075");
        // 2048 bits are 512 hexadecimal digits, so this takes the last 16.
        EXPECT_EQ(bnDec.GetHex().substr(512 - 16), "399d48c6361cc7e5");
        // Read as hexadecimal the text is the other, larger (version-1) modulus.
        EXPECT_TRUE(bnDec < bnHex);
    }
}

TEST(ChainParams, ZerocoinParamSets)
{
    const CChainParams& main = Params(CBaseChainParams::MAIN);
    // The flag chooses the set: true gives version 1 and false version 2.
    const zerocoin::ZerocoinParams* v1 = main.GetZerocoinParams(true);
    const zerocoin::ZerocoinParams* v2 = main.GetZerocoinParams(false);
    // Compares pointers: the two versions must be separate objects.
    ASSERT_NE(v1, v2);
    EXPECT_TRUE(v1->initialized && v2->initialized);
    // The version-1 set is the modulus text read as hexadecimal, version 2 RSA-2048.
    CBigNum bnHex, bnDec;
    ASSERT_EQ(bnHex.SetHex(main.ZerocoinModulus()), 0);
    ASSERT_EQ(bnDec.SetDec(main.ZerocoinModulus()), 0);
    EXPECT_EQ(v1->accumulatorParams.accumulatorModulus, bnHex);
    EXPECT_EQ(v2->accumulatorParams.accumulatorModulus, bnDec);
    EXPECT_EQ(v1->proofRounds, 80u);
    // Built once: every later call and every network hands out the same two sets.
    for (CBaseChainParams::Network network : {CBaseChainParams::MAIN, CBaseChainParams::TESTNET,
                                              CBaseChainParams::REGTEST, CBaseChainParams::UNITTEST}) {
        // Pointer equality again. The main network is in the list as well, so a repeated call on
        // it must return the same set and not a rebuilt one.
        EXPECT_EQ(Params(network).GetZerocoinParams(true), v1);
        EXPECT_EQ(Params(network).GetZerocoinParams(false), v2);
    }
}
