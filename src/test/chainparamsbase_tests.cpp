/*
 * Checks how the command line picks a network and which RPC port and data directory each network
 * has. The selected network and the parsed arguments are process-wide state: the death tests cover
 * having no valid selection, and the last test selects each network in turn and leaves UNITTEST in
 * force.
 */
#include "chainparamsbase.h"
#include "util.h"

#include "test/util/options.h"

#include <gtest/gtest.h>

namespace {


} // namespace

// Must stay the first test: it needs a process in which no network was selected yet.
TEST(BaseParamsDeathTest, NothingSelectedAtStart)
{
    // Once a network is selected, BaseParams() returns instead of dying, so the check below means
    // something only in a fresh process.
    if (AreBaseParamsConfigured())
        GTEST_SKIP() << "a network was selected by an earlier test in this process";
    EXPECT_DEATH(BaseParams(), "pCurrentBaseParams");
}

TEST(BaseParamsDeathTest, UnknownNetworkStops)
{
    EXPECT_DEATH(SelectBaseParams(CBaseChainParams::MAX_NETWORK_TYPES), "Unimplemented network");
}

TEST(BaseParams, NetworkFromCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        CBaseChainParams::Network expected;
    };
    // A switch counts by its value, so -testnet=0 and -notestnet both give MAIN. Two networks
    // switched on together give MAX_NETWORK_TYPES, the mark of an invalid choice.
    const Case cases[] = {
        {{}, CBaseChainParams::MAIN},
        {{"-testnet"}, CBaseChainParams::TESTNET},
        {{"-regtest"}, CBaseChainParams::REGTEST},
        {{"-testnet=0"}, CBaseChainParams::MAIN},
        {{"-regtest=0"}, CBaseChainParams::MAIN},
        {{"-notestnet"}, CBaseChainParams::MAIN},
        {{"-regtest=0", "-testnet=1"}, CBaseChainParams::TESTNET},
        {{"-regtest", "-testnet"}, CBaseChainParams::MAX_NETWORK_TYPES},
    };
    for (const Case& c : cases) {
        ParseArgs(c.args);
        EXPECT_EQ(NetworkIdFromCommandLine(), c.expected) << testing::PrintToString(c.args);
    }
    // Clears the arguments, or the last case with both switches on would reach later tests.
    ParseArgs({});
}

TEST(BaseParams, ValuesPerNetwork)
{
    const struct {
        CBaseChainParams::Network network;
        int nRPCPort;
        const char* dataDir;
    } cases[] = {
        {CBaseChainParams::MAIN, 37019, ""},
        {CBaseChainParams::TESTNET, 47019, "testnet4"},
        {CBaseChainParams::REGTEST, 47019, "regtest"},
        {CBaseChainParams::UNITTEST, 37019, "unittest"},
    };
    for (const auto& c : cases) {
        SelectBaseParams(c.network);
        ASSERT_TRUE(AreBaseParamsConfigured());
        EXPECT_EQ(BaseParams().RPCPort(), c.nRPCPort) << c.network;
        EXPECT_EQ(BaseParams().DataDir(), c.dataDir) << c.network;
    }
}
