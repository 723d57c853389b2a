#ifndef ZELQUENT_WALLET_WALLETBACKUP_H
#define ZELQUENT_WALLET_WALLETBACKUP_H

// Copies of the wallet file: a backup to a destination with an optional dated copy into
// -backuppath (pruned to -custombackupthreshold), and the automatic zerocoin backups that
// rotate through ten files in "backups" and also go to -zzelqbackuppath.

#include <string>

#include <boost/filesystem/path.hpp>

/** What a backup needs of its wallet. */
class CWalletBackupSource
{
public:
    virtual ~CWalletBackupSource() {}
    /** False for a wallet without a file. */
    virtual bool IsFileBacked() const = 0;
    virtual std::string GetWalletFile() const = 0;
    /** The wallet's backup notification: success, message. */
    virtual void NotifyWalletBacked(bool fSuccess, const std::string& strMessage) = 0;
};

/**
 * Copies the wallet file, once it is idle and detached, to the destination (a directory
 * gets the wallet file's name inside it); with fEnableCustom also a dated copy into
 * -backuppath, after which the oldest dated copies of this wallet beyond the threshold
 * are deleted. Refuses the wallet file itself, anything in "database" and the daemon's
 * other existing files. False when the main copy failed, or the file stayed busy 60 s.
 */
bool BackupWallet(CWalletBackupSource& wallet, const std::string& strDest, bool fEnableCustom);
/** Copies through a temporary file (0600, synced, renamed over the destination). */
bool CopyWalletFile(CWalletBackupSource& wallet, const boost::filesystem::path& pathSrc,
                    const boost::filesystem::path& pathDest);
/** Logs the message verbatim and raises the wallet's notification with it. */
void AnnounceBackup(CWalletBackupSource& wallet, bool fSuccess, const std::string& strMessage);
/** The wallet file's name (with "-autozzelqbackup" before its extension when tagged)
 *  followed by the UTC time as ".%Y-%m-%d-%H-%M". */
std::string DatedBackupName(const std::string& strWalletFile, bool fzZELQAuto);
/** The automatic zerocoin backup: the next of the ten rotating files in "backups" (with
 *  the custom copy), then a copy to -zzelqbackuppath when set. */
void AutoZerocoinBackup(CWalletBackupSource& wallet);

#endif // ZELQUENT_WALLET_WALLETBACKUP_H
