"""The wallet at start-up and under generate: a new data directory gets a default key with
purpose "receive" and a full key pool; generate pays the wallet and a restart loads every
transaction; a missing "bestblock" and -rescan rescan from genesis to the same count;
-zapwallettxes=1 keeps the transactions' metadata and =2 does not; -upgradewallet=10000
and a corrupt key record fail start-up with their texts and leave wallet.dat as it was;
while a large wallet loads, generate answers the warm-up error.

Records are read and edited with db5.3_dump and db5.3_load (db5.3-util).
"""

import os
import re

from daemon import RPCError, SkipTest, check, check_equal, main
from support.walletfile import record_type, records, rewrite_records, tools_present

KEYPOOL = 20


def file_bytes(netdir):
    with open(os.path.join(netdir, "wallet.dat"), "rb") as f:
        return f.read()


def wallet_size(node):
    sizes = re.findall(r"mapWallet\.size\(\) = (\d+)", node.run_log())
    return int(sizes[-1])


def start_ready(node):
    node.start()


def run(env):
    if not tools_present():
        raise SkipTest("db5.3_dump and db5.3_load are needed (db5.3-util)")

    # A new data directory: a default key labelled for receiving and a full pool.
    node = env.add_node(extra_args=["-keypool=%d" % KEYPOOL], start=False)
    start_ready(node)
    log = node.run_log()
    check("setKeyPool.size() = %d" % KEYPOOL in log, "the pool size line")
    node.stop()
    recs = records(node.netdir)
    types = [record_type(k) for k, _ in recs]
    check_equal(types.count("pool"), KEYPOOL, "pool records")
    check_equal(types.count("defaultkey"), 1, "default key record")
    purposes = [v for k, v in recs if record_type(k) == "purpose"]
    check_equal(purposes, [b"\x07receive"], "the default address's purpose")

    # generate pays the wallet; after a restart every transaction is loaded.
    start_ready(node)
    hashes = node.rpc("generate", 30)
    check_equal(len(hashes), 30, "blocks generated")
    node.stop()
    start_ready(node)
    check_equal(wallet_size(node), 30, "wallet transactions after the restart")
    node.stop()
    tx_before = [(k, v) for k, v in records(node.netdir) if record_type(k) == "tx"]
    check_equal(len(tx_before), 30, "tx records")

    # Without "bestblock", and with -rescan, the rescan starts at genesis.
    rewrite_records(node.netdir, lambda k, v: None if record_type(k) in ("bestblock", "tx") else v)
    start_ready(node)
    check("Rescanning last 30 blocks (from block 0)" in node.run_log(), "rescan from genesis without bestblock")
    check_equal(wallet_size(node), 30, "wallet transactions after the rescan")
    node.stop()
    node.extra_args.append("-rescan")
    start_ready(node)
    check("Rescanning last 30 blocks (from block 0)" in node.run_log(), "rescan from genesis with -rescan")
    check_equal(wallet_size(node), 30, "wallet transactions after -rescan")
    node.stop()
    node.extra_args.remove("-rescan")

    # -zapwallettxes=1 gives the rescanned transactions their records back as they were;
    # =2 does not keep the times and positions.
    tx_now = sorted((k, v) for k, v in records(node.netdir) if record_type(k) == "tx")
    for value, same in (("1", True), ("2", False)):
        node.extra_args.append("-zapwallettxes=" + value)
        start_ready(node)
        node.stop()
        node.extra_args.remove("-zapwallettxes=" + value)
        tx_after = sorted((k, v) for k, v in records(node.netdir) if record_type(k) == "tx")
        check_equal([k for k, _ in tx_after], [k for k, _ in tx_now], "zapped transactions found again")
        check_equal(tx_after == tx_now, same, "metadata kept with -zapwallettxes=" + value)
        tx_now = tx_after

    # A downgrade asked for fails start-up and leaves the file as it was.
    before = file_bytes(node.netdir)
    node.extra_args.append("-upgradewallet=10000")
    stderr = node.start_expecting_failure()
    node.extra_args.remove("-upgradewallet=10000")
    check("Cannot downgrade wallet" in stderr + node.run_log(), "the downgrade is refused")
    check(file_bytes(node.netdir) == before, "wallet.dat unchanged after the refused downgrade")

    # A corrupt key record: start-up fails at once and the file stays as it is.
    def break_key(key, value):
        if record_type(key) == "key":
            return value[:-1] + bytes([value[-1] ^ 1])
        return value
    rewrite_records(node.netdir, break_key)
    before = file_bytes(node.netdir)
    stderr = node.start_expecting_failure()
    check("Error loading wallet.dat: Wallet corrupted" in stderr + node.run_log(), "the corrupt wallet is reported")
    check(file_bytes(node.netdir) == before, "wallet.dat unchanged after the corrupt load")

    # While a large wallet loads, the wallet's commands wait like every other.
    node = env.add_node(extra_args=["-keypool=20000"], start=False)
    node.start(wait=False)
    node.wait_for_rpc()
    node.wait_for_log("init message: Loading wallet...")
    try:
        node.rpc("generate", 1)
        raise AssertionError("generate answered during the wallet load")
    except RPCError as e:
        check_equal(e.code, -28, "generate during the wallet load")
        check(e.message.startswith("Loading wallet..."), "the warm-up text: " + e.message)
    node.wait_for_log("Done loading", timeout=120)
    check_equal(len(node.rpc("generate", 1)), 1, "generate after the load")
    node.stop()


if __name__ == "__main__":
    main(run)
