/*
 * Builds three RPC command rows whose handlers ignore their parameters and return a fixed string,
 * or throw their help text as a runtime_error when fHelpOnly is set.
 */
#include "test/upperlayer/upperrows.h"

#include <stdexcept>

namespace {

UniValue GetInfo(const UniValue&, bool fHelpOnly)
{
    if (fHelpOnly)
        throw std::runtime_error("getinfo\n\nA control row of a layer above the RPC layer.");
    return "getinfo";
}

UniValue Mnsync(const UniValue&, bool fHelpOnly)
{
    if (fHelpOnly)
        throw std::runtime_error("mnsync\n\nA row of a layer above the RPC layer.");
    return "mnsync";
}

UniValue GetBalance(const UniValue&, bool fHelpOnly)
{
    if (fHelpOnly)
        throw std::runtime_error("getbalance\n\nA wallet row of a layer above the RPC layer.");
    return "getbalance";
}

} // namespace

std::vector<CRPCCommand> UpperLayerCommandRows()
{
    // The handlers have internal linkage, so other code reaches them only through these pointers.
    return {
        {"control", "getinfo", &GetInfo, true, false, false},
        {"zelquent", "mnsync", &Mnsync, true, true, false},
        {"wallet", "getbalance", &GetBalance, false, false, true},
    };
}
