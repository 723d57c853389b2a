#include "rpc/mocktime.h"

#include "chainlocks.h"
#include "chainparams.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "utiltime.h"

#include <stdexcept>

UniValue setmocktime(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "setmocktime timestamp\n"
            "\nSet the local time to given timestamp (-regtest only)\n"
            "\nArguments:\n"
            "1. timestamp  (integer, required) Unix seconds-since-epoch timestamp\n"
            "   Pass 0 to go back to using the system time.\n"
            "\nResult:\n"
            "null\n"
            "\nExamples:\n" +
            HelpExampleCli("setmocktime", "1500000000") + HelpExampleRpc("setmocktime", "1500000000"));

    if (!Params().MineBlocksOnDemand())
        throw std::runtime_error("setmocktime for regression testing (-regtest mode) only");

    LOCK(cs_main);
    RPCTypeCheck(params, {UniValue::VNUM});
    SetMockedTime(params[0].get_int64());
    return NullUniValue;
}
