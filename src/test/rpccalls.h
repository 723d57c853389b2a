#ifndef ZELQUENT_TEST_RPCCALLS_H
#define ZELQUENT_TEST_RPCCALLS_H

// Calling RPC commands in tests: parameter arrays, calls through the daemon's command
// table (as a request runs them), and what a call throws, as one comparable text.

#include "rpc/server.h"

#include <univalue.h>

#include <exception>
#include <string>
#include <vector>

inline UniValue ArrayOf(const std::vector<UniValue>& vValues)
{
    UniValue array(UniValue::VARR);
    for (const UniValue& value : vValues)
        array.push_back(value);
    return array;
}

/** The command's result, run through g_rpcTable; failures throw as the dispatcher does. */
inline UniValue CallRPC(const std::string& strMethod, const std::vector<UniValue>& vParams = {})
{
    return g_rpcTable.RunCommand(strMethod, ArrayOf(vParams));
}

/**
 * What fn throws: "code message" for an error object, "runtime error: text" for a runtime
 * error (a handler called directly), "no error" when it returns.
 */
template <typename Fn>
std::string ErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const UniValue& objError) {
        return std::to_string(objError["code"].get_int()) + " " + objError["message"].get_str();
    } catch (const std::exception& e) {
        return std::string("runtime error: ") + e.what();
    }
    return "no error";
}

/** ErrorOf a call through the table. */
inline std::string CallErrorOf(const std::string& strMethod, const std::vector<UniValue>& vParams = {})
{
    return ErrorOf([&]() { CallRPC(strMethod, vParams); });
}

#endif // ZELQUENT_TEST_RPCCALLS_H
