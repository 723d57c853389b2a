#include "chainparamsbase.h"

#include "util.h"

#include <atomic>

#include <cassert>

namespace {

// Regression test inherits the test network's port, unit test the main network's.
const CBaseChainParams mainBaseParams(37019, "");
const CBaseChainParams testNetBaseParams(47019, "testnet4");
const CBaseChainParams regTestBaseParams(testNetBaseParams.RPCPort(), "regtest");
const CBaseChainParams unitTestBaseParams(mainBaseParams.RPCPort(), "unittest");

// Atomic because the log writer asks for it from any thread.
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
