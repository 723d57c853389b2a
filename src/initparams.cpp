#include "initparams.h"

#include "chainparams.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "compat/dataexec.h"
#include "fileutil.h"
#include "localaddresses.h"
#include "logging.h"
#include "logsetup.h"
#include "processsetup.h"
#include "script/standard.h"
#include "startupreport.h"
#include "textformat.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "util.h"
#include "utilmoneystr.h"
#include "wallet/walletsettings.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Amounts above these are allowed but warned about.
const CAmount HIGH_PAY_TX_FEE_WARNING = COIN / 10;
const CAmount HIGH_MAX_TX_FEE_WARNING = 10 * COIN;
// Connections may use at most this many descriptors together with the listening sockets.
const int MAX_CONNECTION_DESCRIPTORS = 1024;

/** Soft-sets an option and logs the line only when the option was still unset. */
void SoftSet(const char* pszName, const std::string& strValue, const char* pszLogLine)
{
    if (SetArgIfUnset(pszName, strValue))
        LogFormatted(pszLogLine);
}

template <typename T>
T ClampTo(int64_t n)
{
    return static_cast<T>(std::min<int64_t>(std::max<int64_t>(n, std::numeric_limits<T>::min()), std::numeric_limits<T>::max()));
}

/** A 32-bit setting read from a 64-bit option: out-of-range values stop at the type's bounds. */
int GetArgInt(const std::string& strName, int nDefault)
{
    return ClampTo<int>(GetArgInt64(strName, nDefault));
}

void ApplyOptionInteractions()
{
    if (IsArgSet("-bind") || IsArgSet("-whitebind"))
        SoftSet("-listen", "1", "AppInit2 : parameter interaction: -bind or -whitebind set -> setting -listen=1\n");

    if (IsArgSet("-connect") && !GetArgValueList("-connect").empty()) {
        SoftSet("-dnsseed", "0", "AppInit2 : parameter interaction: -connect set -> setting -dnsseed=0\n");
        SoftSet("-listen", "0", "AppInit2 : parameter interaction: -connect set -> setting -listen=0\n");
    }

    // Present with any value, -proxy=0 included.
    if (IsArgSet("-proxy")) {
        SoftSet("-listen", "0", "AppInit2: parameter interaction: -proxy set -> setting -listen=0\n");
        SoftSet("-upnp", "0", "AppInit2: parameter interaction: -proxy set -> setting -upnp=0\n");
        SoftSet("-discover", "0", "AppInit2 : parameter interaction: -proxy set -> setting -discover=0\n");
    }

    if (!GetArgBool("-listen", true)) {
        SoftSet("-upnp", "0", "AppInit2 : parameter interaction: -listen=0 -> setting -upnp=0\n");
        SoftSet("-discover", "0", "AppInit2 : parameter interaction: -listen=0 -> setting -discover=0\n");
        SoftSet("-listenonion", "0", "AppInit2 : parameter interaction: -listen=0 -> setting -listenonion=0\n");
    }

    if (IsArgSet("-externalip"))
        SoftSet("-discover", "0", "AppInit2 : parameter interaction: -externalip set -> setting -discover=0\n");

    if (GetArgBool("-salvagewallet", false))
        SoftSet("-rescan", "1", "AppInit2 : parameter interaction: -salvagewallet=1 -> setting -rescan=1\n");

    if (GetArgBool("-zapwallettxes", false))
        SoftSet("-rescan", "1", "AppInit2 : parameter interaction: -zapwallettxes=<mode> -> setting -rescan=1\n");

    if (!GetArgBool("-enablevexlitx", DEFAULT_ENABLE_VEXLITX))
        SoftSet("-vexlitxdepth", "0", "AppInit2 : parameter interaction: -enablevexlitx=false -> setting -nVexliTXDepth=0\n");
}

bool ApplyConnectionLimit(StartupParameters& params)
{
    // Presence counts, not the number of addresses given.
    const int nBind = std::max((IsArgSet("-bind") ? 1 : 0) + (IsArgSet("-whitebind") ? 1 : 0), 1);
    params.nMaxConnections = ClampTo<int>(std::max<int64_t>(
        std::min<int64_t>(GetArgInt64("-maxconnections", DEFAULT_MAX_PEER_CONNECTIONS), MAX_CONNECTION_DESCRIPTORS - nBind), 0));
    params.nFileDescriptorLimit = EnsureFileDescriptorLimit(params.nMaxConnections);
    if (params.nFileDescriptorLimit < 0)
        return StartupError(TranslateText("Not enough file descriptors available."));
    params.nMaxConnections = std::min(params.nMaxConnections, params.nFileDescriptorLimit);
    return true;
}

// Hands the log writer its categories; an empty list (no -debug, or "0") turns them off.
void ApplyDebugSwitch()
{
    std::vector<std::string> vCategories = DebugCategoriesFromOptions();
    if (GetArgBool("-nodebug", false))
        vCategories.clear();
    SetLogCategories(vCategories);
}

bool RefuseLegacyOptions()
{
    if (GetArgBool("-debugnet", false))
        StartupWarning(TranslateText("Warning: Unsupported argument -debugnet ignored, use -debug=net."));
    if (IsArgSet("-socks"))
        return StartupError(TranslateText("Error: Unsupported argument -socks found. Setting SOCKS version isn't possible anymore, only SOCKS5 proxies are supported."));
    if (GetArgBool("-tor", false))
        return StartupError(TranslateText("Error: Unsupported argument -tor found, use -onion."));
    // Refused whatever the level: verification always runs at level 4.
    if (IsArgSet("-checklevel"))
        return StartupError(TranslateText("Error: Unsupported argument -checklevel found. Checklevel must be level 4."));
    if (GetArgBool("-benchmark", false))
        StartupWarning(TranslateText("Warning: Unsupported argument -benchmark ignored, use -debug=bench."));
    return true;
}

int ScriptCheckThreadCount()
{
    int64_t n = GetArgInt64("-par", 0);
    // Zero means every core; a negative count leaves that many free.
    if (n <= 0)
        n += boost::thread::hardware_concurrency();
    if (n <= 1)
        return 0;
    return static_cast<int>(std::min<int64_t>(n, MAX_SCRIPTCHECK_THREADS));
}

/** Reads a fee option's amount; the error text names the option and its text as given. */
bool ParseFeeOption(const char* pszName, const char* pszError, bool fPositive, CAmount& nAmount, std::string& strValue)
{
    strValue = GetArgString(pszName, "");
    if (ParseMoneyString(strValue, nAmount) && (!fPositive || nAmount > 0))
        return true;
    return StartupError(FormatToString(TranslateText(pszError), strValue));
}

bool ApplyFeeOptions(StartupParameters& params)
{
    CAmount n = 0;
    std::string strValue;

    if (IsArgSet("-minrelaytxfee")) {
        if (!ParseFeeOption("-minrelaytxfee", "Invalid amount for -minrelaytxfee=<amount>: '%s'", true, n, strValue))
            return false;
        params.minRelayTxFee = CFeeRate(n);
    }

    if (IsArgSet("-mintxfee")) {
        if (!ParseFeeOption("-mintxfee", "Invalid amount for -mintxfee=<amount>: '%s'", true, n, strValue))
            return false;
        params.minTxFee = CFeeRate(n);
    }

    if (IsArgSet("-paytxfee")) {
        if (!ParseFeeOption("-paytxfee", "Invalid amount for -paytxfee=<amount>: '%s'", false, n, strValue))
            return false;
        if (n > HIGH_PAY_TX_FEE_WARNING)
            StartupWarning(TranslateText("Warning: -paytxfee is set very high! This is the transaction fee you will pay if you send a transaction."));
        params.payTxFee = CFeeRate(n, 1000);
        if (params.minRelayTxFee > params.payTxFee)
            return StartupError(FormatToString(TranslateText("Invalid amount for -paytxfee=<amount>: '%s' (must be at least %s)"),
                                               strValue, params.minRelayTxFee.ToString()));
    }

    if (IsArgSet("-maxtxfee")) {
        if (!ParseFeeOption("-maxtxfee", "Invalid amount for -maxtxfee=<amount>: '%s'", false, n, strValue))
            return false;
        if (n > HIGH_MAX_TX_FEE_WARNING)
            StartupWarning(TranslateText("Warning: -maxtxfee is set very high! Fees this large could be paid on a single transaction."));
        params.maxTxFee = n;
        if (params.minRelayTxFee > CFeeRate(n, 1000))
            return StartupError(FormatToString(TranslateText("Invalid amount for -maxtxfee=<amount>: '%s' (must be at least the minrelay fee of %s to prevent stuck transactions)"),
                                               strValue, params.minRelayTxFee.ToString()));
    }
    return true;
}

} // namespace

bool AppInitParameterInteraction(StartupParameters& params)
{
    CompatEnableDataExecutionPrevention();

    if (!SetupSocketLibrary())
        return StartupError("Error: Initializing networking failed");

    fLogToConsole = GetArgBool("-printtoconsole", false);
    fLogWithTimestamps = GetArgBool("-logtimestamps", true);
    fLogIPs = GetArgBool("-logips", false);

    ApplyOptionInteractions();

    if (IsArgSet("-reservebalance") && !ParseMoneyString(GetArgString("-reservebalance", ""), params.nReserveBalance))
        return StartupError(TranslateText("Invalid amount for -reservebalance=<amount>"));

    if (!ApplyConnectionLimit(params))
        return false;

    ApplyDebugSwitch();

    if (!RefuseLegacyOptions())
        return false;

    // Without the transaction index a spend whose outputs are all spent cannot be found,
    // so the serial check would pass a second spend of its serial.
    if (Params().NetworkID() == CBaseChainParams::REGTEST && !GetArgBool("-txindex", DEFAULT_TXINDEX))
        return StartupError(TranslateText("Error: -txindex=0 is not supported on the regression-test network: zerocoin "
                                          "spends need the transaction index."));

    const bool fDefaultChecks = Params().DefaultConsistencyChecks();
    params.fCheckMempool = GetArgBool("-checkmempool", fDefaultChecks);
    params.fCheckBlockIndex = GetArgBool("-checkblockindex", fDefaultChecks);
    params.fCheckpointsEnabled = GetArgBool("-checkpoints", true);

    params.nScriptCheckThreads = ScriptCheckThreadCount();

    params.fServer = GetArgBool("-server", false);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    params.fDisableWallet = GetArgBool("-disablewallet", false);
    if (params.fDisableWallet)
        SoftSet("-staking", "0", "AppInit2 : parameter interaction: wallet functionality not enabled -> setting -staking=0\n");

    params.nConnectTimeout = GetArgInt("-timeout", DEFAULT_CONNECT_TIMEOUT);
    if (params.nConnectTimeout <= 0)
        params.nConnectTimeout = DEFAULT_CONNECT_TIMEOUT;

    if (!ApplyFeeOptions(params))
        return false;

    // Read even with -disablewallet.
    params.nTxConfirmTarget = GetArgInt("-txconfirmtarget", 1);
    params.bSpendZeroConfChange = GetArgBool("-spendzeroconfchange", false);
    params.fDisableSystemNotifications = GetArgBool("-disablesystemnotifications", false);
    params.fSendFreeTransactions = GetArgBool("-sendfreetransactions", false);
    params.fEnableAutoConvertAddress = GetArgBool("-enableautoconvertaddress", true);
    params.strWalletFile = GetArgString("-wallet", "wallet.dat");

    params.fIsBareMultisigStd = GetArgBool("-permitbaremultisig", true);
    // A negative size allows no data at all rather than wrapping round to no limit.
    nDatacarrierSizeLimit = ClampTo<unsigned int>(GetArgInt64("-datacarriersize", nDatacarrierSizeLimit));
    params.fAcceptAlerts = GetArgBool("-alerts", true);

    if (GetArgBool("-peerbloomfilterszc", false))
        params.nLocalServices |= NODE_BLOOM_LIGHT_ZC;
    if (GetArgBool("-peerbloomfilters", true))
        params.nLocalServices |= NODE_BLOOM;

    params.nMaxTipAge = GetArgInt64("-maxtipage", DEFAULT_MAX_TIP_AGE);
    return true;
}

void ApplyStartupParameters(const StartupParameters& params)
{
    nReserveBalance = params.nReserveBalance;
    fCheckBlockIndex = params.fCheckBlockIndex;
    fCheckpointsEnabled = params.fCheckpointsEnabled;
    nScriptCheckThreads = params.nScriptCheckThreads;
    minRelayTxFee = params.minRelayTxFee;
    fIsBareMultisigStd = params.fIsBareMultisigStd;
    fAcceptAlerts = params.fAcceptAlerts;
    nMaxTipAge = params.nMaxTipAge;
    mempool.SetCheckPool(params.fCheckMempool);
    nConnectTimeout = params.nConnectTimeout;
    nLocalServices = params.nLocalServices;
    nMaxPeerConnections = params.nMaxConnections;
    payTxFee = params.payTxFee;
    minTxFee = params.minTxFee;
    maxTxFee = params.maxTxFee;
    nTxConfirmTarget = static_cast<unsigned int>(params.nTxConfirmTarget);
    fSendFreeTransactions = params.fSendFreeTransactions;
    fEnableAutoConvertAddress = params.fEnableAutoConvertAddress;
}
