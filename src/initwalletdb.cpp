/*
 * Prepares the wallet's database ahead of the wallet load. The steps run in a fixed order: no
 * leftover copy may stand in for a missing wallet file, the environment must open, the process
 * must be able to read and write the file, and then come the optional salvage and the
 * verification. The first step that fails ends the sequence with false. Salvage and verification
 * share one shortage code, nShortage, which ShortageText turns into advice, so that a lack of
 * space, memory or permission is not reported as plain corruption.
 */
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
    // The error_code overload does not throw. A path that cannot be examined counts as absent, so
    // the search goes on to the leftovers.
    boost::system::error_code ec;
    if (fs::exists(pathDataDir / strWalletFile, ec))
        return true;
    // The rewrite's copy is looked for first, and the error names only the first leftover found.
    for (const std::string& strLeftover : {RewriteCopyName(strWalletFile), SalvageTempName(strWalletFile)}) {
        if (fs::exists(pathDataDir / strLeftover, ec))
            return StartupError(FormatToString(
                TranslateText("%s is missing, but %s in %s is left over from an interrupted rewrite or salvage. "
                              "Check that file and rename it to %s, or remove it, before starting again."),
                strWalletFile, strLeftover, pathDataDir.string(), strWalletFile));
    }
    // Neither a wallet file nor a leftover is an accepted state, as before a wallet is first
    // created.
    return true;
}

/** What a shortage of the system (IsSystemShortage) that stopped the check or the salvage
 *  of the wallet file keeps from happening, and the step that makes it happen. */
std::string ShortageText(const std::string& strWalletFile, const fs::path& pathDataDir, int nShortage, bool fSalvage)
{
    // Copied into a string at once, because a later strerror call may overwrite the library's
    // buffer.
    const std::string strReason = std::strerror(nShortage);
    // Space and quota get their own advice only for a salvage, which has to write a new file.
    // ENOSPC from a mere check falls through to the last text.
    if (fSalvage && (nShortage == ENOSPC || nShortage == EDQUOT))
        return FormatToString(TranslateText("%s is damaged, and its salvage needs more free space in %s (%s): %s is "
                                            "kept as it was. Free some space and start again to salvage it."),
                              strWalletFile, pathDataDir.string(), strReason, strWalletFile);
    if (fSalvage && nShortage == ENOMEM)
        return FormatToString(TranslateText("%s is damaged, and its salvage ran out of memory (%s): %s is kept as it "
                                            "was. Start again with more memory to salvage it."),
                              strWalletFile, strReason, strWalletFile);
    if (nShortage == ENOMEM)
        return FormatToString(TranslateText("%s could not be checked: out of memory (%s). Nothing was changed; start "
                                            "again with more memory."),
                              strWalletFile, strReason);
    // Takes the remaining codes: EACCES with fSalvage false, for example, reads "could not be
    // checked" with the permission error as the reason.
    return FormatToString(TranslateText("%s could not be %s (%s): nothing was changed. Check its permissions and the "
                                        "file system."),
                          strWalletFile, fSalvage ? TranslateText("salvaged") : TranslateText("checked"), strReason);
}

bool OpenWalletDatabaseEnvironment(const fs::path& pathDataDir)
{
    if (walletDbEnv.Open(pathDataDir))
        return true;
    // Must be asked before the directory is touched: moving the logs aside cures no lack of
    // memory, and would part the environment from logs it may still recover from.
    if (walletDbEnv.OpenRanOutOfMemory())
        return StartupError(OutOfMemoryText("the wallet's database environment could not be opened"));
    // A log directory the library cannot recover from is set aside, not deleted.
    const fs::path pathDatabase = pathDataDir / "database";
    // The time in the name keeps directories set aside by different starts apart: at time 1000 the
    // name is database.1000.bak.
    const fs::path pathBackup = pathDataDir / FormatToString("database.%d.bak", GetTimeOrMock());
    boost::system::error_code ec;
    // A rename error goes into ec instead of being thrown, so whether start-up continues rests on
    // the second Open alone.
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

    boost::system::error_code ec;
    const fs::path pathWallet = pathDataDir / strWalletFile;
    // Mode "r+b" asks for reading and writing but neither creates nor truncates, so the probe
    // leaves the content as it is. A missing file skips the probe.
    if (fs::exists(pathWallet, ec)) {
        // A file the process may not use is no damage: neither checked nor set aside.
        FILE* file = std::fopen(pathWallet.string().c_str(), "r+b");
        if (file == nullptr) {
            FileSystemObstacle obstacle;
            obstacle.path = pathWallet;
            obstacle.strReason = std::strerror(errno);
            return StartupError(FileSystemObstacleText(obstacle, TranslateText("wallet")));
        }
        std::fclose(file);
    }

    // Zero stands for no shortage. Only a nonzero code after a failed salvage leads to
    // ShortageText.
    int nShortage = 0;
    if (GetArgBool("-salvagewallet", false)) {
        if (!CWalletDB::Recover(walletDbEnv, strWalletFile, true, &nShortage)) {
            if (nShortage != 0)
                return StartupError(ShortageText(strWalletFile, pathDataDir, nShortage, true));
            return false;
        }
    }

    // Existence is asked again, not remembered from above, because a salvage in between replaces
    // the file. With no file there is nothing to verify.
    if (fs::exists(pathWallet, ec)) {
        const CDBEnv::RecoverFunc recoverAll = &CWalletDB::Recover;
        const CDBEnv::VerifyOutcome outcome = walletDbEnv.VerifyFile(strWalletFile, recoverAll, &nShortage);
        if (outcome == CDBEnv::SALVAGED)
            StartupWarning(FormatToString(
                TranslateText("Warning: wallet.dat corrupt, data salvaged! Original wallet.dat saved as "
                              "wallet.{timestamp}.bak in %s; if your balance or transactions are incorrect you "
                              "should restore from a backup."),
                pathDataDir.string()));
        // Tested before the plain corruption case below, which would otherwise swallow the
        // shortages. SALVAGE_FAILED with ENOSPC asks for free space, while SALVAGE_FAILED with 0
        // reports a corrupt wallet. SALVAGED has only warned and goes on to the successful return.
        if (outcome == CDBEnv::NOT_VERIFIED || (outcome == CDBEnv::SALVAGE_FAILED && nShortage != 0))
            return StartupError(ShortageText(strWalletFile, pathDataDir, nShortage, outcome == CDBEnv::SALVAGE_FAILED));
        if (outcome == CDBEnv::SALVAGE_FAILED)
            return StartupError(TranslateText("wallet.dat corrupt, salvage failed"));
    }
    return true;
}
