#ifndef ZELQUENT_TEST_RPCCALLS_H
#define ZELQUENT_TEST_RPCCALLS_H

// Calling RPC commands through a command table in tests: parameters from JSON text or
// values, the RPC layer's own rows as a table and calls through it (as a request runs
// them), installing a table for a test, the error object a call throws and its check, and
// what a call throws as one comparable text.

#include "rpc/commandrows.h"
#include "rpc/server.h"
#include "test/util/seams.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

/** The value of JSON text (normally the parameter array). */
inline UniValue Params(const std::string& strJson)
{
    UniValue v;
    EXPECT_TRUE(v.read(strJson)) << strJson;
    return v;
}

/** The array of the values. */
inline UniValue ArrayOf(const std::vector<UniValue>& vValues)
{
    UniValue array(UniValue::VARR);
    for (const UniValue& value : vValues)
        array.push_back(value);
    return array;
}

/** The error object the call throws, or null when it returns. */
inline UniValue CallError(const CRPCTable& table, const std::string& strMethod, const UniValue& params)
{
    try {
        table.RunCommand(strMethod, params);
    } catch (const UniValue& objError) {
        return objError;
    }
    return NullUniValue;
}

inline void ExpectError(const UniValue& objError, int nCode, const std::string& strMessage)
{
    ASSERT_TRUE(objError.isObject()) << "no error";
    EXPECT_EQ(find_value(objError, "code").get_int(), nCode);
    EXPECT_EQ(find_value(objError, "message").get_str(), strMessage);
}

/** The RPC layer's rows as one table, in the layer's own order. Built on first use. */
inline const CRPCTable& RPCLayerTable()
{
    static const CRPCTable table(RPCLayerCommandRows());
    return table;
}

/** Installs a table (which help and the HTTP handler read) until the end of the scope,
 *  then puts back the one installed before. */
class ScopedRPCTable : public ScopedSeam<const CRPCTable>
{
public:
    explicit ScopedRPCTable(const CRPCTable& table) : ScopedSeam(SetRPCTable, table) {}
};

/** The command's result, run through RPCLayerTable; failures throw as the dispatcher does. */
inline UniValue CallRPC(const std::string& strMethod, const std::vector<UniValue>& vParams = {})
{
    return RPCLayerTable().RunCommand(strMethod, ArrayOf(vParams));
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
        return std::to_string(find_value(objError, "code").get_int()) + " " + find_value(objError, "message").get_str();
    } catch (const std::exception& e) {
        return std::string("runtime error: ") + e.what();
    }
    return "no error";
}

/** ErrorOf a call through RPCLayerTable. */
inline std::string CallErrorOf(const std::string& strMethod, const std::vector<UniValue>& vParams = {})
{
    return ErrorOf([&]() { CallRPC(strMethod, vParams); });
}

#endif // ZELQUENT_TEST_RPCCALLS_H
