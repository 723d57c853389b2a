#ifndef ZELQUENT_CHAINPARAMSBASE_H
#define ZELQUENT_CHAINPARAMSBASE_H

#include <string>

/**
 * The few per-network values needed by code that does not use the full chain
 * parameters: the default RPC port and the data-directory sub-folder.
 */
class CBaseChainParams
{
public:
    enum Network {
        MAIN,
        TESTNET,
        REGTEST,
        UNITTEST,

        MAX_NETWORK_TYPES
    };

    CBaseChainParams(int nRPCPortIn, const std::string& strDataDirIn)
        : nRPCPort(nRPCPortIn), strDataDir(strDataDirIn) {}

    int RPCPort() const { return nRPCPort; }
    /** Sub-folder of the data directory; empty for the main network. */
    const std::string& DataDir() const { return strDataDir; }

private:
    int nRPCPort;
    std::string strDataDir;
};

/** The selected network's base parameters. Asserts that a network was selected. */
const CBaseChainParams& BaseParams();
/** The base parameters of one of MAIN, TESTNET, REGTEST or UNITTEST (asserts on others). */
const CBaseChainParams& BaseParams(CBaseChainParams::Network network);

/** Points the base parameters at one of MAIN, TESTNET, REGTEST or UNITTEST (asserts on others). */
void SelectBaseParams(CBaseChainParams::Network network);

/** Network chosen by -regtest/-testnet: MAX_NETWORK_TYPES when both are set. */
CBaseChainParams::Network NetworkIdFromCommandLine();

/** True once a network's base parameters have been selected. */
bool AreBaseParamsConfigured();

#endif // ZELQUENT_CHAINPARAMSBASE_H
