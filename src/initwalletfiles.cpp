/*
 * Handles the wallet file and the chain folders purely as files, through boost::filesystem. The
 * backup step copies first and prunes afterwards, so a fresh copy is counted among the backups
 * kept. Copying, pruning and folder removal return nothing: the failures they catch go to the log,
 * and the caller cannot tell them from success.
 */
#include "initwalletfiles.h"

#include "fileutil.h"
#include "logging.h"
#include "utiltime.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <ctime>
#include <map>

namespace fs = boost::filesystem;

// Rebuilds the name from its last component and compares. "wallet.dat" gives "wallet" + ".dat" and
// matches; "sub/wallet.dat" gives the same "wallet.dat", differs from the input and is refused.
bool IsPlainWalletFileName(const std::string& strWalletFile)
{
    const fs::path path(strWalletFile);
    return strWalletFile == path.stem().string() + path.extension().string();
}

void BackupWalletFile(const fs::path& pathDataDir, const std::string& strWalletFile, int64_t nBackups)
{
    const fs::path pathBackups = pathDataDir / "backups";
    if (!fs::exists(pathBackups)) {
        boost::system::error_code ec;
        fs::create_directories(pathBackups, ec);
        // Narrowed only after a successful creation. Both calls share ec, so either failure
        // reaches the one log line below, and a folder that already existed keeps its permissions.
        if (!ec)
            fs::permissions(pathBackups, fs::owner_all, ec);
        if (ec)
            LogFormatted("Failed to create backup folder %s\n", ec.message());
    }

    // Clamped from both sides: -3 becomes 0 and 25 becomes 10.
    nBackups = std::max<int64_t>(0, std::min<int64_t>(nBackups, MAX_WALLET_BACKUPS));
    if (nBackups == 0 || !fs::exists(pathBackups))
        return;

    // The suffix holds a single dot, its first character. The pruning below relies on this: stem()
    // cuts a name at its last dot and so gives back the wallet file's full name.
    const std::string strSuffix = FormatDateTime(".%Y-%m-%d-%H-%M", GetTimeOrMock());
    fs::path pathSource = pathDataDir.string() + "/" + strWalletFile;
    fs::path pathBackup = pathBackups.string() + "/" + strWalletFile + strSuffix;
    pathSource.make_preferred();
    pathBackup.make_preferred();
    // Without a wallet file nothing is copied, but older backups are still pruned.
    if (fs::exists(pathSource)) {
        boost::system::error_code ecExists;
        if (fs::exists(pathBackup, ecExists)) {
            // A start within the same minute as the last one: its backup is kept, never
            // overwritten, and that is no failure.
            LogFormatted("Keeping this minute's backup %s\n", pathBackup);
        } else {
            try {
                // fail_if_exists also covers a file that appears after the check above: the copy
                // then throws instead of overwriting it.
                fs::copy_file(pathSource, pathBackup, fs::copy_option::fail_if_exists);
                LogFormatted("Creating backup of %s -> %s\n", pathSource, pathBackup);
            } catch (const fs::filesystem_error& e) {
                LogFormatted("Failed to create backup %s\n", e.what());
            }
        }
    }

    // The backups of this wallet file, by write time; equal times are all kept.
    std::multimap<std::time_t, fs::path> mapBackups;
    boost::system::error_code ec;
    // A listing error ends the loop with what was gathered so far. Pruning a partial list deletes
    // no file that the full list would have kept.
    for (fs::directory_iterator it(pathBackups, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& pathEntry = it->path();
        boost::system::error_code ecEntry;
        if (!fs::is_regular_file(pathEntry, ecEntry) || pathEntry.stem().string() != strWalletFile)
            continue;
        // A file whose time cannot be read is left out, so it is neither counted nor deleted.
        const std::time_t nTime = fs::last_write_time(pathEntry, ecEntry);
        if (!ecEntry)
            mapBackups.insert(std::make_pair(nTime, pathEntry));
    }
    int64_t nCounted = 0;
    // Walks from newest to oldest: with nBackups 10 and 12 files, the first ten are passed over
    // and the two oldest removed. Each removal has its own try, so one failure does not stop the
    // rest.
    for (auto it = mapBackups.rbegin(); it != mapBackups.rend(); ++it) {
        if (++nCounted <= nBackups)
            continue;
        try {
            fs::remove(it->second);
            LogFormatted("Old backup deleted: %s\n", it->second);
        } catch (const fs::filesystem_error& e) {
            LogFormatted("Failed to delete backup %s\n", e.what());
        }
    }
}

void DeleteChainFolders(const fs::path& pathDataDir)
{
    LogFormatted("Deleting blockchain folders blocks, chainstate, sporks and zerocoin\n");
    // One try spans the whole loop. If "chainstate" fails, "blocks" is already gone while "sporks"
    // and "zerocoin" stay.
    try {
        for (const char* pszFolder : {"blocks", "chainstate", "sporks", "zerocoin"}) {
            const fs::path path = pathDataDir / pszFolder;
            if (fs::exists(path)) {
                fs::remove_all(path);
                LogFormatted("-resync: folder deleted: %s\n", path);
            }
        }
    } catch (const fs::filesystem_error& e) {
        LogFormatted("Failed to delete blockchain folders %s\n", e.what());
    }
}
