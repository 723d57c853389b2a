#include "initwalletdb.h"

#include "databasefailure.h"
#include "logging.h"
#include "startupreport.h"
#include "textformat.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

/** A rewrite or a salvage makes its new file beside the wallet file and renames it over
 *  the wallet file; found without the wallet file it may hold the wallet's only copy. */
bool CheckNoOrphanedWalletCopy(const fs::path& pathDataDir, const std::string& strWalletFile)
{
    boost::system::error_code ec;
    if (fs::exists(pathDataDir / strWalletFile, ec))
        return true;
    for (const std::string& strLeftover : {RewriteCopyName(strWalletFile), SalvageTempName(strWalletFile)}) {
        if (fs::exists(pathDataDir / strLeftover, ec))
            return StartupError(FormatToString(
                TranslateText("%s is missing, but %s in %s is left over from an interrupted rewrite or salvage. "
                              "Check that file and rename it to %s, or remove it, before starting again."),
                strWalletFile, strLeftover, pathDataDir.string(), strWalletFile));
    }
    return true;
}

bool OpenWalletDatabaseEnvironment(const fs::path& pathDataDir)
{
    if (walletDbEnv.Open(pathDataDir))
        return true;
    // A log directory the library cannot recover from is set aside, not deleted.
    const fs::path pathDatabase = pathDataDir / "database";
    const fs::path pathBackup = pathDataDir / FormatToString("database.%d.bak", GetTimeOrMock());
    boost::system::error_code ec;
    fs::rename(pathDatabase, pathBackup, ec);
    LogFormatted("Moved old %s to %s. Retrying.\n", pathDatabase.string(), pathBackup.string());
    if (walletDbEnv.Open(pathDataDir))
        return true;
    return StartupError(FormatToString(TranslateText("Error initializing wallet database environment %s!"),
                                       pathDataDir.string()));
}

} // namespace

bool InitWalletDatabase(const std::string& strWalletFile)
{
    LogFormatted("Using wallet %s\n", strWalletFile);
    uiSignals.StartupProgressText(TranslateText("Verifying wallet..."));

    const fs::path pathDataDir = GetDataDirectory();
    if (!CheckNoOrphanedWalletCopy(pathDataDir, strWalletFile))
        return false;
    if (!OpenWalletDatabaseEnvironment(pathDataDir))
        return false;

    if (GetArgBool("-salvagewallet", false)) {
        if (!CWalletDB::Recover(walletDbEnv, strWalletFile, true))
            return false;
    }

    boost::system::error_code ec;
    if (fs::exists(pathDataDir / strWalletFile, ec)) {
        // A file the process may not use is no damage: neither verified nor set aside.
        const fs::path pathWallet = pathDataDir / strWalletFile;
        FILE* file = std::fopen(pathWallet.string().c_str(), "r+b");
        if (file == nullptr) {
            FileSystemObstacle obstacle;
            obstacle.path = pathWallet;
            obstacle.strReason = std::strerror(errno);
            return StartupError(FileSystemObstacleText(obstacle, TranslateText("wallet")));
        }
        std::fclose(file);
        const CDBEnv::RecoverFunc recoverAll = &CWalletDB::Recover;
        const CDBEnv::VerifyOutcome outcome = walletDbEnv.VerifyFile(strWalletFile, recoverAll);
        if (outcome == CDBEnv::SALVAGED)
            StartupWarning(FormatToString(
                TranslateText("Warning: wallet.dat corrupt, data salvaged! Original wallet.dat saved as "
                              "wallet.{timestamp}.bak in %s; if your balance or transactions are incorrect you "
                              "should restore from a backup."),
                pathDataDir.string()));
        if (outcome == CDBEnv::SALVAGE_FAILED)
            return StartupError(TranslateText("wallet.dat corrupt, salvage failed"));
    }
    return true;
}
