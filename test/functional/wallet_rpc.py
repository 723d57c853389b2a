"""The wallet commands on real nodes: generate then getwalletinfo; addresses, accounts and
output locks; signmessage checked by verifymessage; validateaddress; backups to a folder, a
file and over a symlink; dumpwallet (a new file of mode 0600, an existing file and a symlink
refused) and importwallet on a second node with the same addresses, labels and balance;
encryptwallet stopping the node, a locked restart, a timed unlock that runs out, wrong and
changed pass phrases, the anonymize-only unlock; wallet-signed signrawtransaction. A marker
pass phrase and private key never reach debug.log under -debug=1, nor wallet.dat and the
database folder in plain form after encryption.
"""

import os
import stat
import time

from daemon import RPCError, check, check_equal, main
from support.regtest import unbase58check

PASSPHRASE = "marker-phrase-7f3a91c2"
NEW_PASSPHRASE = "second-marker-phrase-55e0"
LABELS = ["plain", "with space", "per%cent", "del\x7fchar", ""]


def wallet_files_hold(node, needle):
    """Whether wallet.dat or any file of the database folder holds the bytes, anywhere in
    the file (free page space and log files included). A file that a stopping node removes
    meanwhile holds nothing."""
    paths = [os.path.join(node.netdir, "wallet.dat")]
    for folder, _, names in os.walk(os.path.join(node.netdir, "database")):
        paths += [os.path.join(folder, name) for name in names]
    for path in paths:
        try:
            with open(path, "rb") as f:
                if needle in f.read():
                    return True
        except FileNotFoundError:
            pass
    return False


def addresses_with_labels(node):
    """Every labelled address of the node's wallet, with its label."""
    result = {}
    for label in LABELS:
        for address in node.rpc("getaddressesbyaccount", label):
            result[address] = label
    return result


def run(env):
    node = env.add_node(extra_args=["-debug=1", "-keypool=5"])

    # generate, then the wallet's own view of it.
    node.rpc("generate", 30)
    info = node.rpc("getwalletinfo")
    check_equal(info["txcount"], 30, "wallet transactions after generate 30")
    check("unlocked_until" not in info, "no unlocked_until on a plain wallet")
    check_equal(info["keypoolsize"] >= 5, True, "a filled key pool")
    check(info["balance"] + info["immature_balance"] > 0, "the coinbases are the wallet's")

    # Addresses and accounts.
    labelled = {}
    for label in LABELS:
        labelled[node.rpc("getnewaddress", label)] = label
    for address, label in labelled.items():
        check_equal(node.rpc("getaccount", address), label, "the account of a new address")
    current = node.rpc("getaccountaddress", "savings")
    check_equal(node.rpc("getaccountaddress", "savings"), current, "the account address stays until paid")
    node.rpc("setaccount", current, "moved")
    check(node.rpc("getaccountaddress", "savings") != current, "the old account gets a new address")
    accounts = node.rpc("listaccounts")
    for name in ("plain", "with space", "moved", "savings"):
        check(name in accounts, "listaccounts lists %r" % name)
    node.rpc_error(-11, "Invalid account name", "getnewaddress", "*")

    # Output locks: of the wallet's first coinbase.
    block = node.rpc("getblock", node.rpc("getblockhash", 1))
    outpoint = {"txid": block["tx"][0], "vout": 0}
    check_equal(node.rpc("lockunspent", False, [outpoint]), True, "lockunspent")
    check_equal(node.rpc("listlockunspent"), [outpoint], "listlockunspent")
    node.rpc("lockunspent", True)
    check_equal(node.rpc("listlockunspent"), [], "all unlocked")

    # Signing, checked by the node's own verifier.
    signer = list(labelled)[0]
    signature = node.rpc("signmessage", signer, "hello, wallet")
    check_equal(node.rpc("verifymessage", signer, signature, "hello, wallet"), True, "verifymessage")
    check_equal(node.rpc("verifymessage", signer, signature, "hello, walle"), False, "another message")
    valid = node.rpc("validateaddress", signer)
    check(valid["ismine"] and "pubkey" in valid, "validateaddress of an own address")
    check_equal(valid["account"], labelled[signer], "validateaddress gives the account")

    # Backups: to a folder, a file, and over a symlink (which is replaced, not followed).
    backups = os.path.join(env.tmpdir, "backups")
    os.makedirs(backups)
    node.rpc("backupwallet", backups)
    check(os.path.isfile(os.path.join(backups, "wallet.dat")), "backup into a folder")
    node.rpc("backupwallet", os.path.join(backups, "copy.dat"))
    check(os.path.isfile(os.path.join(backups, "copy.dat")), "backup to a file")
    victim = os.path.join(env.tmpdir, "victim.txt")
    with open(victim, "w") as f:
        f.write("keep me")
    link = os.path.join(backups, "link.dat")
    os.symlink(victim, link)
    try:
        node.rpc("backupwallet", link)
    except RPCError:
        pass
    with open(victim) as f:
        check_equal(f.read(), "keep me", "the symlink's target is not overwritten")

    # The dump file: new, private, never over an existing file or through a symlink.
    dump = os.path.join(env.tmpdir, "dump.txt")
    reply = node.rpc("dumpwallet", dump)
    check_equal(reply["filename"], dump, "the dump's path")
    check_equal(stat.S_IMODE(os.stat(dump).st_mode), 0o600, "the dump's mode")
    node.rpc_error(-8, "Cannot open wallet dump file", "dumpwallet", dump)
    dump_link = os.path.join(env.tmpdir, "dump-link.txt")
    os.symlink(os.path.join(node.netdir, "wallet.dat"), dump_link)
    size_before = os.path.getsize(os.path.join(node.netdir, "wallet.dat"))
    node.rpc_error(-8, "Cannot open wallet dump file", "dumpwallet", dump_link)
    check_equal(os.path.getsize(os.path.join(node.netdir, "wallet.dat")), size_before, "wallet.dat untouched")
    with open(dump, encoding="latin-1") as f:
        text = f.read()
    check("label=with%20space " in text and "label=per%25cent " in text and "label=del\x7fchar " in text,
          "labels are encoded in the dump")

    # importwallet on a second node that has the same chain: same addresses, labels, balance.
    other = env.add_node(extra_args=["-keypool=5"])
    for height in range(1, node.rpc("getblockcount") + 1):
        other.rpc("submitblock", node.rpc("getblock", node.rpc("getblockhash", height), False))
    check_equal(other.rpc("getblockcount"), node.rpc("getblockcount"), "the second node's chain")
    other.rpc("importwallet", dump)
    imported = addresses_with_labels(other)
    for address, label in addresses_with_labels(node).items():
        # The second node's own default key comes on top.
        check_equal(imported.get(address), label, "the label of %s after importwallet" % address)
    check_equal(other.rpc("getwalletinfo")["balance"], node.rpc("getwalletinfo")["balance"],
                "balance after importwallet")
    other.stop()

    # Wallet-signed signrawtransaction of a mature coinbase.
    mature = node.rpc("getblock", node.rpc("getblockhash", 2))["tx"][0]
    value = node.rpc("gettxout", mature, 0)["value"]
    raw = node.rpc("createrawtransaction", [{"txid": mature, "vout": 0}], {signer: float(value) - 1})
    signed = node.rpc("signrawtransaction", raw)
    check_equal(signed["complete"], True, "the wallet signs its own coinbase's spend")
    unsigned = node.rpc("signrawtransaction", raw, None, [])
    check_equal(unsigned["complete"], False, "no keys at all with an empty key list")

    # Encryption stops the node; the restart is locked.
    key_text = node.rpc("dumpprivkey", signer)
    key_bytes = unbase58check(key_text)[1:33]
    check(wallet_files_hold(node, key_bytes), "the plain key's bytes in the files before encryption")
    check_equal(node.rpc("encryptwallet", PASSPHRASE),
                "wallet encrypted; zelquent server stopping, restart to run with encrypted wallet. The keypool has "
                "been flushed, you need to make a new backup.", "encryptwallet's reply")
    # Once encryption has answered, neither the rewritten file nor a database log holds the
    # key's 32 raw bytes: not in a record, not in free page space (the stopping node may
    # still be writing, or removing the logs).
    check(not wallet_files_hold(node, key_bytes), "the plain key's bytes in the files right after encryption")
    node.wait_for_exit()
    check(not wallet_files_hold(node, key_bytes), "the plain key's bytes in the files after encryption")
    node.start()
    locked_text = "Error: Please enter the wallet passphrase with walletpassphrase first."
    node.rpc_error(-13, locked_text, "dumpprivkey", signer)
    check_equal(node.rpc("getwalletinfo")["unlocked_until"], 0, "unlocked_until while locked")
    node.rpc_error(-14, "Error: The wallet passphrase entered was incorrect.", "walletpassphrase", "wrong", 5)

    node.rpc("walletpassphrase", PASSPHRASE, 5)
    check_equal(node.rpc("dumpprivkey", signer), key_text, "the same key after encryption")
    check(node.rpc("getwalletinfo")["unlocked_until"] > 0, "a deadline while unlocked")
    time.sleep(6)
    node.rpc_error(-13, locked_text, "dumpprivkey", signer)
    check_equal(node.rpc("getwalletinfo")["unlocked_until"], 0, "unlocked_until after the relock")

    # Staking and anonymization only: the keys stay out of reach.
    node.rpc("walletpassphrase", PASSPHRASE, 0, True)
    node.rpc_error(-13, locked_text, "dumpprivkey", signer)
    node.rpc_error(-17, "Error: Wallet is already unlocked.", "walletpassphrase", PASSPHRASE, 0, True)
    node.rpc("walletlock")

    # A changed pass phrase works after a restart; the old one does not.
    node.rpc("walletpassphrasechange", PASSPHRASE, NEW_PASSPHRASE)
    node.stop()
    node.start()
    node.rpc_error(-14, "Error: The wallet passphrase entered was incorrect.", "walletpassphrase", PASSPHRASE, 5)
    node.rpc("walletpassphrase", NEW_PASSPHRASE, 60)
    check_equal(node.rpc("dumpprivkey", signer), key_text, "the key after the change")
    node.rpc("walletlock")
    node.stop()

    # No secret in the log, at -debug=1, nor in plain form in the wallet's files.
    log = node.debug_log()
    for secret in (PASSPHRASE, NEW_PASSPHRASE, key_text):
        check(secret not in log, "a secret in debug.log")
        check(not wallet_files_hold(node, secret.encode()), "a secret in the wallet's files")
    check(not wallet_files_hold(node, key_bytes), "the plain key's bytes in the files after the restarts")


if __name__ == "__main__":
    main(run)
