// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "chainparams.h"

#include "logging.h"
#include "netbase.h"
#include "random.h"
#include "script/script.h"
#include "util.h"
#include "utilstrencodings.h"
#include "utiltime.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <stdexcept>

#include "chainparamsseeds.h"
#include "zerocoin/params.h"

namespace {

// The RSA-2048 challenge number: the accumulator modulus on every network.
const char* const ZEROCOIN_MODULUS =
    "25195908475657893494027183240048398571429282126204032027777137836043662020707595556264018525880784406"
    "91829064124951508218929855914917618450280848912007284499268739280728777673597141834727026189637501497"
    "18246911650776133798590957000973304597488084284017974291006424586918171951187461215151726546322822168"
    "69987549182422433637259085141865462043576798423387184774447920739934236584823824281198163815010674810"
    "45166037730605620161967625613384414360383390441495263443219011465754445417842402092461651572335077870"
    "77498171257724679629263863563732899121548314381678998850404453640235273819513786365643912120103971228"
    "22120720357";

// Output key of the genesis coinbase; its private key was not kept, the output is unspendable.
const char* const GENESIS_OUTPUT_KEY =
    "049b0b8b2d8767d7e75fba09815e1f3388a365d8e78bf8862ea86b2babf41bcb73ef4faa0da601b4a13a1fdb176f19c534d087"
    "e471c936a05b389536ff06c8b7e6";

// Block time, target and the nonce mined for them (contrib/gen-genesis).
const uint32_t GENESIS_TIME = 1623089845;
const uint32_t GENESIS_BITS = 0x1e0ffff0;
const uint32_t GENESIS_NONCE = 1175481;
// Its hash, shared by every network.
const char* const GENESIS_HASH = "00000bf73459c1203e90c74b5a6ef06ab073dae7302138981edf2e284632ca43";

CBlock CreateBuiltInGenesisBlock()
{
    return CreateGenesisBlock(HexToBytes(GENESIS_OUTPUT_KEY), GENESIS_TIME, GENESIS_BITS, GENESIS_NONCE);
}

// The genesis block's hash; a block other than the built-in one stops the program.
uint256 CheckedGenesisHash(const CBlock& genesis)
{
    const uint256 hash = genesis.GetHash();
    assert(hash == uint256(GENESIS_HASH));
    return hash;
}

// Last-seen one to two weeks ago, so the seeds rank below any address actually heard of.
void ConvertSeeds(std::vector<CAddress>& vSeedsOut, const CSeedSpec* data, unsigned int count)
{
    const int64_t nOneWeek = 7 * 24 * 60 * 60;
    for (unsigned int i = 0; i < count; i++) {
        struct in6_addr ip;
        std::memcpy(&ip, data[i].addr, sizeof(ip));
        CAddress addr(CService(ip, data[i].port), NODE_NETWORK);
        addr.nTime = static_cast<uint32_t>(GetTimeOrMock() - nOneWeek -
                                           static_cast<int64_t>(RandUniformUint64(nOneWeek)));
        vSeedsOut.push_back(addr);
    }
}

// Checkpoints: the main map holds the genesis block; the test maps hold a placeholder
// (the number 1) that no block hash equals.
const MapCheckpoints mapCheckpoints = {
    {0, uint256(GENESIS_HASH)},
};
const CCheckpointData dataMain = {&mapCheckpoints, 1623089845, 0, 0};

const MapCheckpoints mapCheckpointsTestnet = {{0, uint256(1)}};
const CCheckpointData dataTestnet = {&mapCheckpointsTestnet, 1623089845, 0, 0};

const MapCheckpoints mapCheckpointsRegtest = {{0, uint256(1)}};
const CCheckpointData dataRegtest = {&mapCheckpointsRegtest, 1623089845, 0, 0};

} // namespace

CBlock CreateGenesisBlock(const std::vector<unsigned char>& vchOutputKey, uint32_t nTime, uint32_t nBits,
                          uint32_t nNonce)
{
    const std::string strTimestamp = "Diligently We Forge From 7 June 2021 Evermore With ZELQ In Our Crypto ";

    CMutableTransaction txNew;
    txNew.vin.resize(1);
    txNew.vout.resize(1);
    txNew.vin[0].scriptSig.PushInt64(486604799);
    // The 4 goes in as a one-byte data push (01 04), not as OP_4.
    txNew.vin[0].scriptSig << std::vector<unsigned char>{4};
    txNew.vin[0].scriptSig << std::vector<unsigned char>(strTimestamp.begin(), strTimestamp.end());
    txNew.vout[0].nValue = 1000 * COIN;
    txNew.vout[0].scriptPubKey << vchOutputKey;
    txNew.vout[0].scriptPubKey << OP_CHECKSIG;

    CBlock genesis;
    genesis.vtx.push_back(CTransaction(txNew));
    genesis.hashPrevBlock = uint256();
    genesis.hashMerkleRoot = genesis.BuildMerkleTree();
    genesis.nVersion = 1;
    genesis.nTime = nTime;
    genesis.nBits = nBits;
    genesis.nNonce = nNonce;
    genesis.nAccumulatorCheckpoint = uint256();
    return genesis;
}

namespace
{
CBigNum ReadZerocoinModulus(const std::string& strModulus, bool fHex)
{
    CBigNum bnModulus;
    const int nRet = fHex ? bnModulus.SetHex(strModulus) : bnModulus.SetDec(strModulus);
    if (nRet != 0) throw std::logic_error("the zerocoin modulus text is not a number");
    return bnModulus;
}

// Derivations of the zerocoin parameter sets so far (ZerocoinParamSetDerivations): atomic,
// raised only by the one derivation, never reset.
std::atomic<int> nZerocoinParamSetDerivations{0};

// The two zerocoin parameter sets of the process, both derived from the modulus text (the
// same on every network): the text read as hexadecimal for version-1 coins, as decimal
// (RSA-2048 itself) for version 2. Built together on the first call, constant afterwards.
struct ZerocoinParamSets {
    const int64_t nStartMillis = GetTimeMilliseconds();
    const zerocoin::ZerocoinParams v1;
    const zerocoin::ZerocoinParams v2;

    explicit ZerocoinParamSets(const std::string& strModulus)
        : v1(ReadZerocoinModulus(strModulus, true), ZEROCOIN_SECURITY_LEVEL),
          v2(ReadZerocoinModulus(strModulus, false), ZEROCOIN_SECURITY_LEVEL)
    {
        ++nZerocoinParamSetDerivations;
        LogFormatted("Zerocoin parameter sets derived in %dms\n", GetTimeMilliseconds() - nStartMillis);
    }
};
} // namespace

const zerocoin::ZerocoinParams* CChainParams::GetZerocoinParams(bool fUseModulusV1) const
{
    // Function-local static: concurrent first calls wait for the one build and all see it;
    // a throwing build leaves it unbuilt for the next call.
    static const ZerocoinParamSets sets(strZerocoinModulus);
    return fUseModulusV1 ? &sets.v1 : &sets.v2;
}

int ZerocoinParamSetDerivations()
{
    return nZerocoinParamSetDerivations.load();
}

CMainParams::CMainParams()
{
    networkID = CBaseChainParams::MAIN;
    strNetworkID = "main";
    pchMessageStart[0] = 0x76;
    pchMessageStart[1] = 0x63;
    pchMessageStart[2] = 0x7a;
    pchMessageStart[3] = 0xf3;
    nDefaultPort = 37020;
    vAlertPubKey = HexToBytes(
        "044bc39c23d09556744cf6bd855378941a4546e3d714b72d755cc001dffc1fee214670ff683bfc1372b0e72b48c8d42e179"
        "5fa9c2381ab53b6be0131006849dee2");

    bnProofOfWorkLimit = ~uint256(0) >> 20;
    nTargetSpacing = 180;
    nLastProofOfWorkHeight = 10000;
    nMaxReorganizationDepth = 100;
    // Zero blocks required: the lock-time check is on and old versions are refused at once.
    nEnforceBlockUpgradeMajority = 0;
    nRejectBlockOutdatedMajority = 0;
    nToCheckBlockUpgradeMajority = 0;
    nSubsidyHalvingInterval = 210000;
    nCoinbaseMaturity = 20;
    nModifierUpgradeHeight = 0;
    nMaxMoneyOut = 9999999999LL * COIN;
    nDefaultMinerThreads = 0;

    fMiningRequiresPeers = true;
    fAllowMinDifficultyBlocks = false;
    fDefaultConsistencyChecks = false;
    fRequireStandard = true;
    fMineBlocksOnDemand = false;
    fSkipProofOfWorkCheck = false;
    fTestnetFieldInRpc = false;
    fHeadersFirstSyncingActive = false;

    nMasternodeCountDrift = 20;
    nStartMasternodePaymentsTime = 1623089845;
    nPoolMaxTransactions = 3;
    strMixingCollateralAddress = "ATrbBxmkADh1xGo3kTo7zxVHUxJ5HZoHjb";
    nBudgetCycleBlocks = 900;
    nBudgetFeeConfirmations = 6;
    nProposalEstablishmentTime = 60 * 60 * 24;
    strSporkKey =
        "04c0f3dacf7eefe23f320808f20c51ae2deb5f05e92b4798d905d5073ec9f5291034f78a9f7f2bc40abd00ffd8d583c4b94e"
        "9e8f3eafab9989d607ea0105183bb6";
    strSporkKeyOld =
        "045667bb792409d2e98186482a5aa05272a9ac2063ac691e3791207bf936178d2f9f9d305a58cbfa069c9d935bcde3d10650"
        "91c480856032b9313cb5877faa78d3";
    nNewSporkKeyTime = 1623089845;
    nOldSporkKeyEndTime = 1527811200;

    strZerocoinModulus = ZEROCOIN_MODULUS;
    nZerocoinStartHeight = 0;
    nZerocoinStartTime = 1623089845;
    nZerocoinHeaderVersion = 4;
    nZerocoinMaxSpendsPerTransaction = 7;
    nZerocoinMaxPublicSpendsPerTransaction = 637;
    nZerocoinMintFee = COIN / 100;
    nZerocoinMintRequiredConfirmations = 20;
    nZerocoinRequiredAccumulation = 1;
    nZerocoinRequiredStakeDepth = 200;
    nInvalidAmountFiltered = 0;
    nSupplyBeforeFakeSerial = 0;

    nZerocoinV2Height = 999999999;
    nZerocoinPublicSpendHeight = 1;
    nZerocoinRecalculationHeight = 999999999;
    nZerocoinFirstFraudulentHeight = 999999999;
    nZerocoinLastGoodCheckpointHeight = 999999999;
    nZerocoinDoubleAccumulatedHeight = 999999999;
    nInvalidOutPointEnforcementHeight = 999999999;
    nFakeSerialEndHeight = 0;

    genesis = CreateBuiltInGenesisBlock();
    hashGenesisBlock = CheckedGenesisHash(genesis);
    assert(genesis.hashMerkleRoot == uint256("e4b4590c752691ee10985e0ae91a9fcbce1ea1be5865dacfe0e271ab3510599f"));

    // No public seeders yet: names under .invalid never resolve.
    vDnsSeeds.push_back(CDnsSeed("seed1.zelquent.invalid", "seed1.zelquent.invalid"));
    vDnsSeeds.push_back(CDnsSeed("seed2.zelquent.invalid", "seed2.zelquent.invalid"));

    base58Prefixes[PUBKEY_ADDRESS] = std::vector<unsigned char>(1, 23);
    base58Prefixes[SCRIPT_ADDRESS] = std::vector<unsigned char>(1, 24);
    base58Prefixes[SECRET_KEY] = std::vector<unsigned char>(1, 151);

    ConvertSeeds(vFixedSeeds, seedSpecMain, sizeof(seedSpecMain) / sizeof(seedSpecMain[0]));
}

const CCheckpointData& CMainParams::GetCheckpointData() const
{
    return dataMain;
}

CTestNetParams::CTestNetParams()
{
    networkID = CBaseChainParams::TESTNET;
    strNetworkID = "test";
    pchMessageStart[0] = 0xff;
    pchMessageStart[1] = 0x6d;
    pchMessageStart[2] = 0x04;
    pchMessageStart[3] = 0x3e;
    nDefaultPort = 47020;
    vAlertPubKey = HexToBytes(
        "04160367f930129107cbf9521485cf37fdf3a6cd0d5bb1535ff31158cec4d5f414a6f3f598ce25eb11718d7723925dfdb6"
        "7fb3d29471e9dec09b09bfb645713408");

    nLastProofOfWorkHeight = 200;
    nCoinbaseMaturity = 15;
    nMaxMoneyOut = 43199500LL * COIN;

    fAllowMinDifficultyBlocks = true;
    fTestnetFieldInRpc = true;

    nMasternodeCountDrift = 4;
    nPoolMaxTransactions = 2;
    strMixingCollateralAddress = "TKN3SD8fRuqffpte9hQ51X53A4BVvfZVXG";
    nBudgetCycleBlocks = 144;
    nBudgetFeeConfirmations = 3;
    nProposalEstablishmentTime = 60 * 5;
    strSporkKey =
        "04a1072a6a602580a6daf247cfbcab8bc579dcc5bfb0c3fc1a4fca382897d4d42635580ca6c7afc9fdd2a98ad69c5bbca4"
        "96015bde84d92c283786a1de59e4671b";
    strSporkKeyOld =
        "04926e09f2212149c78e1c8ad741a88db1a6472780b9e09c75098bbcdb4fde56754b99245e663448d18a7e06bc2f6e588a"
        "77be8308dd46ebfb15d05fa9af4b2777";
    nOldSporkKeyEndTime = 1522454400;

    nFakeSerialEndHeight = -1;

    // Same genesis block as the main network.
    hashGenesisBlock = CheckedGenesisHash(genesis);

    vDnsSeeds.clear();
    base58Prefixes[PUBKEY_ADDRESS] = std::vector<unsigned char>(1, 65);
    base58Prefixes[SCRIPT_ADDRESS] = std::vector<unsigned char>(1, 66);
    base58Prefixes[SECRET_KEY] = std::vector<unsigned char>(1, 193);

    vFixedSeeds.clear();
    ConvertSeeds(vFixedSeeds, seedSpecTest, sizeof(seedSpecTest) / sizeof(seedSpecTest[0]));
}

const CCheckpointData& CTestNetParams::GetCheckpointData() const
{
    return dataTestnet;
}

CRegTestParams::CRegTestParams()
{
    networkID = CBaseChainParams::REGTEST;
    strNetworkID = "regtest";
    pchMessageStart[0] = 0x3f;
    pchMessageStart[1] = 0xc9;
    pchMessageStart[2] = 0x36;
    pchMessageStart[3] = 0xd2;
    nDefaultPort = 51476;

    bnProofOfWorkLimit = ~uint256(0) >> 1;
    nTargetSpacing = 60;
    nLastProofOfWorkHeight = 250;
    nSubsidyHalvingInterval = 150;
    nCoinbaseMaturity = 20;
    nDefaultMinerThreads = 1;

    fMiningRequiresPeers = false;
    fDefaultConsistencyChecks = true;
    fRequireStandard = false;
    fMineBlocksOnDemand = true;
    fSkipProofOfWorkCheck = true;
    fTestnetFieldInRpc = false;

    nZerocoinStartHeight = 300;
    nZerocoinV2Height = 300;
    nZerocoinPublicSpendHeight = 350;

    hashGenesisBlock = CheckedGenesisHash(genesis);

    vFixedSeeds.clear();
    vDnsSeeds.clear();
}

const CCheckpointData& CRegTestParams::GetCheckpointData() const
{
    return dataRegtest;
}

CUnitTestParams::CUnitTestParams()
{
    networkID = CBaseChainParams::UNITTEST;
    strNetworkID = "unittest";
    nDefaultPort = 51478;

    fMiningRequiresPeers = false;
    fDefaultConsistencyChecks = true;
    fMineBlocksOnDemand = true;

    vFixedSeeds.clear();
    vDnsSeeds.clear();
}

const CCheckpointData& CUnitTestParams::GetCheckpointData() const
{
    // The unit tests run against the main network's checkpoints.
    return dataMain;
}

void CUnitTestParams::SetSubsidyHalvingInterval(int nSubsidyHalvingIntervalIn)
{
    nSubsidyHalvingInterval = nSubsidyHalvingIntervalIn;
}
void CUnitTestParams::SetEnforceBlockUpgradeMajority(int nEnforceBlockUpgradeMajorityIn)
{
    nEnforceBlockUpgradeMajority = nEnforceBlockUpgradeMajorityIn;
}
void CUnitTestParams::SetRejectBlockOutdatedMajority(int nRejectBlockOutdatedMajorityIn)
{
    nRejectBlockOutdatedMajority = nRejectBlockOutdatedMajorityIn;
}
void CUnitTestParams::SetToCheckBlockUpgradeMajority(int nToCheckBlockUpgradeMajorityIn)
{
    nToCheckBlockUpgradeMajority = nToCheckBlockUpgradeMajorityIn;
}
void CUnitTestParams::SetDefaultConsistencyChecks(bool fDefaultConsistencyChecksIn)
{
    fDefaultConsistencyChecks = fDefaultConsistencyChecksIn;
}
void CUnitTestParams::SetAllowMinDifficultyBlocks(bool fAllowMinDifficultyBlocksIn)
{
    fAllowMinDifficultyBlocks = fAllowMinDifficultyBlocksIn;
}
void CUnitTestParams::SetSkipProofOfWorkCheck(bool fSkipProofOfWorkCheckIn)
{
    fSkipProofOfWorkCheck = fSkipProofOfWorkCheckIn;
}
void CUnitTestParams::SetZerocoinStartHeight(int nZerocoinStartHeightIn)
{
    nZerocoinStartHeight = nZerocoinStartHeightIn;
}
void CUnitTestParams::SetZerocoinV2Height(int nZerocoinV2HeightIn)
{
    nZerocoinV2Height = nZerocoinV2HeightIn;
}
void CUnitTestParams::SetZerocoinPublicSpendHeight(int nZerocoinPublicSpendHeightIn)
{
    nZerocoinPublicSpendHeight = nZerocoinPublicSpendHeightIn;
}
void CUnitTestParams::SetZerocoinRecalculationHeight(int nZerocoinRecalculationHeightIn)
{
    nZerocoinRecalculationHeight = nZerocoinRecalculationHeightIn;
}
void CUnitTestParams::SetInvalidAmountFiltered(CAmount nInvalidAmountFilteredIn)
{
    nInvalidAmountFiltered = nInvalidAmountFilteredIn;
}

namespace {
// Each network's parameters are built on first use, never before main: building them reads
// the clock and draws random numbers (the fixed seeds' last-seen times). Constant once
// built, except the unit-test network's, which only the unit tests change (between cases).
template <typename NetworkParams>
NetworkParams& BuiltOnFirstUse()
{
    static NetworkParams params;
    return params;
}

// The selected network. Written by start-up (SelectParams) before other threads run, and
// by the unit tests between cases; atomic, so a reader on any thread sees one whole value.
std::atomic<const CChainParams*> pCurrentParams{nullptr};
} // namespace

const CChainParams& Params()
{
    const CChainParams* p = pCurrentParams.load(std::memory_order_acquire);
    assert(p && "pCurrentParams");
    return *p;
}

const CChainParams& Params(CBaseChainParams::Network network)
{
    switch (network) {
    case CBaseChainParams::MAIN:
        return BuiltOnFirstUse<CMainParams>();
    case CBaseChainParams::TESTNET:
        return BuiltOnFirstUse<CTestNetParams>();
    case CBaseChainParams::REGTEST:
        return BuiltOnFirstUse<CRegTestParams>();
    case CBaseChainParams::UNITTEST:
        return BuiltOnFirstUse<CUnitTestParams>();
    default:
        assert(false && "Unimplemented network");
        return BuiltOnFirstUse<CMainParams>();
    }
}

CModifiableParams* ModifiableParams()
{
    assert(pCurrentParams.load() == &BuiltOnFirstUse<CUnitTestParams>() && "pCurrentParams == &unitTestParams");
    return &BuiltOnFirstUse<CUnitTestParams>();
}

void ResetUnitTestParams()
{
    BuiltOnFirstUse<CUnitTestParams>() = CUnitTestParams();
}

void SelectParams(CBaseChainParams::Network network)
{
    SelectBaseParams(network);
    pCurrentParams.store(&Params(network), std::memory_order_release);
}

bool SelectParamsFromCommandLine()
{
    const CBaseChainParams::Network network = NetworkIdFromCommandLine();
    if (network == CBaseChainParams::MAX_NETWORK_TYPES)
        return false;

    SelectParams(network);
    return true;
}
