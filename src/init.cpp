#include "init.h"

#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "compat/hangup.h"
#include "compat/stopsignal.h"
#include "exceptionreport.h"
#include "fileutil.h"
#include "httprpc.h"
#include "httpserver.h"
#include "initoptions.h"
#include "initparams.h"
#include "key.h"
#include "logging.h"
#include "logsetup.h"
#include "processsetup.h"
#include "pubkey.h"
#include "rpc/blockchange.h"
#include "rpc/protocol.h"
#include "rpc/server.h"
#include "rpc/warmup.h"
#include "shutdown.h"
#include "startupreport.h"
#include "sync.h"
#include "threadname.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/walletinterface.h"
#include "warnings.h"

#include <openssl/crypto.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/interprocess/sync/file_lock.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

/*
 * Process-wide objects of start-up. Owner: the main thread, which builds them during
 * start-up and releases them at shutdown; no other thread touches them.
 */

/** Keeps the shared signature-verification context alive until shutdown. */
std::unique_ptr<CVerifyContextHandle> pVerifyContextHandle;
/** Whether elliptic-curve support was started (and so must be stopped). */
bool fEllipticCurveStarted = false;
/** The exclusive lock on the data directory's ".lock", held until the process ends. */
std::unique_ptr<boost::interprocess::file_lock> pDataDirectoryLock;
/** -rpcpassword was given on the command line (seen before the configuration file is read). */
bool fRPCPasswordOnCommandLine = false;

/** Taken by PrepareShutdown alone, only by a try-lock: a second shutdown returns at once. */
CCriticalSection& ShutdownLock()
{
    static CCriticalSection csShutdown;
    return csShutdown;
}

/** An argument the daemon accepts: an option, or a "zelquent:" URI in any case. */
bool IsAcceptedArgument(const char* pszArg)
{
    if (pszArg[0] == '-' || pszArg[0] == '/')
        return true;
    static const char szPrefix[] = "zelquent:";
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale());
    for (size_t i = 0; i < sizeof(szPrefix) - 1; i++) {
        // The terminating zero of a short argument never matches.
        if (ctype.toupper(pszArg[i]) != ctype.toupper(szPrefix[i]))
            return false;
    }
    return true;
}

/** The exclusive lock on the data directory, waiting at most 10 seconds for it. */
bool LockDataDirectory()
{
    const fs::path pathLockFile = GetDataDirectory(true) / ".lock";
    // The lock needs an existing file; opening it for appending creates it.
    FILE* file = std::fopen(pathLockFile.string().c_str(), "a");
    if (file != nullptr)
        std::fclose(file);
    try {
        if (!pDataDirectoryLock)
            pDataDirectoryLock.reset(new boost::interprocess::file_lock(pathLockFile.string().c_str()));
        const boost::posix_time::ptime deadline =
            boost::posix_time::microsec_clock::universal_time() + boost::posix_time::seconds(10);
        if (pDataDirectoryLock->timed_lock(deadline))
            return true;
    } catch (const boost::interprocess::interprocess_exception& e) {
        LogFormatted("Cannot lock %s: %s\n", pathLockFile.string(), e.what());
    }
    return StartupError(textformat::FormatToString(
        TranslateText("Cannot obtain a lock on data directory %s. ZELQuent Core is probably already running."),
        GetDataDirectory(true).string()));
}

void WriteLogHeader(const StartupParameters& params)
{
    LogFormatted("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    LogFormatted("ZELQuent version %s (%s)\n", GetClientBuildString(), strClientDate);
    LogFormatted("Using OpenSSL version %s\n", OpenSSL_version(OPENSSL_VERSION));
    if (!fLogWithTimestamps)
        LogFormatted("Startup time: %s\n", FormatDateTime("%Y-%m-%d %H:%M:%S", GetTimeOrMock()));
    LogFormatted("Default data directory %s\n", GetDefaultDataDirectory());
    LogFormatted("Using data directory %s\n", GetDataDirectory(true));
    LogFormatted("Using config file %s\n", GetConfigFilePath());
    LogFormatted("Using at most %i connections (%i file descriptors available)\n", params.nMaxConnections,
                 params.nFileDescriptorLimit);
    LogFormatted("Using %u threads for script verification\n", params.nScriptCheckThreads);
}

} // namespace

bool AppInit2()
{
    // --- Parameters: process environment, log switches, option interactions -------------
    StartupParameters params;
    if (!AppInitParameterInteraction(params))
        return false;
    // A client that leaves before its reply is written must not end the process.
    IgnoreBrokenPipeSignal();
    InstallStopSignalHandlers(&fStopRequested);
    // Log rotation sends SIGHUP; the writer reopens debug.log on its next line.
    InstallHangupHandler(&fDebugLogReopenRequested);

    // --- Elliptic curves, self-tests, data-directory lock, log header ---------------------
    EllipticCurveStart();
    fEllipticCurveStarted = true;
    pVerifyContextHandle.reset(new CVerifyContextHandle());
    if (!StartupSanityCheck())
        return StartupError(TranslateText("Initialization sanity check failed. ZELQuent Core is shutting down."));

    if (!LockDataDirectory())
        return false;

    if (GetArgBool("-shrinkdebugfile", !fDebugCategoriesOn))
        TrimDebugLog();
    WriteLogHeader(params);

    // Transaction lookups (getrawtransaction among them) find memory-pool transactions.
    InstallMemPoolTxSource();

    // --- Servers --------------------------------------------------------------------------
    if (params.fServer) {
        if (fRPCPasswordOnCommandLine)
            StartupWarning(TranslateText("The RPC password was given on the command line, where other local users "
                                         "can read it; set -rpcpassword in the configuration file instead."));
        uiSignals.StartupProgressText.connect(SetRPCWarmupText);
        if (!StartServers())
            return StartupError(TranslateText("Unable to start HTTP server. See debug log for details."));
    }

    // --- End of start-up ------------------------------------------------------------------
    SetRPCWarmupFinished();
    uiSignals.StartupProgressText(TranslateText("Done loading"));
    return true;
}

bool AppInit(int argc, char* argv[])
{
    ParseCommandLineOptions(argc, argv);
    fRPCPasswordOnCommandLine = IsArgSet("-rpcpassword");

    // Only the command line counts here: the configuration file is not read yet.
    if (HelpOrVersionRequested()) {
        std::fputs(BuildHelpOrVersionText().c_str(), stdout);
        return false;
    }

    bool fRet = false;
    try {
        if (!fs::is_directory(GetDataDirectory(false))) {
            std::fprintf(stderr, "Error: Specified data directory \"%s\" does not exist.\n",
                         GetArgString("-datadir", "").c_str());
            return false;
        }
        try {
            LoadConfigFileOptions(OptionValues, OptionValueLists);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Error reading configuration file: %s\n", e.what());
            return false;
        }

        const CBaseChainParams::Network network = NetworkIdFromCommandLine();
        if (network == CBaseChainParams::MAX_NETWORK_TYPES) {
            std::fprintf(stderr, "Error: Invalid combination of -regtest and -testnet.\n");
            return false;
        }
        SelectParams(network);
        // From here on the log writes to debug.log in the network's data directory.
        SetDebugLogPath(DebugLogPathInDataDirectory());

        for (int i = 1; i < argc; i++) {
            if (!IsAcceptedArgument(argv[i])) {
                std::fprintf(stderr, "Error: There is no RPC client functionality in zelquentd anymore. "
                                     "Use the zelquent-cli utility instead.\n");
                std::exit(EXIT_FAILURE);
            }
        }

        SetBoolArgIfUnset("-server", true);

        fRet = AppInit2();
    } catch (const std::exception& e) {
        ReportExceptionAndContinue(&e, "AppInit()");
    } catch (...) {
        ReportExceptionAndContinue(nullptr, "AppInit()");
    }

    if (fRet) {
        WaitUntilShutdownRequested();
    } else {
        InterruptServices();
    }
    Shutdown();
    return fRet;
}

void WaitUntilShutdownRequested()
{
    while (!ShutdownRequested())
        SleepMillis(200);
    InterruptServices();
}

void InterruptServices()
{
    InterruptHTTPServer();
    InterruptHTTPRPC();
    InterruptRPC();
}

void PrepareShutdown()
{
    fStopRequested = true;
    fShutdownPrepared = true;
    LogFormatted("%s: In progress...\n", "PrepareShutdown");
    TRY_LOCK(ShutdownLock(), lockShutdown);
    if (!lockShutdown)
        return;
    SetThreadName("zelquent-shutoff");

    StopHTTPRPC();
    StopRPC();
    StopHTTPServer();
}

void Shutdown()
{
    if (!fShutdownPrepared)
        PrepareShutdown();

    pVerifyContextHandle.reset();
    if (fEllipticCurveStarted) {
        EllipticCurveStop();
        fEllipticCurveStarted = false;
    }
    LogFormatted("%s: done\n", "Shutdown");
}

bool StartServers()
{
    OnRPCStarted(HandleRPCStarted);
    OnRPCStopped(HandleRPCStopped);
    OnRPCPreCommand(HandleRPCPreCommand);

    if (!InitHTTPServer())
        return false;
    if (!StartRPC())
        return false;
    if (!StartHTTPRPC())
        return false;
    return StartHTTPServer();
}

void HandleRPCPreCommand(const CRPCCommand& cmd)
{
    if (cmd.fNeedsWallet && !GetWalletInterface().IsWalletLoaded())
        throw JSONRPCError(RPC_METHOD_NOT_FOUND, "Method not found (disabled)");
    // While the node doubts its chain (a large fork, -testsafemode), only the commands marked
    // safe run, unless the operator overrides it.
    const std::string strWarning = GetWarnings("rpc");
    if (!strWarning.empty() && !GetArgBool("-disablesafemode", false) && !cmd.fSafeModeOk)
        throw JSONRPCError(RPC_FORBIDDEN_BY_SAFE_MODE, "Safe mode: " + strWarning);
}

void HandleRPCStarted()
{
    uiSignals.ChainTipChanged.connect(&RPCNotifyBlockChange);
}

void HandleRPCStopped()
{
    uiSignals.ChainTipChanged.disconnect(&RPCNotifyBlockChange);
    // The running flag is already clear, so every woken wait returns: the block-template
    // long poll on the chain's condition and the block-wait commands on their own. Both
    // are notified under their locks, so no waiter that is about to sleep misses it.
    {
        LOCK(csBestBlock);
        cvBlockChange.notify_all();
    }
    WakeBlockWaiters();
    LogIfCategory("rpc", "RPC stopped.\n");
}
