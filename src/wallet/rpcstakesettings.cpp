#include "wallet/rpcstakesettings.h"

#include "amount.h"
#include "chainstate.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "wallet/multisend.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"

#include <cstdint>
#include <stdexcept>

namespace
{
/** The reserve balance is kept in whole hundredths of a coin. */
const CAmount RESERVE_BALANCE_STEP = COIN / 100;
} // namespace

UniValue autocombinerewards(const UniValue& params, bool fHelpOnly)
{
    const bool fEnable = params.size() >= 1 && params[0].get_bool();
    if (fHelpOnly || params.size() < 1 || params.size() > 2 || (fEnable && params.size() != 2))
        throw std::runtime_error(
            "autocombinerewards enable ( threshold )\n"
            "\nWallet will automatically monitor for any coins with value below the threshold amount, and "
            "combine them if they reside with the same ZELQ address.\n"
            "When autocombinerewards runs it will create a transaction, and therefore will be subject to "
            "transaction fees.\n"
            "\nArguments:\n"
            "1. enable          (boolean, required) Enable auto combine (true) or disable (false)\n"
            "2. threshold       (numeric, optional) Threshold amount in whole ZELQ (default: 0)\n"
            "\nExamples:\n" +
            HelpExampleCli("autocombinerewards", "true 500") + HelpExampleRpc("autocombinerewards", "true 500"));

    CWallet& wallet = RPCWallet();
    CWalletDB walletdb(wallet.strWalletFile);
    const CAmount nThreshold = fEnable ? static_cast<CAmount>(params[1].get_int()) : 0;
    // Combining multiplies the threshold by a coin: it must stay an amount.
    if (!CoinThresholdInRange(nThreshold))
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, threshold out of range");

    LOCK(wallet.cs_wallet);
    wallet.fCombineDust = fEnable;
    wallet.nAutoCombineThreshold = nThreshold;
    if (!walletdb.WriteAutoCombineSettings(fEnable, nThreshold))
        throw std::runtime_error("Changed settings in wallet but failed to save to database\n");
    return NullUniValue;
}

UniValue getstakesplitthreshold(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error("getstakesplitthreshold\n"
                                 "Returns the threshold for stake splitting\n"
                                 "\nResult:\n"
                                 "n      (numeric) Threshold value\n"
                                 "\nExamples:\n" +
                                 HelpExampleCli("getstakesplitthreshold", "") +
                                 HelpExampleRpc("getstakesplitthreshold", ""));

    return static_cast<int>(RPCWallet().nStakeSplitThreshold.load());
}

UniValue setstakesplitthreshold(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "setstakesplitthreshold value\n"
            "\nThis will set the output size of your stakes to never be below this number\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. value   (numeric, required) Threshold value between 0 and 999999\n"
            "\nResult:\n"
            "{\n"
            "  \"threshold\": n,    (numeric) Threshold value set\n"
            "  \"saved\": \"true|false\"    (string) \"true\" when the wallet has a file to save it in\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("setstakesplitthreshold", "5000") + HelpExampleRpc("setstakesplitthreshold", "5000"));

    EnsureWalletIsUnlocked(false);
    const int nThreshold = params[0].get_int();
    if (nThreshold < 0 || nThreshold > STAKE_SPLIT_THRESHOLD_MAX)
        throw std::runtime_error("Value out of range, max allowed is 999999");

    CWallet& wallet = RPCWallet();
    LOCK(wallet.cs_wallet);
    wallet.nStakeSplitThreshold = nThreshold;
    if (wallet.fFileBacked)
        CWalletDB(wallet.strWalletFile).WriteStakeSplitThreshold(nThreshold);

    UniValue result(UniValue::VOBJ);
    result.pushKV("threshold", nThreshold);
    result.pushKV("saved", wallet.fFileBacked ? "true" : "false");
    return result;
}

UniValue reservebalance(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 2)
        throw std::runtime_error(
            "reservebalance ( reserve amount )\n"
            "\nShow or set the reserve amount not participating in network protection\n"
            "If no parameters provided current setting is printed.\n"
            "\nArguments:\n"
            "1. reserve     (boolean, optional) is true or false to turn balance reserve on or off.\n"
            "2. amount      (numeric, optional) is a real and rounded to cent.\n"
            "\nResult:\n"
            "{\n"
            "  \"reserve\": true|false,     (boolean) Status of the reserve balance\n"
            "  \"amount\": x.xxxx       (numeric) Amount reserved\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("reservebalance", "true 5000") + HelpExampleRpc("reservebalance", "true 5000"));

    if (params.size() > 0) {
        if (params[0].get_bool()) {
            if (params.size() == 1)
                throw std::runtime_error("must provide amount to reserve balance.\n");
            const CAmount nAmount = AmountFromValue(params[1]);
            nReserveBalance = (nAmount / RESERVE_BALANCE_STEP) * RESERVE_BALANCE_STEP;
        } else {
            if (params.size() > 1)
                throw std::runtime_error("cannot specify amount to turn off reserve.\n");
            nReserveBalance = 0;
        }
    }

    const CAmount nReserve = nReserveBalance;
    UniValue result(UniValue::VOBJ);
    result.pushKV("reserve", nReserve > 0);
    result.pushKV("amount", ValueFromAmount(nReserve));
    return result;
}
