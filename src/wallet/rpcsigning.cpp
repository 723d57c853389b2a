/*
 * Signs a text with the key of one of the wallet's addresses, and copies the wallet file to a
 * given place. The two commands are independent of each other; both hold cs_main and the wallet
 * lock throughout and report failure by throwing.
 */
#include "wallet/rpcsigning.h"

#include "chainlocks.h"
#include "key.h"
#include "rpc/addresscommands.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "utilstrencodings.h"
#include "wallet/wallet.h"
#include "wallet/walletbackup.h"
#include "wallet/walletbackupsource.h"
#include "wallet/walletrpcguards.h"

#include <stdexcept>
#include <string>
#include <vector>

UniValue signmessage(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 2)
        throw std::runtime_error(
            "signmessage \"zelquentaddress\" \"message\"\n"
            "\nSign a message with the private key of an address" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"zelquentaddress\"  (string, required) The zelquent address to use for the private key.\n"
            "2. \"message\"         (string, required) The message to create a signature of.\n"
            "\nResult:\n"
            "\"signature\"          (string) The signature of the message encoded in base 64\n"
            "\nExamples:\n"
            "\nUnlock the wallet for 30 seconds\n" +
            HelpExampleCli("walletpassphrase", "\"mypassphrase\" 30") + "\nCreate the signature\n" +
            HelpExampleCli("signmessage", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" \"my message\"") +
            "\nVerify the signature\n" +
            HelpExampleCli("verifymessage", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" \"signature\" \"my message\"") +
            "\nAs json rpc\n" +
            HelpExampleRpc("signmessage", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\", \"my message\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    // Needed before GetKey: an encrypted wallet cannot give out a private key while it is locked.
    EnsureWalletIsUnlocked();

    const std::string strAddress = params[0].get_str();
    const std::string strMessage = params[1].get_str();
    const CKeyID keyID = SignerKeyID(strAddress);
    CKey key;
    // Also the answer for an address that is well formed but whose key the wallet does not hold,
    // such as one it only watches.
    if (!wallet.GetKey(keyID, key))
        throw JSONRPCError(RPC_WALLET_ERROR, "Private key not available");

    std::vector<unsigned char> vchSig;
    // A compact signature lets the public key be recovered from it, so a verifier needs just the
    // address, the signature and the message. Its 65 bytes become 88 characters of base64.
    if (!key.SignCompact(SignedMessageHash(strMessage), vchSig))
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Sign failed");
    return BytesToBase64(vchSig.data(), vchSig.size());
}

UniValue backupwallet(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "backupwallet \"destination\"\n"
            "\nSafely copies wallet.dat to destination, which can be a directory or a path with filename.\n"
            "\nArguments:\n"
            "1. \"destination\"   (string) The destination directory or file\n"
            "\nExamples:\n" +
            HelpExampleCli("backupwallet", "\"backup.dat\"") + HelpExampleRpc("backupwallet", "\"backup.dat\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strDest = params[0].get_str();
    WalletBackupSource source(wallet);
    // The locks taken above are still held during the copy. Success is answered with null, so the
    // caller learns of a failed copy only through the error.
    if (!BackupWallet(source, strDest, true))
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: Wallet backup failed!");
    return NullUniValue;
}
