#include "init.h"

#include "abortnode.h"
#include "alertnotify.h"
#include "blockchangecondition.h"
#include "blockfiles.h"
#include "blockimport.h"
#include "blocknotify.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainactivation.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "compat/hangup.h"
#include "compat/stopsignal.h"
#include "configfile.h"
#include "databasefailure.h"
#include "exceptionreport.h"
#include "feeestimatesfile.h"
#include "fileutil.h"
#include "flushstate.h"
#include "httprpc.h"
#include "httpserver.h"
#include "importthread.h"
#include "initchainstate.h"
#include "initnetwork.h"
#include "initoptions.h"
#include "initparams.h"
#include "initseams.h"
#include "initwallet.h"
#include "initwalletdb.h"
#include "initwalletfiles.h"
#include "invalid.h"
#include "key.h"
#include "leveldbwrapper.h"
#include "localaddresses.h"
#include "logging.h"
#include "logsetup.h"
#include "masternode/activemasternode.h"
#include "masternode/budgetcachefile.h"
#include "masternode/budgetmanager.h"
#include "masternode/instantlockstore.h"
#include "masternode/masternodecache.h"
#include "masternode/masternodeconfig.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodemaintenance.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodewallet.h"
#include "masternode/obfuscationpool.h"
#include "masternode/paymentvotecache.h"
#include "masternode/sporkmanager.h"
#include "messagesignals.h"
#include "minerloop.h"
#include "namedthread.h"
#include "netbase.h"
#include "netstart.h"
#include "nodesignals.h"
#include "peersyncstate.h"
#include "processsetup.h"
#include "protocol.h"
#include "pubkey.h"
#include "random.h"
#include "rest.h"
#include "rpc/blockchange.h"
#include "rpc/protocol.h"
#include "rpc/server.h"
#include "rpc/warmup.h"
#include "scheduler.h"
#include "scriptcheck.h"
#include "shutdown.h"
#include "startupreport.h"
#include "sync.h"
#include "threadname.h"
#include "torcontrol.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "util.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"
#include "wallet/db.h"
#include "wallet/walletinterface.h"
#include "wallet/walletsettings.h"
#include "warnings.h"
#include "zmq/zmqendpoint.h"
#include "zmq/zmqnotificationinterface.h"
#include "zzelq/lightworker.h"

#include <openssl/crypto.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/interprocess/sync/file_lock.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <locale>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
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
/** -sporkkey was given on the command line (seen before the configuration file is read). */
bool fSporkKeyOnCommandLine = false;
/** -masternodeprivkey was given on the command line (seen before the configuration file is read). */
bool fMasternodeKeyOnCommandLine = false;
/** The masternode caches were read in this run: only then does shutdown write them, so that a
 *  start-up ending before the loads never replaces the files with an empty list. */
bool fMasternodeCachesLoaded = false;
/** The ZeroMQ publishers, registered as a validation listener while they exist; null without. */
std::unique_ptr<CZMQNotificationInterface> pzmqNotificationInterface;

/**
 * Every long-running thread start-up starts, except the servers' own: the script-check
 * workers, the scheduler and the import thread. Shutdown interrupts and joins them all
 * before it writes or deletes anything they use. Built on first use; lives until exit.
 */
boost::thread_group& StartupThreads()
{
    static boost::thread_group threadGroup;
    return threadGroup;
}

/** The scheduler served by the "zelquent-scheduler" thread. Built on first use. */
CScheduler& StartupScheduler()
{
    static CScheduler scheduler;
    return scheduler;
}

/** Taken by PrepareShutdown alone, only by a try-lock: a second shutdown returns at once.
 *  The outermost lock (doc/lockorder.md): the shutdown takes every other one under it. */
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
    // The lock needs an existing file; opening it for appending creates it. A file that
    // cannot be opened (a read-only data directory) is no sign of another instance.
    FILE* file = std::fopen(pathLockFile.string().c_str(), "a");
    if (file == nullptr)
        return StartupError(FormatToString(TranslateText("Cannot open the lock file %s: %s"), pathLockFile.string(),
                                           std::strerror(errno)));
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
    LogFormatted("Using BerkeleyDB version %s\n", BerkeleyDBVersion());
    if (!fLogWithTimestamps)
        LogFormatted("Startup time: %s\n", FormatDateTime("%Y-%m-%d %H:%M:%S", GetTimeOrMock()));
    LogFormatted("Default data directory %s\n", GetDefaultDataDirectory());
    LogFormatted("Using data directory %s\n", GetDataDirectory(true));
    LogFormatted("Using config file %s\n", GetConfigFilePath());
    LogFormatted("Using at most %i connections (%i file descriptors available)\n", params.nMaxConnections,
                 params.nFileDescriptorLimit);
    LogFormatted("Using %u threads for script verification\n", params.nScriptCheckThreads);
}

/** Phase 2: curves and self-tests, the data-directory lock, the log header, the worker
 *  threads, the servers, and the wallet file's backups, -resync and the wallet database. */
bool AppInitLockAndThreads(const StartupParameters& params)
{
    EllipticCurveStart();
    fEllipticCurveStarted = true;
    pVerifyContextHandle.reset(new CVerifyContextHandle());
    if (!StartupSanityCheck())
        return StartupError(TranslateText("Initialization sanity check failed. ZELQuent Core is shutting down."));

    // The wallet file and its backups must stay inside the data directory.
    if (!IsPlainWalletFileName(params.strWalletFile))
        return StartupError(FormatToString(TranslateText("Wallet %s resides outside data directory %s"),
                                           params.strWalletFile, GetDataDirectory().string()));

    if (!LockDataDirectory())
        return false;

    if (GetArgBool("-shrinkdebugfile", !fDebugCategoriesOn))
        TrimDebugLog();
    WriteLogHeader(params);

    // With 0 threads scripts are checked on the connecting thread itself.
    for (int i = 0; i < params.nScriptCheckThreads - 1; i++)
        StartupThreads().create_thread(&ThreadScriptCheck);

    fLiteMode = GetArgBool("-litemode", false);
    fMasterNode = GetArgBool("-masternode", false);
    fEnableZeromint = GetArgBool("-enablezeromint", true);
    budgetVoteMode = GetArgString("-budgetvotemode", "auto");
    if (IsArgSet("-sporkkey")) {
        // Decoded once into locked memory and gone from the option tables; neither the key
        // nor a decoding error text is logged.
        const LockedString strSporkKey = TakeSecretArg("-sporkkey");
        if (!sporkManager.SetPrivKey(strSporkKey.c_str()))
            return StartupError(TranslateText("Unable to sign spork message, wrong key?"));
        if (fSporkKeyOnCommandLine)
            StartupWarning(TranslateText("The spork key was given on the command line, where other local users can "
                                         "read it; set -sporkkey in the configuration file instead."));
    }

    StartupThreads().create_thread([] { RunNamedThread("scheduler", [] { StartupScheduler().ServiceQueue(); }); });

    if (params.fServer) {
        if (fRPCPasswordOnCommandLine)
            StartupWarning(TranslateText("The RPC password was given on the command line, where other local users "
                                         "can read it; set -rpcpassword in the configuration file instead."));
        uiSignals.StartupProgressText.connect(SetRPCWarmupText);
        if (!StartServers())
            return StartupError(TranslateText("Unable to start HTTP server. See debug log for details."));
    }

    if (!params.fDisableWallet) {
        BackupWalletFile(GetDataDirectory(), params.strWalletFile, GetArgInt64("-createwalletbackups", 10));
        if (GetArgBool("-resync", false)) {
            uiSignals.StartupProgressText(TranslateText("Preparing for resync..."));
            DeleteChainFolders(GetDataDirectory());
        }
        if (!InitWalletDatabase(params.strWalletFile))
            return false;
    }
    return true;
}

/** With -masternode: the announced address and the masternode key, kept for the process. */
bool InitLocalMasternodeKey(const LockedString& strKey)
{
    LogFormatted("IS MASTER NODE\n");
    strMasterNodeAddr = GetArgString("-masternodeaddr", "");
    LogFormatted(" addr %s\n", strMasterNodeAddr);
    if (!strMasterNodeAddr.empty() && !CService(strMasterNodeAddr).IsValid())
        return StartupError("Invalid -masternodeaddr address: " + strMasterNodeAddr);
    if (strKey.empty())
        return StartupError(
            TranslateText("You must specify a masternodeprivkey in the configuration. Please see documentation for help."));
    std::string strError;
    if (!SetMasternodeKey(strKey.c_str(), strError))
        return StartupError(TranslateText("Invalid masternodeprivkey. Please see documenation."));
    CKey keyMasternode;
    CPubKey pubKeyMasternode;
    GetMasternodeKey(keyMasternode, pubKeyMasternode);
    activeMasternode.SetPubKeyMasternode(pubKeyMasternode);
    if (fLiteMode)
        return StartupError("You can not start a masternode in litemode");
    return true;
}

/**
 * The masternode options of phase 6: transaction indexing for any masternode use, then,
 * with -masternode, the announced address and the masternode key. The key's text is taken
 * out of the option tables whatever the mode, and decoded once into locked memory.
 */
bool InitMasternodeOptions()
{
    if ((fMasterNode || masternodeConfig.getCount() >= 0) && !fTxIndex)
        return StartupError("Enabling Masternode support requires turning on transaction indexing.Please add "
                            "txindex=1 to your configuration and start with -reindex");
    const LockedString strKey = TakeSecretArg("-masternodeprivkey");
    if (fMasternodeKeyOnCommandLine)
        StartupWarning(TranslateText("The masternode key was given on the command line, where other local users "
                                     "can read it; set masternodeprivkey in the configuration file instead."));
    if (fMasterNode && !InitLocalMasternodeKey(strKey))
        return false;

    // The configured collaterals stay out of coin selection and staking. A bad index ends
    // start-up through the exception report.
    CMasternodeWallet& wallet = GetMasternodeWallet();
    if (GetArgBool("-mnconflock", true) && wallet.HasWallet()) {
        LogFormatted("Locking Masternodes:\n");
        for (const CMasternodeEntry& e : masternodeConfig.getEntries()) {
            LogFormatted("  %s %s\n", e.getTxHash(), e.getOutputIndex());
            uint256 txHash;
            txHash.SetHex(e.getTxHash());
            const unsigned long nIndex = std::stoul(e.getOutputIndex());
            if (nIndex > 0xffffffffUL)
                throw std::out_of_range("stoul");
            wallet.LockCoin(COutPoint(txHash, static_cast<uint32_t>(nIndex)));
        }
    }
    return true;
}

/** The instant-lock switch and depth of phase 6 (phase 1 may have soft-set the depth),
 *  then the phase's summary of the masternode-network modes. */
void InitInstantLockOptions()
{
    fEnableVexliTX = GetArgBool("-enablevexlitx", fEnableVexliTX);
    const int64_t nDepth = GetArgInt64("-vexlitxdepth", nVexliTXDepth);
    nVexliTXDepth = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(60, nDepth)));
    LogFormatted("fLiteMode %d\n", fLiteMode ? 1 : 0);
    LogFormatted("nVexliTXDepth %d\n", static_cast<int>(nVexliTXDepth));
    LogFormatted("Budget Mode %s\n", budgetVoteMode);
}

bool ChainHasTip()
{
    LOCK(cs_main);
    return chainActive.Tip() != nullptr;
}

/** Phase 6: activation, the import thread, the genesis wait, the end of the warm-up. The
 *  errors phase 5 collected come first in the report. */
bool AppInitFinalStage(const StartupParameters& params, std::string strErrors)
{
    ConnectBlockNotifyCommands();

    CValidationState state;
    if (!ActivateBestChain(state)) {
        // A fatal storage error has told the user what failed and what to do.
        if (fStopForcedByFatalError)
            return false;
        strErrors += "Failed to connect best block";
    }

    std::vector<fs::path> vImportFiles;
    for (const std::string& strFile : GetArgValueList("-loadblock"))
        vImportFiles.push_back(strFile);
    StartupThreads().create_thread([vImportFiles] { ThreadLoadBlocks(vImportFiles); });

    // During a reindex the first tip comes from the import thread.
    if (!ChainHasTip()) {
        LogFormatted("Waiting for genesis block to be imported...\n");
        while (!fStopRequested && !ChainHasTip())
            SleepMillis(10);
    }

    // The caches after the best chain is active: the masternode list, the budgets, then the
    // payment votes, which are checked against the list.
    uiSignals.StartupProgressText(TranslateText("Loading masternode cache..."));
    LoadMasternodeCache();
    uiSignals.StartupProgressText(TranslateText("Loading budget cache..."));
    LoadBudgetCache();
    uiSignals.StartupProgressText(TranslateText("Loading masternode payment cache..."));
    LoadPaymentVoteCache();
    fMasternodeCachesLoaded = true;
    if (!InitMasternodeOptions())
        return false;
    InitInstantLockOptions();
    InitMixingCollateral(mixingPool);
    StartMasternodeMaintenance();
    // -enablezeromint was read with the other masternode-network switches.
    ReadZeromintSettings();

    if (!CheckDiskSpace(0))
        return false;
    if (!strErrors.empty())
        return StartupError(strErrors);

    RandAddSeedPerfmon();
    {
        LOCK(cs_main);
        LogFormatted("mapBlockIndex.size() = %u\n", mapBlockIndex.size());
        LogFormatted("chainActive.Height() = %d\n", chainActive.Height());
    }
    LogWalletSizes();

    if (GetArgBool("-listenonion", true))
        StartTorControl();
    StartNode(StartupThreads(), StartupScheduler());
    if (nLocalServices & NODE_BLOOM_LIGHT_ZC)
        lightWitnessWorker.Start();
    // Only with a loaded wallet (the seam does nothing without one).
    GetWalletInterface().GenerateCoins(GetArgBool("-gen", false), static_cast<int>(GetArgInt64("-genproclimit", 1)));

    // A stop asked for by -stopafterblockimport is the end the operator wanted, once the
    // chain is there; any other stop during start-up means it did not complete. Settled
    // before the end is announced: a stop asked for after it is an ordinary shutdown.
    const bool fCompleted = !fStopRequested || (fStopAfterBlockImport && ChainHasTip());
    SetRPCWarmupFinished();
    uiSignals.StartupProgressText(TranslateText("Done loading"));

    StartWalletThreads(StartupThreads(), params.strWalletFile);
    return fCompleted;
}

/** Whether the -rpcallowip value admits loopback addresses only (127.0.0.0/8, ::1). */
bool AllowsLoopbackOnly(const std::string& strAllow)
{
    const std::string strSubnet = CSubNet(strAllow).ToString();
    const size_t nSlash = strSubnet.find('/');
    CNetAddr network;
    int32_t nPrefix = 0;
    // A netmask that is no prefix is written as a mask, which this does not read: warned about.
    if (nSlash == std::string::npos || !ParseNumericAddress(strSubnet.substr(0, nSlash), network) ||
        !ParseDecimalInt32(strSubnet.substr(nSlash + 1), &nPrefix))
        return false;
    if (network.IsIPv4())
        return network.GetByte(3) == 127 && nPrefix >= 8;
    return nPrefix == 128 && network.IsLocal();
}

/** REST answers without a login: say so when the access list reaches beyond this host. */
void WarnIfRESTIsReachable()
{
    for (const std::string& strAllow : GetArgValueList("-rpcallowip")) {
        if (!AllowsLoopbackOnly(strAllow)) {
            StartupWarning(FormatToString(
                TranslateText("-rest is on and -rpcallowip=%s admits other hosts: they can read the REST interface "
                              "without a login."),
                strAllow));
        }
    }
}

/** Phase 3's last step: the publishers of the -zmqpub options, from here on told of every tip and transaction. */
void AppInitZeroMQ()
{
    OptionValueMap mapOptions;
    {
        LOCK(csOptionTables);
        mapOptions = OptionValues;
    }
    pzmqNotificationInterface = CZMQNotificationInterface::CreateFromOptions(mapOptions);
    if (!pzmqNotificationInterface)
        return;
    std::set<std::string> setWarned;
    for (const std::pair<std::string, std::string>& notifier : pzmqNotificationInterface->ActiveNotifiers()) {
        if (IsPublicTcpEndpoint(notifier.second) && setWarned.insert(notifier.second).second) {
            StartupWarning(FormatToString(TranslateText("-zmq%s=%s is not a loopback address: ZeroMQ has no login, "
                                                        "so every host that reaches it can subscribe."),
                                          notifier.first, notifier.second));
        }
    }
    RegisterValidationInterface(pzmqNotificationInterface.get());
}

} // namespace

bool AppInit2()
{
    StartupParameters params;
    if (!AppInitParameterInteraction(params))
        return false;
    ApplyStartupParameters(params);
    // Constant once loaded; read without a lock by validation, so loaded before any other thread runs.
    LoadInvalidOutPointSet();
    LoadInvalidSerialSet();
    // A client that leaves before its reply is written must not end the process.
    IgnoreBrokenPipeSignal();
    InstallStopSignalHandlers(&fStopRequested, ShutdownWakeDescriptor());
    // Log rotation sends SIGHUP; the writer reopens debug.log on its next line.
    InstallHangupHandler(&fDebugLogReopenRequested);
    // Before any thread starts: the HTTP workers and the other threads read them without a lock.
    InstallSeams();
    EnableWalletSeam(params.fDisableWallet);

    if (!AppInitLockAndThreads(params))
        return false;

    // Phase 3, the network set-up: the P2P layer's, then the ZeroMQ step.
    if (!AppInitNetwork())
        return false;
    AppInitZeroMQ();

    // Each reload of the block index also empties what hangs on the old entries.
    AddUnloadBlockIndexStep(UnloadBlockFileInfo);
    AddUnloadBlockIndexStep(ClearBlocksAwaitingParent);
    AddUnloadBlockIndexStep(UnloadPeerBlockState);
    AddMemPoolUnloadStep();
    if (!AppInitChainState())
        return false;

    std::string strWalletErrors;
    if (!AppInitWallet(params.strWalletFile, params.fDisableWallet, strWalletErrors))
        return false;

    return AppInitFinalStage(params, strWalletErrors);
}

bool AppInit(int argc, char* argv[])
{
    ParseCommandLineOptions(argc, argv);
    fRPCPasswordOnCommandLine = IsArgSet("-rpcpassword");
    fSporkKeyOnCommandLine = IsArgSet("-sporkkey");
    fMasternodeKeyOnCommandLine = IsArgSet("-masternodeprivkey");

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
        // After the network: its data directory and port rule apply.
        {
            std::string strErr;
            if (!masternodeConfig.read(strErr)) {
                std::fprintf(stderr, "Error reading masternode configuration file: %s\n", strErr.c_str());
                return false;
            }
        }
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
    } catch (const leveldb_error& e) {
        // A database first read after its load (the wallet's zerocoin sync, the best chain's
        // activation): named, with the step that mends it.
        StartupError(DatabaseFailureText(e));
    } catch (const std::bad_alloc&) {
        StartupError(OutOfMemoryText("an allocation failed"));
    } catch (const boost::thread_resource_error& e) {
        StartupError(OutOfMemoryText(FormatToString("a thread could not be started: %s", e.what())));
    } catch (const fs::filesystem_error& e) {
        // Which path and why: the exception's type name tells an operator nothing.
        StartupError(FormatToString(TranslateText("Cannot access %s: %s"),
                                    e.path1().empty() ? std::string(e.what()) : e.path1().string(),
                                    e.code().message()));
    } catch (const std::system_error& e) {
        if (IsResourceShortage(e.code()))
            StartupError(OutOfMemoryText(e.what()));
        else
            ReportExceptionAndContinue(&e, "AppInit()");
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
    try {
        Shutdown();
    } catch (const std::bad_alloc&) {
        // Out of memory even to stop, after start-up said why it ended: the process ends as a
        // kill would end it, which every file of the node survives.
        std::_Exit(EXIT_FAILURE);
    }
    // A stop that a fatal storage error forced is no normal shutdown.
    return fRet && !fStopForcedByFatalError;
}

void WaitUntilShutdownRequested()
{
    WaitForShutdownRequest();
    InterruptServices();
}

void InterruptServices()
{
    InterruptHTTPServer();
    InterruptHTTPRPC();
    InterruptRPC();
    InterruptREST();
    InterruptTorControl();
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

    // Wakes the block-template long poll, which then sees the stop.
    mempool.AddTransactionsUpdated(1);
    StopHTTPRPC();
    StopREST();
    StopRPC();
    StopHTTPServer();

    FlushWalletAtShutdown();
    // The miners are joined here, long before the wallet is deleted.
    GenerateCoins(false, nullptr, 0);
    // The light worker is joined before the P2P node stops: its queued requests hold
    // counted references to peers, which the node deletes.
    if (nLocalServices & NODE_BLOOM_LIGHT_ZC)
        lightWitnessWorker.Stop();
    StopNode();
    // Joined before the caches are written: it changes the list and the votes they hold.
    StopMasternodeMaintenance();
    if (fMasternodeCachesLoaded) {
        DumpMasternodeCache();
        DumpBudgetCache();
        DumpPaymentVoteCache();
    }
    UnregisterNodeSignals(GetNodeSignals());

    // Nothing below may run while a thread of start-up still uses it.
    StartupThreads().interrupt_all();
    StartupThreads().join_all();
    // No thread is left that queues alert notifications; a hanging command is ended.
    StopAlertNotifyWorker();
    // Once no network thread runs: every node's destructor reaches message handling.
    NetCleanup();
    // The wallet files are detached here, and once more with the environment's shutdown.
    if (walletDbEnv.IsOpen())
        walletDbEnv.Flush(false);

    if (fFeeEstimatesLoaded) {
        const fs::path pathFeeEstimates = GetFeeEstimatesPath();
        if (!WriteFeeEstimatesFile(mempool, pathFeeEstimates))
            LogFormatted("%s: Failed to write fee estimates to %s\n", "PrepareShutdown", pathFeeEstimates);
        fFeeEstimatesLoaded = false;
    }

    {
        LOCK(cs_main);
        if (pcoinsTip != nullptr) {
            FlushStateToDiskAlways();
            try {
                // The next start reads it only to log whether this run shut down cleanly.
                pblocktree->WriteFlag("shutdown", true);
            } catch (const std::exception& e) {
                LogFormatted("%s: %s\n", "PrepareShutdown", e.what());
            }
        }
        CloseChainStateDatabases();
    }

    // The wallet files are detached once more and the environment shut down; the wallet
    // itself goes last, in Shutdown.
    if (walletDbEnv.IsOpen())
        walletDbEnv.Flush(true);
    if (pzmqNotificationInterface) {
        UnregisterValidationInterface(pzmqNotificationInterface.get());
        pzmqNotificationInterface.reset();
    }
    UnregisterAllValidationInterfaces();
}

void Shutdown()
{
    if (!fShutdownPrepared)
        PrepareShutdown();

    StopTorControl();
    DeleteWalletAtShutdown();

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
    if (GetArgBool("-rest", false)) {
        WarnIfRESTIsReachable();
        if (!StartREST())
            return false;
    }
    return StartHTTPServer();
}

void HandleRPCPreCommand(const CRPCCommand& cmd)
{
    if (cmd.fNeedsWallet && !GetWalletInterface().IsWalletLoaded()) {
        // Start-up is still loading the wallet: the command waits like any other.
        if (GetWalletInterface().IsWalletLoading())
            throw JSONRPCWarmupError();
        throw JSONRPCError(RPC_METHOD_NOT_FOUND, "Method not found (disabled)");
    }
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
