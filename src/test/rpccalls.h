#ifndef ZELQUENT_TEST_RPCCALLS_H
#define ZELQUENT_TEST_RPCCALLS_H

// Calling RPC commands through a command table in tests: parameters from JSON text, the
// error object a call throws, and its check.

#include "rpc/server.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <string>

/** The value of JSON text (normally the parameter array). */
inline UniValue Params(const std::string& strJson)
{
    UniValue v;
    EXPECT_TRUE(v.read(strJson)) << strJson;
    return v;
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

#endif // ZELQUENT_TEST_RPCCALLS_H
