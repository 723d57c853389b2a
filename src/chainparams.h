// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_CHAINPARAMS_H
#define ZELQUENT_CHAINPARAMS_H

#include "amount.h"
#include "chainparamsbase.h"
#include "primitives/block.h"
#include "protocol.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zerocoin
{
class ZerocoinParams;
}

/** The security level of both zerocoin parameter sets. */
static const uint32_t ZEROCOIN_SECURITY_LEVEL = 80;

/** A DNS seed: the display name (source of its results) and the host name queried. */
struct CDnsSeed {
    std::string name;
    std::string host;
    CDnsSeed(const std::string& strName, const std::string& strHost) : name(strName), host(strHost) {}
};

/** A fixed seed: 16-byte IPv6 address (IPv4 mapped, onion in the onion range) and port. */
struct CSeedSpec {
    uint8_t addr[16];
    uint16_t port;
};

typedef std::map<int, uint256> MapCheckpoints;

struct CCheckpointData {
    const MapCheckpoints* mapCheckpoints;
    int64_t nTimeLastCheckpoint;
    int64_t nTransactionsLastCheckpoint;
    double fTransactionsPerDay;
};

typedef unsigned char MessageStartChars[4];

/**
 * Everything that tells the four networks apart. One object per network, built on its
 * first use (never before main: building one reads the clock and draws random numbers);
 * start-up selects one (SelectParams) before other threads run, and every subsystem
 * reads it through Params(). Constant once built; only the unit tests change the
 * unit-test network's values, through ModifiableParams(), between cases.
 * The objects are never destroyed through a base pointer, hence no virtual destructor.
 */
class CChainParams
{
public:
    enum Base58Type {
        PUBKEY_ADDRESS,
        SCRIPT_ADDRESS,
        SECRET_KEY,

        MAX_BASE58_TYPES
    };

    virtual const CCheckpointData& GetCheckpointData() const = 0;

    /**
     * The zerocoin parameter set for version-1 coins (fUseModulusV1, the modulus text
     * read as hexadecimal) or version-2 coins (read as decimal). Callers pass true
     * exactly when the height in question is below ZerocoinV2Height().
     *
     * Both sets are derived together on the first call (most of a second, logged as
     * "Zerocoin parameter sets derived in %dms"), so a node that never meets zerocoin
     * never pays for them, and live until the process ends; the modulus text is the same
     * on every network, so every network shares them.
     */
    const zerocoin::ZerocoinParams* GetZerocoinParams(bool fUseModulusV1) const;

    // Identity and network
    CBaseChainParams::Network NetworkID() const { return networkID; }
    const std::string& NetworkIDString() const { return strNetworkID; }
    const MessageStartChars& MessageStart() const { return pchMessageStart; }
    int DefaultPort() const { return nDefaultPort; }
    const std::vector<unsigned char>& AlertKey() const { return vAlertPubKey; }
    const std::vector<CDnsSeed>& DNSSeeds() const { return vDnsSeeds; }
    const std::vector<CAddress>& FixedSeeds() const { return vFixedSeeds; }
    const std::vector<unsigned char>& Base58Prefix(Base58Type type) const { return base58Prefixes[type]; }
    const CBlock& GenesisBlock() const { return genesis; }
    const uint256& HashGenesisBlock() const { return hashGenesisBlock; }

    // Blocks, work and money
    const uint256& ProofOfWorkLimit() const { return bnProofOfWorkLimit; }
    int64_t TargetSpacing() const { return nTargetSpacing; }
    int LastProofOfWorkHeight() const { return nLastProofOfWorkHeight; }
    int MaxReorganizationDepth() const { return nMaxReorganizationDepth; }
    int EnforceBlockUpgradeMajority() const { return nEnforceBlockUpgradeMajority; }
    int RejectBlockOutdatedMajority() const { return nRejectBlockOutdatedMajority; }
    int ToCheckBlockUpgradeMajority() const { return nToCheckBlockUpgradeMajority; }
    int SubsidyHalvingInterval() const { return nSubsidyHalvingInterval; }
    int CoinbaseMaturity() const { return nCoinbaseMaturity; }
    int ModifierUpgradeHeight() const { return nModifierUpgradeHeight; }
    CAmount MaxMoneyOut() const { return nMaxMoneyOut; }
    int DefaultMinerThreads() const { return nDefaultMinerThreads; }

    // Flags
    bool MiningRequiresPeers() const { return fMiningRequiresPeers; }
    bool AllowMinDifficultyBlocks() const { return fAllowMinDifficultyBlocks; }
    bool DefaultConsistencyChecks() const { return fDefaultConsistencyChecks; }
    bool RequireStandard() const { return fRequireStandard; }
    bool MineBlocksOnDemand() const { return fMineBlocksOnDemand; }
    bool SkipProofOfWorkCheck() const { return fSkipProofOfWorkCheck; }
    bool TestnetFieldInRpc() const { return fTestnetFieldInRpc; }
    bool HeadersFirstSyncingActive() const { return fHeadersFirstSyncingActive; }

    // Masternodes, mixing, budgets and sporks
    int MasternodeCountDrift() const { return nMasternodeCountDrift; }
    int64_t StartMasternodePaymentsTime() const { return nStartMasternodePaymentsTime; }
    int PoolMaxTransactions() const { return nPoolMaxTransactions; }
    const std::string& MixingCollateralAddress() const { return strMixingCollateralAddress; }
    int BudgetCycleBlocks() const { return nBudgetCycleBlocks; }
    int64_t BudgetFeeConfirmations() const { return nBudgetFeeConfirmations; }
    int64_t ProposalEstablishmentTime() const { return nProposalEstablishmentTime; }
    const std::string& SporkKey() const { return strSporkKey; }
    const std::string& SporkKeyOld() const { return strSporkKeyOld; }
    int64_t NewSporkKeyTime() const { return nNewSporkKeyTime; }
    int64_t OldSporkKeyEndTime() const { return nOldSporkKeyEndTime; }

    // Zerocoin
    const std::string& ZerocoinModulus() const { return strZerocoinModulus; }
    int ZerocoinStartHeight() const { return nZerocoinStartHeight; }
    int ZerocoinStartTime() const { return nZerocoinStartTime; }
    int ZerocoinHeaderVersion() const { return nZerocoinHeaderVersion; }
    int ZerocoinMaxSpendsPerTransaction() const { return nZerocoinMaxSpendsPerTransaction; }
    int ZerocoinMaxPublicSpendsPerTransaction() const { return nZerocoinMaxPublicSpendsPerTransaction; }
    CAmount ZerocoinMintFee() const { return nZerocoinMintFee; }
    int ZerocoinMintRequiredConfirmations() const { return nZerocoinMintRequiredConfirmations; }
    int ZerocoinRequiredAccumulation() const { return nZerocoinRequiredAccumulation; }
    int ZerocoinRequiredStakeDepth() const { return nZerocoinRequiredStakeDepth; }
    CAmount InvalidAmountFiltered() const { return nInvalidAmountFiltered; }
    CAmount SupplyBeforeFakeSerial() const { return nSupplyBeforeFakeSerial; }

    // Rule heights (999999999 is never reached)
    int ZerocoinV2Height() const { return nZerocoinV2Height; }
    int ZerocoinPublicSpendHeight() const { return nZerocoinPublicSpendHeight; }
    int ZerocoinRecalculationHeight() const { return nZerocoinRecalculationHeight; }
    int ZerocoinFirstFraudulentHeight() const { return nZerocoinFirstFraudulentHeight; }
    int ZerocoinLastGoodCheckpointHeight() const { return nZerocoinLastGoodCheckpointHeight; }
    int ZerocoinDoubleAccumulatedHeight() const { return nZerocoinDoubleAccumulatedHeight; }
    int InvalidOutPointEnforcementHeight() const { return nInvalidOutPointEnforcementHeight; }
    int FakeSerialEndHeight() const { return nFakeSerialEndHeight; }

protected:
    CChainParams() {}
    ~CChainParams() {}

    CBaseChainParams::Network networkID;
    std::string strNetworkID;
    MessageStartChars pchMessageStart;
    int nDefaultPort;
    std::vector<unsigned char> vAlertPubKey;
    std::vector<CDnsSeed> vDnsSeeds;
    std::vector<CAddress> vFixedSeeds;
    std::vector<unsigned char> base58Prefixes[MAX_BASE58_TYPES];
    CBlock genesis;
    uint256 hashGenesisBlock;

    uint256 bnProofOfWorkLimit;
    int64_t nTargetSpacing;
    int nLastProofOfWorkHeight;
    int nMaxReorganizationDepth;
    int nEnforceBlockUpgradeMajority;
    int nRejectBlockOutdatedMajority;
    int nToCheckBlockUpgradeMajority;
    int nSubsidyHalvingInterval;
    int nCoinbaseMaturity;
    int nModifierUpgradeHeight;
    CAmount nMaxMoneyOut;
    int nDefaultMinerThreads;

    bool fMiningRequiresPeers;
    bool fAllowMinDifficultyBlocks;
    bool fDefaultConsistencyChecks;
    bool fRequireStandard;
    bool fMineBlocksOnDemand;
    bool fSkipProofOfWorkCheck;
    bool fTestnetFieldInRpc;
    bool fHeadersFirstSyncingActive;

    int nMasternodeCountDrift;
    int64_t nStartMasternodePaymentsTime;
    int nPoolMaxTransactions;
    std::string strMixingCollateralAddress;
    int nBudgetCycleBlocks;
    int64_t nBudgetFeeConfirmations;
    int64_t nProposalEstablishmentTime;
    std::string strSporkKey;
    std::string strSporkKeyOld;
    int64_t nNewSporkKeyTime;
    int64_t nOldSporkKeyEndTime;

    std::string strZerocoinModulus;
    int nZerocoinStartHeight;
    int nZerocoinStartTime;
    int nZerocoinHeaderVersion;
    int nZerocoinMaxSpendsPerTransaction;
    int nZerocoinMaxPublicSpendsPerTransaction;
    CAmount nZerocoinMintFee;
    int nZerocoinMintRequiredConfirmations;
    int nZerocoinRequiredAccumulation;
    int nZerocoinRequiredStakeDepth;
    CAmount nInvalidAmountFiltered;
    CAmount nSupplyBeforeFakeSerial;

    int nZerocoinV2Height;
    int nZerocoinPublicSpendHeight;
    int nZerocoinRecalculationHeight;
    int nZerocoinFirstFraudulentHeight;
    int nZerocoinLastGoodCheckpointHeight;
    int nZerocoinDoubleAccumulatedHeight;
    int nInvalidOutPointEnforcementHeight;
    int nFakeSerialEndHeight;
};

/** The setters the unit tests use to change the unit-test network's parameters. */
class CModifiableParams
{
public:
    virtual void SetSubsidyHalvingInterval(int nSubsidyHalvingIntervalIn) = 0;
    virtual void SetEnforceBlockUpgradeMajority(int nEnforceBlockUpgradeMajorityIn) = 0;
    virtual void SetRejectBlockOutdatedMajority(int nRejectBlockOutdatedMajorityIn) = 0;
    virtual void SetToCheckBlockUpgradeMajority(int nToCheckBlockUpgradeMajorityIn) = 0;
    virtual void SetDefaultConsistencyChecks(bool fDefaultConsistencyChecksIn) = 0;
    virtual void SetAllowMinDifficultyBlocks(bool fAllowMinDifficultyBlocksIn) = 0;
    virtual void SetSkipProofOfWorkCheck(bool fSkipProofOfWorkCheckIn) = 0;
    virtual void SetZerocoinStartHeight(int nZerocoinStartHeightIn) = 0;
    virtual void SetZerocoinRecalculationHeight(int nZerocoinRecalculationHeightIn) = 0;
    virtual void SetZerocoinV2Height(int nZerocoinV2HeightIn) = 0;
    virtual void SetZerocoinPublicSpendHeight(int nZerocoinPublicSpendHeightIn) = 0;
    virtual void SetInvalidAmountFiltered(CAmount nInvalidAmountFilteredIn) = 0;

protected:
    ~CModifiableParams() {}
};

/** Main network. Builds the genesis block that all four networks share. */
class CMainParams : public CChainParams
{
public:
    CMainParams();
    const CCheckpointData& GetCheckpointData() const override;
};

/** Public test network: the main parameters with its own overrides. */
class CTestNetParams : public CMainParams
{
public:
    CTestNetParams();
    const CCheckpointData& GetCheckpointData() const override;
};

/** Regression test: the test parameters with blocks on demand and easy work. */
class CRegTestParams : public CTestNetParams
{
public:
    CRegTestParams();
    const CCheckpointData& GetCheckpointData() const override;
};

/** Unit tests: the main parameters, no seeds, and setters for the tests. */
class CUnitTestParams : public CMainParams, public CModifiableParams
{
public:
    CUnitTestParams();
    const CCheckpointData& GetCheckpointData() const override;

    void SetSubsidyHalvingInterval(int nSubsidyHalvingIntervalIn) override;
    void SetEnforceBlockUpgradeMajority(int nEnforceBlockUpgradeMajorityIn) override;
    void SetRejectBlockOutdatedMajority(int nRejectBlockOutdatedMajorityIn) override;
    void SetToCheckBlockUpgradeMajority(int nToCheckBlockUpgradeMajorityIn) override;
    void SetDefaultConsistencyChecks(bool fDefaultConsistencyChecksIn) override;
    void SetAllowMinDifficultyBlocks(bool fAllowMinDifficultyBlocksIn) override;
    void SetSkipProofOfWorkCheck(bool fSkipProofOfWorkCheckIn) override;
    void SetZerocoinStartHeight(int nZerocoinStartHeightIn) override;
    void SetZerocoinRecalculationHeight(int nZerocoinRecalculationHeightIn) override;
    void SetZerocoinV2Height(int nZerocoinV2HeightIn) override;
    void SetZerocoinPublicSpendHeight(int nZerocoinPublicSpendHeightIn) override;
    void SetInvalidAmountFiltered(CAmount nInvalidAmountFilteredIn) override;
};

/** How many times this process has derived the zerocoin parameter sets: 0 before the first
 *  GetZerocoinParams call, 1 after it, whatever the number of calls or threads. */
int ZerocoinParamSetDerivations();

/** The selected network's parameters; asserts that one was selected. */
const CChainParams& Params();

/** The parameters of a given network (MAIN, TESTNET, REGTEST or UNITTEST). */
const CChainParams& Params(CBaseChainParams::Network network);

/** The unit-test parameters' setters; only while the unit-test network is selected. */
CModifiableParams* ModifiableParams();
/** The unit-test network's parameters back as built, undoing every setter (the tests
 *  between cases); whichever network is selected stays selected. */
void ResetUnitTestParams();

/** Selects the base and the full parameters of a network. */
void SelectParams(CBaseChainParams::Network network);

/** Selects the network named by -regtest/-testnet; false (nothing selected) when both are set. */
bool SelectParamsFromCommandLine();

/**
 * The genesis block for an output key, block time, target and nonce. Every network uses the
 * built-in values; the nonce miner in contrib/gen-genesis calls it with its own.
 */
CBlock CreateGenesisBlock(const std::vector<unsigned char>& vchOutputKey, uint32_t nTime, uint32_t nBits,
                          uint32_t nNonce);

#endif // ZELQUENT_CHAINPARAMS_H
