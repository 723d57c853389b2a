#include "wallet/walletbackup.h"

#include "fileutil.h"
#include "logging.h"
#include "textformat.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/db.h"
#include "wallet/dbfiles.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

/**
 * The wallet as a backup sees it while it holds the environment lock: its notifications
 * wait until the lock is released, since their receivers may take the wallet's lock,
 * which is taken before the environment's.
 */
class CDeferredNotifications : public CWalletBackupSource
{
public:
    explicit CDeferredNotifications(CWalletBackupSource& walletIn) : wallet(walletIn) {}
    bool IsFileBacked() const override { return wallet.IsFileBacked(); }
    std::string GetWalletFile() const override { return wallet.GetWalletFile(); }
    void NotifyWalletBacked(bool fSuccess, const std::string& strMessage) override
    {
        vPending.emplace_back(fSuccess, strMessage);
    }
    void Deliver()
    {
        for (const auto& pending : vPending)
            wallet.NotifyWalletBacked(pending.first, pending.second);
        vPending.clear();
    }

private:
    CWalletBackupSource& wallet;
    std::vector<std::pair<bool, std::string>> vPending;
};

/** Makes the directory and its missing parents, each 0700; false with the text on error. */
bool CreatePrivateDirectories(const fs::path& path, std::string& strError)
{
    try {
        fs::path pathPart;
        for (const fs::path& part : path) {
            pathPart /= part;
            if (!fs::exists(pathPart))
                CreatePrivateDirectory(pathPart);
        }
        if (!fs::is_directory(path)) {
            strError = "cannot create directory " + path.string();
            return false;
        }
    } catch (const fs::filesystem_error& e) {
        strError = e.what();
        return false;
    }
    return true;
}

/** The path with its directory resolved (links included) and its last name kept as it
 *  is, so a link at the destination itself is not followed. */
fs::path ResolveParent(const fs::path& path)
{
    fs::path pathParent = path.parent_path();
    if (pathParent.empty())
        pathParent = fs::current_path();
    return fs::weakly_canonical(pathParent) / path.filename();
}

/** Whether the path lies inside the directory; sets the first name below it. */
bool IsInside(const fs::path& path, const fs::path& pathDir, std::string& strFirst)
{
    auto itDir = pathDir.begin();
    auto it = path.begin();
    for (; itDir != pathDir.end(); ++itDir, ++it) {
        if (it == path.end() || *it != *itDir)
            return false;
    }
    if (it == path.end())
        return false;
    strFirst = it->string();
    return true;
}

/** The daemon's own files: the wallet file, the environment's logs and the chain's
 *  folders, and whatever already exists at the top of the data directories (the
 *  configuration, the log, the lock, other wallets). */
bool IsDaemonFile(const fs::path& pathDest, const std::string& strWalletFile)
{
    const fs::path pathResolved = ResolveParent(pathDest);
    const fs::path pathNetDir = fs::weakly_canonical(GetDataDirectory(true));
    const fs::path pathBaseDir = fs::weakly_canonical(GetDataDirectory(false));
    std::string strFirst;
    if (IsInside(pathResolved, pathNetDir, strFirst)) {
        if (pathResolved == pathNetDir / strWalletFile)
            return true;
        for (const char* pszFolder : {"database", "blocks", "chainstate", "sporks", "zerocoin"})
            if (strFirst == pszFolder)
                return true;
    }
    boost::system::error_code ec;
    const bool fExists = fs::symlink_status(pathResolved, ec).type() != fs::file_not_found;
    return fExists && (pathResolved.parent_path() == pathNetDir || pathResolved.parent_path() == pathBaseDir);
}

/** ".YYYY-MM-DD-HH-MM", then any number of "(1)": the names dated backups get. */
bool IsDatedSuffix(const std::string& strSuffix)
{
    static const char szPattern[] = ".dddd-dd-dd-dd-dd";
    const size_t nLen = sizeof(szPattern) - 1;
    if (strSuffix.size() < nLen)
        return false;
    for (size_t i = 0; i < nLen; i++) {
        const bool fDigit = std::isdigit(static_cast<unsigned char>(strSuffix[i])) != 0;
        if (szPattern[i] == 'd' ? !fDigit : strSuffix[i] != szPattern[i])
            return false;
    }
    for (size_t i = nLen; i < strSuffix.size(); i += 3) {
        if (strSuffix.compare(i, 3, "(1)") != 0)
            return false;
    }
    return true;
}

/** After a new dated copy: deletes the oldest dated copies of this wallet until no more
 *  than the threshold remain. */
void PruneDatedBackups(CWalletBackupSource& wallet, const fs::path& pathDir, int nThreshold)
{
    const std::string strWalletFile = wallet.GetWalletFile();
    std::vector<std::pair<std::time_t, fs::path>> vBackups;
    try {
        for (fs::directory_iterator it(pathDir), end; it != end; ++it) {
            if (!fs::is_regular_file(it->symlink_status()))
                continue;
            const std::string strName = it->path().filename().string();
            if (strName.compare(0, strWalletFile.size(), strWalletFile) != 0 ||
                !IsDatedSuffix(strName.substr(strWalletFile.size())))
                continue;
            vBackups.emplace_back(fs::last_write_time(it->path()), it->path());
        }
    } catch (const fs::filesystem_error& e) {
        LogFormatted("%s\n", e.what());
        return;
    }
    std::stable_sort(vBackups.begin(), vBackups.end(),
                     [](const std::pair<std::time_t, fs::path>& a, const std::pair<std::time_t, fs::path>& b) {
                         return a.first < b.first;
                     });
    for (size_t i = 0; i + nThreshold < vBackups.size(); i++) {
        try {
            fs::remove(vBackups[i].second);
            LogFormatted("Old backup deleted: %s\n", vBackups[i].second);
        } catch (const fs::filesystem_error& e) {
            const std::string strMessage = FormatToString("Failed to delete backup %s\n", e.what());
            LogWriteString(strMessage);
            AnnounceBackup(wallet, false, strMessage);
        }
    }
}

/** The custom location of -backuppath or -zzelqbackuppath: a directory (no extension;
 *  made when missing, dated names inside) or a file. Empty when unset or not made. */
fs::path CustomBackupPath(CWalletBackupSource& wallet, const std::string& strOption, bool fzZELQAuto,
                          fs::path& pathDir)
{
    const std::string strPath = GetArgString(strOption, "");
    if (strPath.empty())
        return fs::path();
    fs::path pathCustom = strPath;
    if (!pathCustom.has_extension()) {
        pathDir = pathCustom;
        pathCustom = pathDir / DatedBackupName(wallet.GetWalletFile(), fzZELQAuto);
    } else {
        pathDir = pathCustom.parent_path();
    }
    std::string strError;
    if (!pathDir.empty() && !CreatePrivateDirectories(pathDir, strError)) {
        AnnounceBackup(wallet, false, strError + "\n");
        return fs::path();
    }
    return pathCustom;
}

} // namespace

void AnnounceBackup(CWalletBackupSource& wallet, bool fSuccess, const std::string& strMessage)
{
    LogWriteString(strMessage);
    wallet.NotifyWalletBacked(fSuccess, strMessage);
}

std::string DatedBackupName(const std::string& strWalletFile, bool fzZELQAuto)
{
    std::string strName = strWalletFile;
    if (fzZELQAuto) {
        const fs::path pathWallet(strWalletFile);
        strName = pathWallet.stem().string() + "-autozzelqbackup" + pathWallet.extension().string();
    }
    return strName + FormatDateTime(".%Y-%m-%d-%H-%M", GetTimeOrMock());
}

bool CopyWalletFile(CWalletBackupSource& wallet, const fs::path& pathSrc, const fs::path& pathDest)
{
    boost::system::error_code ec;
    if (fs::exists(pathDest, ec) && fs::equivalent(pathSrc, pathDest, ec)) {
        LogFormatted("cannot backup to wallet source file %s\n", pathDest.string());
        return false;
    }
    std::string strError;
    const bool fOk = CopyFileDurably(pathSrc, pathDest, strError);
    const std::string strMessage =
        fOk ? FormatToString("copied wallet.dat to %s\n", pathDest.string()) : FormatToString("%s\n", strError);
    LogWriteString(strMessage);
    AnnounceBackup(wallet, fOk, strMessage);
    return fOk;
}

bool BackupWallet(CWalletBackupSource& wallet, const std::string& strDest, bool fEnableCustom)
{
    if (!wallet.IsFileBacked())
        return false;
    const std::string strWalletFile = wallet.GetWalletFile();
    fs::path pathCustomDir;
    fs::path pathCustom;
    if (fEnableCustom)
        pathCustom = CustomBackupPath(wallet, "-backuppath", false, pathCustomDir);

    fs::path pathDest = strDest;
    boost::system::error_code ec;
    if (fs::is_directory(pathDest, ec))
        pathDest /= strWalletFile;
    const fs::path pathSrc = GetDataDirectory() / strWalletFile;
    if (IsDaemonFile(pathDest, strWalletFile)) {
        if (ResolveParent(pathDest) == fs::weakly_canonical(pathSrc))
            LogFormatted("cannot backup to wallet source file %s\n", pathDest.string());
        else
            LogFormatted("cannot backup to %s: a file of the daemon\n", pathDest.string());
        return false;
    }

    CDeferredNotifications deferred(wallet);
    const bool fResult = walletDbEnv.RunOnIdleFile(strWalletFile, "BackupWallet", [&]() {
        // Held until both copies are made: nothing reopens the file meanwhile.
        AssertLockHeld(walletDbEnv.cs_env);
        const bool fCopied = CopyWalletFile(deferred, pathSrc, pathDest);
        if (fCopied && !pathCustom.empty() && !IsDaemonFile(pathCustom, strWalletFile)) {
            // A name taken within the same minute gets "(1)" until it is free.
            while (fs::exists(fs::symlink_status(pathCustom, ec)) && pathCustomDir == pathCustom.parent_path() &&
                   pathCustom.has_extension() && IsDatedSuffix(pathCustom.extension().string()))
                pathCustom = pathCustom.string() + "(1)";
            // Copy first: a failed copy never costs an old backup.
            const bool fCustomCopied = CopyWalletFile(deferred, pathSrc, pathCustom);
            const int nThreshold = static_cast<int>(GetArgInt64("-custombackupthreshold", 1));
            if (fCustomCopied && nThreshold > 0)
                PruneDatedBackups(deferred, pathCustomDir, nThreshold);
        }
        return fCopied;
    });
    deferred.Deliver();
    return fResult;
}

void AutoZerocoinBackup(CWalletBackupSource& wallet)
{
    const fs::path pathBackups = GetDataDirectory() / "backups";
    fs::path pathSlot;
    for (int i = 0; i < 10; i++) {
        const fs::path pathThis = pathBackups / FormatToString("wallet-autozzelqbackup-%d.dat", i);
        boost::system::error_code ec;
        if (!fs::exists(pathThis, ec)) {
            pathSlot = pathThis;
            break;
        }
        if (i == 9) {
            pathSlot = pathBackups / "wallet-autozzelqbackup-0.dat";
            break;
        }
        const fs::path pathNext = pathBackups / FormatToString("wallet-autozzelqbackup-%d.dat", i + 1);
        if (fs::exists(pathNext, ec) && fs::last_write_time(pathNext, ec) < fs::last_write_time(pathThis, ec)) {
            pathSlot = pathNext;
            break;
        }
    }
    BackupWallet(wallet, pathSlot.string(), true);

    fs::path pathDir;
    const fs::path pathzZELQ = CustomBackupPath(wallet, "-zzelqbackuppath", true, pathDir);
    if (!pathzZELQ.empty())
        BackupWallet(wallet, pathzZELQ.string(), false);
}
