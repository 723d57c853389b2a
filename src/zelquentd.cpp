// zelquentd: the full-node daemon's entry point.
#include "chainparams.h"
#include "chainparamsbase.h"
#include "clientversion.h"
#include "compat/hangup.h"
#include "exceptionreport.h"
#include "initoptions.h"
#include "initparams.h"
#include "logging.h"
#include "noui.h"
#include "processsetup.h"
#include "util.h"
#include "utiltime.h"

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <locale>

namespace {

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

/** Writes the log header; the log switches are set by the parameter phase before. */
void StartLogging()
{
    // Log rotation sends SIGHUP; the writer reopens debug.log on its next line.
    InstallHangupHandler(&fDebugLogReopenRequested);

    if (GetArgBool("-shrinkdebugfile", !fDebugCategoriesOn))
        TrimDebugLog();

    LogFormatted("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    LogFormatted("ZELQuent version %s (%s)\n", GetClientBuildString(), strClientDate);
    if (!fLogWithTimestamps)
        LogFormatted("Startup time: %s\n", FormatDateTime("%Y-%m-%d %H:%M:%S", GetTimeOrMock()));
    LogFormatted("Default data directory %s\n", GetDefaultDataDirectory());
    LogFormatted("Using data directory %s\n", GetDataDirectory(true));
    LogFormatted("Using config file %s\n", GetConfigFilePath());
}

/** The second start-up stage; for now the parameter phase and the log. */
bool AppInit2()
{
    StartupParameters params;
    if (!AppInitParameterInteraction(params))
        return false;
    StartLogging();

    const char* pszNotice = "zelquentd: the node cannot run yet in this build; stopping after the start-up checks.\n";
    LogFormatted("%s", pszNotice);
    if (!fLogToConsole)
        std::fputs(pszNotice, stdout);
    return true;
}

bool AppInit(int argc, char* argv[])
{
    ParseCommandLineOptions(argc, argv);

    // Only the command line counts here: the configuration file is not read yet.
    if (HelpOrVersionRequested()) {
        std::fputs(BuildHelpOrVersionText().c_str(), stdout);
        return false;
    }

    bool fRet = false;
    try {
        if (!boost::filesystem::is_directory(GetDataDirectory(false))) {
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
    return fRet;
}

} // namespace

int main(int argc, char* argv[])
{
    SetupProcessEnvironment();
    ConnectConsoleHandlers();
    return AppInit(argc, argv) ? EXIT_SUCCESS : EXIT_FAILURE;
}
