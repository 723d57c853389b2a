/*
 * Handles the commands that encrypt the wallet, unlock it for a time, lock it and change its
 * passphrase. Each one fetches the wallet, chooses between usage text and work by the wallet's
 * encryption state, then takes cs_main and the wallet's lock and tests that state again before it
 * acts. CWallet does the cryptographic work, and this code turns the outcome into a reply or an
 * RPC error. Unlocking may schedule a relock; walletlock, and a failed passphrase change that left
 * the wallet locked, go through LockWalletNow.
 */
#include "wallet/rpcencryption.h"

#include "allocators.h"
#include "chainlocks.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "shutdown.h"
#include "sync.h"
#include "textformat.h"
#include "util.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletrelock.h"
#include "wallet/walletrpcguards.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <boost/filesystem/path.hpp>

namespace fs = boost::filesystem;

namespace {

/** The longest timed unlock, in seconds (about three years). */
const int64_t MAX_UNLOCK_SECONDS = 100000000;

/** The error of an unlock that the pass phrase could have made but the wallet file's
 *  state refused; the wallet stays locked, and the remedy is named. */
UniValue UnlockRefusal(const CWallet& wallet, UnlockFailure failure)
{
    // An unreadable seed is told apart first; any other failure value falls through to the advice
    // on replacing a damaged wallet file. Callers must not pass NONE, which stands for a wrong
    // passphrase and would be reported here as damage.
    if (failure == UnlockFailure::SEED_UNREADABLE)
        return JSONRPCError(RPC_WALLET_ERROR, "Error: The wallet's zerocoin seed could not be read; the wallet "
                                              "stays locked.");
    const fs::path pathDir = GetDataDirectory();
    const std::string strBackup = CWalletDB::NewestSalvageBackup(pathDir);
    // The remedy depends on what is on disk: without a salvage backup the text points to the
    // backups folder under the data directory, otherwise it names the newest salvage backup and
    // the file it replaces. Both forms begin with a verb, since the message below puts them after
    // "Stop the node and".
    const std::string strRemedy =
        strBackup.empty()
            ? FormatToString("restore %s from a backup (start-up keeps copies in %s)", wallet.strWalletFile,
                             (pathDir / "backups").string())
            : FormatToString("put %s back in place of %s: it is the original that a salvage set aside in %s",
                             strBackup, wallet.strWalletFile, pathDir.string());
    return JSONRPCError(RPC_WALLET_ERROR,
                        FormatToString("Error: The passphrase opens some of the wallet's keys but not all: %s is "
                                       "damaged, and the wallet stays locked. Stop the node and %s.",
                                       wallet.strWalletFile, strRemedy));
}

} // namespace

// The tests run in a fixed order: usage, encryption state, a repeated restricted unlock, the
// timeout, and only then the unlock itself. A request refused before the unlock leaves the lock
// state as it was.
UniValue walletpassphrase(const UniValue& params, bool fHelpOnly)
{
    CWallet& wallet = RPCWallet();
    // The usage text appears only for an encrypted wallet. For an unencrypted one a help request
    // returns true below, and a real call gets the encryption state error whatever its number of
    // parameters.
    if (wallet.IsCrypted() && (fHelpOnly || params.size() < 2 || params.size() > 3))
        throw std::runtime_error(
            "walletpassphrase \"passphrase\" timeout ( anonymizeonly )\n"
            "\nStores the wallet decryption key in memory for 'timeout' seconds.\n"
            "This is needed prior to performing transactions related to private keys such as sending ZELQs\n"
            "\nArguments:\n"
            "1. \"passphrase\"     (string, required) The wallet passphrase\n"
            "2. timeout          (numeric, required) The time to keep the decryption key in seconds; 0 keeps it\n"
            "                    until the wallet is closed.\n"
            "3. anonymizeonly    (boolean, optional, default=false) If true, sending functions are disabled: the\n"
            "                    unlock serves staking, automatic minting and anonymization only. This is an\n"
            "                    operator's guard, not a cryptographic boundary: the decryption key is in memory.\n"
            "\nNote:\n"
            "Issuing the walletpassphrase command while the wallet is already unlocked will set a new unlock\n"
            "time that overrides the old one.\n"
            "\nExamples:\n"
            "\nUnlock the wallet for 60 seconds\n" +
            HelpExampleCli("walletpassphrase", "\"my pass phrase\" 60") +
            "\nUnlock the wallet for 60 seconds but allow anonymization, automint, and staking only\n" +
            HelpExampleCli("walletpassphrase", "\"my pass phrase\" 60 true") +
            "\nLock the wallet again (before 60 seconds)\n" + HelpExampleCli("walletlock", "") +
            "\nAs json rpc call\n" + HelpExampleRpc("walletpassphrase", "\"my pass phrase\", 60"));
    if (fHelpOnly)
        return true;

    LOCK2(cs_main, wallet.cs_wallet);
    // Tested again because the first test ran without the locks. It also has to come before
    // params[0], as the parameter count is not checked for an unencrypted wallet.
    if (!wallet.IsCrypted())
        throw JSONRPCError(RPC_WALLET_WRONG_ENC_STATE,
                           "Error: running with an unencrypted wallet, but walletpassphrase was called.");

    const LockedString strWalletPass = SecretParam(params[0]);
    const bool fAnonymizeOnly = params.size() == 3 ? params[2].get_bool() : false;
    // Only a repeat of the same restricted unlock is refused. A restricted wallet asked for a full
    // unlock, or a fully unlocked one asked for a restricted unlock, goes on to Unlock with the
    // requested mode.
    if (!wallet.IsLocked() && wallet.fWalletUnlockAnonymizeOnly && fAnonymizeOnly)
        throw JSONRPCError(RPC_WALLET_ALREADY_UNLOCKED, "Error: Wallet is already unlocked.");

    const int64_t nTimeout = params[1].get_int64();
    if (nTimeout < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Timeout cannot be negative.");

    UnlockFailure failure = UnlockFailure::NONE;
    // The failure value separates two cases of a false return: NONE means that the passphrase was
    // wrong, anything else that the wallet's own data stood in the way.
    if (!wallet.Unlock(strWalletPass, fAnonymizeOnly, &failure)) {
        if (failure != UnlockFailure::NONE)
            throw UnlockRefusal(wallet, failure);
        throw JSONRPCError(RPC_WALLET_PASSPHRASE_INCORRECT, "Error: The wallet passphrase entered was incorrect.");
    }
    // Done right after the unlock, because an encrypted wallet can store new private keys only
    // while it is unlocked.
    wallet.TopUpKeyPool();

    // A timeout of 0 schedules no relock. A positive one is capped: 60 stays 60, and 200000000
    // becomes 100000000.
    if (nTimeout > 0)
        ScheduleWalletRelock(wallet, std::min(nTimeout, MAX_UNLOCK_SECONDS));
    return NullUniValue;
}

// The lock state is not tested beforehand, since the old passphrase comes with the call. An empty
// old or new passphrase is refused before the wallet is touched.
UniValue walletpassphrasechange(const UniValue& params, bool fHelpOnly)
{
    CWallet& wallet = RPCWallet();
    if (wallet.IsCrypted() && (fHelpOnly || params.size() != 2))
        throw std::runtime_error(
            "walletpassphrasechange \"oldpassphrase\" \"newpassphrase\"\n"
            "\nChanges the wallet passphrase from 'oldpassphrase' to 'newpassphrase'.\n"
            "\nArguments:\n"
            "1. \"oldpassphrase\"      (string, required) The current passphrase\n"
            "2. \"newpassphrase\"      (string, required) The new passphrase\n"
            "\nExamples:\n" +
            HelpExampleCli("walletpassphrasechange", "\"old one\" \"new one\"") +
            HelpExampleRpc("walletpassphrasechange", "\"old one\", \"new one\""));
    if (fHelpOnly)
        return true;

    LOCK2(cs_main, wallet.cs_wallet);
    if (!wallet.IsCrypted())
        throw JSONRPCError(RPC_WALLET_WRONG_ENC_STATE,
                           "Error: running with an unencrypted wallet, but walletpassphrasechange was called.");

    const LockedString strOldWalletPass = SecretParam(params[0]);
    const LockedString strNewWalletPass = SecretParam(params[1]);
    if (strOldWalletPass.empty() || strNewWalletPass.empty())
        throw std::runtime_error("walletpassphrasechange <oldpassphrase> <newpassphrase>\n"
                                 "Changes the wallet passphrase from <oldpassphrase> to <newpassphrase>.");

    UnlockFailure failure = UnlockFailure::NONE;
    // The follow-up on the lock state comes before either throw, as nothing after a throw would
    // run. When the wallet is still unlocked after a failure, LockWalletNow is not called.
    if (!wallet.ChangeWalletPassphrase(strOldWalletPass, strNewWalletPass, &failure)) {
        // The change locked the wallet: no deadline may claim otherwise.
        if (wallet.IsLocked())
            LockWalletNow(wallet);
        if (failure != UnlockFailure::NONE)
            throw UnlockRefusal(wallet, failure);
        throw JSONRPCError(RPC_WALLET_PASSPHRASE_INCORRECT, "Error: The wallet passphrase entered was incorrect.");
    }
    return NullUniValue;
}

// Locking a wallet that is already locked is no error: IsLocked is not tested and LockWalletNow
// runs either way.
UniValue walletlock(const UniValue& params, bool fHelpOnly)
{
    CWallet& wallet = RPCWallet();
    if (wallet.IsCrypted() && (fHelpOnly || params.size() != 0))
        throw std::runtime_error(
            "walletlock\n"
            "\nRemoves the wallet encryption key from memory, locking the wallet.\n"
            "After calling this method, you will need to call walletpassphrase again\n"
            "before being able to call any methods which require the wallet to be unlocked.\n"
            "\nExamples:\n"
            "\nSet the passphrase for 2 minutes to perform a transaction\n" +
            HelpExampleCli("walletpassphrase", "\"my pass phrase\" 120") +
            "\nPerform a send (requires passphrase set)\n" +
            HelpExampleCli("sendtoaddress", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" 1.0") +
            "\nClear the passphrase since we are done before 2 minutes is up\n" + HelpExampleCli("walletlock", "") +
            "\nAs json rpc call\n" + HelpExampleRpc("walletlock", ""));
    if (fHelpOnly)
        return true;

    LOCK2(cs_main, wallet.cs_wallet);
    if (!wallet.IsCrypted())
        throw JSONRPCError(RPC_WALLET_WRONG_ENC_STATE,
                           "Error: running with an unencrypted wallet, but walletlock was called.");
    LockWalletNow(wallet);
    return NullUniValue;
}

// The state tests are the reverse of those in the other commands: this one works only on an
// unencrypted wallet, and for an encrypted one a help request returns true without the usage text.
UniValue encryptwallet(const UniValue& params, bool fHelpOnly)
{
    CWallet& wallet = RPCWallet();
    if (!wallet.IsCrypted() && (fHelpOnly || params.size() != 1))
        throw std::runtime_error(
            "encryptwallet \"passphrase\"\n"
            "\nEncrypts the wallet with 'passphrase'. This is for first time encryption.\n"
            "After this, any calls that interact with private keys such as sending or signing\n"
            "will require the passphrase to be set prior the making these calls.\n"
            "Use the walletpassphrase call for this, and then walletlock call.\n"
            "If the wallet is already encrypted, use the walletpassphrasechange call.\n"
            "Note that this will shutdown the server.\n"
            "\nArguments:\n"
            "1. \"passphrase\"    (string) The pass phrase to encrypt the wallet with. It must be at least 1 "
            "character, but should be long.\n"
            "\nExamples:\n"
            "\nEncrypt you wallet\n" +
            HelpExampleCli("encryptwallet", "\"my pass phrase\"") +
            "\nNow set the passphrase to use the wallet, such as for signing or sending ZELQs\n" +
            HelpExampleCli("walletpassphrase", "\"my pass phrase\"") + "\nNow we can so something like sign\n" +
            HelpExampleCli("signmessage", "\"zelquentaddress\" \"test message\"") +
            "\nNow lock the wallet again by removing the passphrase\n" + HelpExampleCli("walletlock", "") +
            "\nAs a json rpc call\n" + HelpExampleRpc("encryptwallet", "\"my pass phrase\""));
    if (fHelpOnly)
        return true;

    LOCK2(cs_main, wallet.cs_wallet);
    // Has to come before params[0] is read, because the parameter count is not checked for an
    // encrypted wallet.
    if (wallet.IsCrypted())
        throw JSONRPCError(RPC_WALLET_WRONG_ENC_STATE,
                           "Error: running with an encrypted wallet, but encryptwallet was called.");

    const LockedString strWalletPass = SecretParam(params[0]);
    if (strWalletPass.empty())
        throw std::runtime_error("encryptwallet <passphrase>\n"
                                 "Encrypts the wallet with <passphrase>.");
    if (!wallet.EncryptWallet(strWalletPass))
        throw JSONRPCError(RPC_WALLET_ENCRYPTION_FAILED, "Error: Failed to encrypt the wallet.");

    // Reached only after the encryption succeeded, so a failed attempt does not stop the node. The
    // reply is still returned and tells the user to restart and to make a new backup.
    StartShutdown();
    return "wallet encrypted; zelquent server stopping, restart to run with encrypted wallet. The keypool has been "
           "flushed, you need to make a new backup.";
}
