#include "chainparamsbase.h"

#include "util.h"

#include <atomic>
#include <cassert>

namespace {

const int MAIN_RPC_PORT = 37019;
const int TESTNET_RPC_PORT = 47019;

// Constants: built before main from literals alone. Regression test inherits the test
// network's port, unit test the main network's.
const CBaseChainParams mainBaseParams(MAIN_RPC_PORT, "");
const CBaseChainParams testNetBaseParams(TESTNET_RPC_PORT, "testnet4");
const CBaseChainParams regTestBaseParams(TESTNET_RPC_PORT, "regtest");
const CBaseChainParams unitTestBaseParams(MAIN_RPC_PORT, "unittest");

// The selected network. Written by start-up (SelectBaseParams) before other threads run,
// and by the unit tests between cases; atomic, so any thread reads one whole value.
std::atomic<const CBaseChainParams*> pCurrentBaseParams{nullptr};

} // namespace

const CBaseChainParams& BaseParams()
{
    const CBaseChainParams* p = pCurrentBaseParams.load();
    assert(p != nullptr && "pCurrentBaseParams");
    return *p;
}

const CBaseChainParams& BaseParams(CBaseChainParams::Network network)
{
    switch (network) {
    case CBaseChainParams::MAIN:
        return mainBaseParams;
    case CBaseChainParams::TESTNET:
        return testNetBaseParams;
    case CBaseChainParams::REGTEST:
        return regTestBaseParams;
    case CBaseChainParams::UNITTEST:
        return unitTestBaseParams;
    default:
        assert(false && "Unimplemented network");
        return mainBaseParams;
    }
}

void SelectBaseParams(CBaseChainParams::Network network)
{
    pCurrentBaseParams = &BaseParams(network);
}

CBaseChainParams::Network NetworkIdFromCommandLine()
{
    const bool fRegTest = GetArgBool("-regtest", false);
    const bool fTestNet = GetArgBool("-testnet", false);

    if (fTestNet && fRegTest)
        return CBaseChainParams::MAX_NETWORK_TYPES;
    if (fRegTest)
        return CBaseChainParams::REGTEST;
    if (fTestNet)
        return CBaseChainParams::TESTNET;
    return CBaseChainParams::MAIN;
}

bool AreBaseParamsConfigured()
{
    return pCurrentBaseParams.load() != nullptr;
}
