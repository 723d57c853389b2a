#ifndef ZELQUENT_INITWALLETFILES_H
#define ZELQUENT_INITWALLETFILES_H

// Start-up's file steps around the wallet file, before any database is opened: the check
// that the wallet file lies in the data directory, the rotating backups of it in
// "backups", and -resync's removal of the chain's folders.

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>

/** At most this many backups of one wallet file are kept. */
static const int MAX_WALLET_BACKUPS = 10;

/** Whether the -wallet name is a plain file name (no directory part), so the file lies
 *  in the data directory. */
bool IsPlainWalletFileName(const std::string& strWalletFile);

/**
 * Makes the backup folder "backups" of the data directory when it is missing (mode 0700:
 * wallet backups hold keys), copies the wallet file into it under its name with the
 * current time appended (".%Y-%m-%d-%H-%M"; an existing backup of that name is kept and
 * the failure logged), then deletes the oldest backups of this wallet file beyond
 * nBackups, which is clamped to 0..MAX_WALLET_BACKUPS (0: no copy and no deletion).
 * Backups of other wallet files are never touched. File-system failures are logged and
 * start-up goes on.
 */
void BackupWalletFile(const boost::filesystem::path& pathDataDir, const std::string& strWalletFile,
                      int64_t nBackups);

/**
 * -resync: removes the folders "blocks", "chainstate", "sporks" and "zerocoin" of the data
 * directory with their contents, in that order, so the chain is loaded again from
 * nothing. A file-system failure stops the removal and is logged.
 */
void DeleteChainFolders(const boost::filesystem::path& pathDataDir);

#endif // ZELQUENT_INITWALLETFILES_H
