/*
 * Moves single private keys out of the wallet and into it, as plain or passphrase-encrypted text,
 * and adds scripts to watch. An export finds the key through HeldKeyOfAddress and encodes it. A
 * key import decodes the text, checks the key with VerifiedPubKey, labels its address and hands a
 * key new to the wallet to AddImportedKey, after which the chain may be scanned for its
 * transactions. The commands keep cs_main and the wallet's lock until they return, so a long scan
 * holds up other users of these locks.
 */
#include "wallet/rpckeys.h"

#include "allocators.h"
#include "base58.h"
#include "bip38.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "key.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "sync.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "wallet/ismine.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"

#include <stdexcept>
#include <string>

namespace {

/** The key of a key-id address the wallet holds: -5, -3 or -4 otherwise. */
CKey HeldKeyOfAddress(const CWallet& wallet, const std::string& strAddress)
{
    // The refusals tell three cases apart: text that does not decode, an address that decodes but
    // names no single key, such as a script address, and a key address whose key the wallet cannot
    // supply. Callers make sure first that the wallet is unlocked.
    CBase58Address address;
    if (!address.SetString(strAddress))
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address");
    CKeyID keyID;
    if (!address.GetKeyID(keyID))
        throw JSONRPCError(RPC_TYPE_ERROR, "Address does not refer to a key");
    CKey key;
    if (!wallet.GetKey(keyID, key))
        throw JSONRPCError(RPC_WALLET_ERROR, "Private key for address " + strAddress + " is not known");
    return key;
}

/** The active chain from its genesis block, new and known transactions alike. */
void RescanFromGenesis(CWallet& wallet) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // The scan starts at genesis because an imported key or script carries no date of first use.
    wallet.ScanForWalletTransactions(chainActive.Genesis(), true);
}

/** The public key of a valid key; a mismatch is a fault of the key code, not of the input. */
CPubKey VerifiedPubKey(const CKey& key)
{
    const CPubKey pubkey = key.GetPubKey();
    if (!key.VerifyPubKey(pubkey))
        throw std::logic_error("the public key of an imported key does not verify");
    return pubkey;
}

/** Adds a key the wallet did not hold, with creation time 1 in the record it writes, and
 *  makes later rescans skip no block. */
void AddImportedKey(CWallet& wallet, const CKey& key, const CPubKey& pubkey)
{
    // Set before AddKeyPubKey, so that the record it writes already carries the time. The value 1
    // is one second after the start of 1970 and so earlier than any block.
    wallet.mapKeyMetadata[pubkey.GetID()].nCreateTime = 1;
    if (!wallet.AddKeyPubKey(key, pubkey))
        throw JSONRPCError(RPC_WALLET_ERROR, "Error adding key to wallet");
    // Lowered only after the key was added, so a failed import does not make later rescans longer.
    wallet.nTimeFirstKey = 1;
}

} // namespace

// Returns the key in the text form that importprivkey reads. The unlock test comes before the
// address is parsed, so a locked wallet is reported first even if the address is malformed.
UniValue dumpprivkey(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "dumpprivkey \"zelquentaddress\"\n"
            "\nReveals the private key corresponding to 'zelquentaddress'.\n"
            "Then the importprivkey can be used with this output\n" +
            HelpRequiringPassphrase() +
            "\n\nArguments:\n"
            "1. \"zelquentaddress\"   (string, required) The zelquent address for the private key\n"
            "\nResult:\n"
            "\"key\"                (string) The private key\n"
            "\nExamples:\n" +
            HelpExampleCli("dumpprivkey", "\"myaddress\"") + HelpExampleCli("importprivkey", "\"mykey\"") +
            HelpExampleRpc("dumpprivkey", "\"myaddress\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked();
    const CKey key = HeldKeyOfAddress(wallet, params[0].get_str());
    CBase58Secret secret;
    secret.SetKey(key);
    return secret.ToString();
}

// The parameters are read and the key is checked before the wallet is changed, so a wrong type or
// a bad key leaves the wallet as it was.
UniValue importprivkey(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 3)
        throw std::runtime_error(
            "importprivkey \"zelquentprivkey\" ( \"label\" rescan )\n"
            "\nAdds a private key (as returned by dumpprivkey) to your wallet.\n" +
            HelpRequiringPassphrase() +
            "\n\nArguments:\n"
            "1. \"zelquentprivkey\"   (string, required) The private key (see dumpprivkey)\n"
            "2. \"label\"            (string, optional, default=\"\") An optional label\n"
            "3. rescan               (boolean, optional, default=true) Rescan the wallet for transactions\n"
            "\nNote: This call can take minutes to complete if rescan is true.\n"
            "\nExamples:\n"
            "\nDump a private key\n" +
            HelpExampleCli("dumpprivkey", "\"myaddress\"") + "\nImport the private key with rescan\n" +
            HelpExampleCli("importprivkey", "\"mykey\"") + "\nImport using a label and without rescan\n" +
            HelpExampleCli("importprivkey", "\"mykey\" \"testing\" false") + "\nAs a JSON-RPC call\n" +
            HelpExampleRpc("importprivkey", "\"mykey\", \"testing\", false"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked();

    const LockedString strSecret = SecretParam(params[0]);
    const std::string strLabel = params.size() > 1 ? params[1].get_str() : std::string();
    const bool fRescan = params.size() > 2 ? params[2].get_bool() : true;

    CBase58Secret secret;
    if (!secret.SetString(strSecret.c_str()))
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid private key encoding");
    const CKey key = secret.GetKey();
    // A correct encoding does not make a valid key: the number must also be at least 1 and below
    // the order of the secp256k1 curve.
    if (!key.IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Private key outside allowed range");
    const CPubKey pubkey = VerifiedPubKey(key);
    const CKeyID keyID = pubkey.GetID();

    wallet.MarkDirty();
    // The label is set before the test for a held key, so importing a key again can change its
    // label. That path returns without a scan, even when rescan is true. Without a label argument
    // the address is given an empty label.
    wallet.SetAddressBook(keyID, strLabel, "receive");
    if (wallet.HaveKey(keyID))
        return NullUniValue;
    AddImportedKey(wallet, key, pubkey);
    if (fRescan)
        RescanFromGenesis(wallet);
    return NullUniValue;
}

// Asks for no unlocked wallet, since a script is stored and no private key. The input is tried as
// an address first and as hex only when that fails.
UniValue importaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 3)
        throw std::runtime_error(
            "importaddress \"address\" ( \"label\" rescan )\n"
            "\nAdds an address or script (in hex) that can be watched as if it were in your wallet but cannot be "
            "used to spend.\n"
            "\nArguments:\n"
            "1. \"address\"          (string, required) The address, or an output script in hex of at most 10000 "
            "bytes\n"
            "2. \"label\"            (string, optional, default=\"\") An optional label\n"
            "3. rescan               (boolean, optional, default=true) Rescan the wallet for transactions\n"
            "\nNote: This call can take minutes to complete if rescan is true.\n"
            "\nExamples:\n"
            "\nImport an address with rescan\n" +
            HelpExampleCli("importaddress", "\"myaddress\"") + "\nImport using a label without rescan\n" +
            HelpExampleCli("importaddress", "\"myaddress\" \"testing\" false") + "\nAs a JSON-RPC call\n" +
            HelpExampleRpc("importaddress", "\"myaddress\", \"testing\", false"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);

    const std::string strInput = params[0].get_str();
    const CBase58Address address(strInput);
    CScript script;
    if (address.IsValid()) {
        script = GetScriptForDestination(address.Get());
    } else if (IsHexString(strInput)) {
        // Checked on the text: no larger buffer is decoded than is kept.
        if (strInput.size() / 2 > MAX_IMPORTED_SCRIPT_SIZE)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, script above 10000 bytes");
        // Two hex digits make one byte, so the test above lets 20000 digits through as 10000 bytes
        // and refuses 20002.
        const std::vector<unsigned char> vchScript = HexToBytes(strInput);
        script = CScript(vchScript.begin(), vchScript.end());
    } else {
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address or script");
    }

    const std::string strLabel = params.size() > 1 ? params[1].get_str() : std::string();
    const bool fRescan = params.size() > 2 ? params[2].get_bool() : true;

    // Refused before any change, because the wallet already follows a script it can spend from. A
    // script that is merely watched passes this test and is dealt with below.
    if (IsMine(wallet, script) == ISMINE_SPENDABLE)
        throw JSONRPCError(RPC_WALLET_ERROR, "The wallet already contains the private key for this address or script");
    // Only an address gets a label; for a raw script the label argument is read but not used. As
    // this comes before the test for a watched script, a repeated import can relabel the address,
    // and it then returns without a scan.
    if (address.IsValid())
        wallet.SetAddressBook(address.Get(), strLabel, "receive");
    if (wallet.HaveWatchOnly(script))
        return NullUniValue;

    wallet.MarkDirty();
    if (!wallet.AddWatchOnly(script))
        throw JSONRPCError(RPC_WALLET_ERROR, "Error adding address to wallet");
    if (fRescan) {
        // The scan comes first, so that transactions it adds to the wallet are there when
        // ReacceptWalletTransactions runs.
        RescanFromGenesis(wallet);
        wallet.ReacceptWalletTransactions();
    }
    return NullUniValue;
}

// The passphrase given here protects the exported text alone and need not be the wallet's own.
UniValue bip38encrypt(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 2)
        throw std::runtime_error(
            "bip38encrypt \"zelquentaddress\" \"passphrase\"\n"
            "\nEncrypts a private key corresponding to 'zelquentaddress'.\n" +
            HelpRequiringPassphrase() +
            "\n\nArguments:\n"
            "1. \"zelquentaddress\"   (string, required) The zelquent address for the private key (you must hold "
            "the key already)\n"
            "2. \"passphrase\"        (string, required) The passphrase you want the private key to be encrypted "
            "with - Valid special chars: !#$%&'()*+,-./:;<=>?`{|}~ \n"
            "\nResult:\n"
            "\"key\"                (string) The encrypted private key\n"
            "\nExamples:\n" +
            HelpExampleCli("bip38encrypt", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" \"mypasphrase\"") +
            HelpExampleRpc("bip38encrypt", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" \"mypasphrase\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked();

    const std::string strAddress = params[0].get_str();
    const LockedString strPassphrase = SecretParam(params[1]);
    const CKey key = HeldKeyOfAddress(wallet, strAddress);
    uint256 privKey = key.GetPrivKeyAs256();
    // BIP38 takes its salt from the address, so the address goes in with the key. The compressed
    // flag goes in too: one private key has two public key forms, each with its own address, and
    // without the flag a decryption could not tell which one was meant.
    const std::string strEncryptedKey = Bip38Encrypt(strAddress, strPassphrase, privKey, key.IsCompressed());
    // The plain copy of the key is overwritten as soon as the encrypted text exists, which is why
    // privKey is not const.
    WipeMemory(privKey.begin(), privKey.size());

    UniValue result(UniValue::VOBJ);
    result.pushKV("Addess", strAddress);
    result.pushKV("Encrypted Key", strEncryptedKey);
    return result;
}

// Imports as well as decrypts: on success the wallet holds the key, the chain has been scanned,
// and the reply carries the plain key in hex and its address. No parameter skips the scan.
UniValue bip38decrypt(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 2)
        throw std::runtime_error(
            "bip38decrypt \"zelquentaddress\" \"passphrase\"\n"
            "\nDecrypts and then imports password protected private key.\n" +
            HelpRequiringPassphrase() +
            "\n\nArguments:\n"
            "1. \"encryptedkey\"   (string, required) The encrypted private key\n"
            "2. \"passphrase\"     (string, required) The passphrase you want the private key to be encrypted "
            "with\n"
            "\nResult:\n"
            "\"key\"                (string) The decrypted private key\n"
            "\nExamples:\n" +
            HelpExampleCli("bip38decrypt", "\"encryptedkey\" \"mypassphrase\"") +
            HelpExampleRpc("bip38decrypt", "\"encryptedkey\" \"mypassphrase\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked();

    const std::string strEncryptedKey = params[0].get_str();
    const LockedString strPassphrase = SecretParam(params[1]);
    uint256 privKey;
    bool fCompressed = false;
    const bool fDecrypted = Bip38Decrypt(strPassphrase, strEncryptedKey, privKey, fCompressed);
    CKey key;
    UniValue result(UniValue::VOBJ);
    // A failed decryption is not thrown at once, so that the wipe below runs in that case too.
    // What needs the raw bytes, the hex text and the key object, is therefore made in this block.
    if (fDecrypted) {
        result.pushKV("privatekey", BytesToHex(privKey.begin(), privKey.end()));
        key.Set(privKey.begin(), privKey.end(), fCompressed);
    }
    WipeMemory(privKey.begin(), privKey.size());
    if (!fDecrypted)
        throw JSONRPCError(RPC_WALLET_ERROR, "Failed To Decrypt");
    if (!key.IsValid())
        throw JSONRPCError(RPC_WALLET_ERROR, "Private Key Not Valid");

    const CPubKey pubkey = VerifiedPubKey(key);
    const CKeyID keyID = pubkey.GetID();
    result.pushKV("Address", CBase58Address(keyID).ToString());

    wallet.MarkDirty();
    wallet.SetAddressBook(keyID, "", "receive");
    // Unlike importprivkey, which returns quietly, a key already held ends in an error here. Past
    // this point the key is new to the wallet, as AddImportedKey requires.
    if (wallet.HaveKey(keyID))
        throw JSONRPCError(RPC_WALLET_ERROR, "Key already held by wallet");
    AddImportedKey(wallet, key, pubkey);
    RescanFromGenesis(wallet);
    return result;
}
