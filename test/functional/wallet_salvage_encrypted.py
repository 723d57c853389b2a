#!/usr/bin/env python3
"""An encrypted wallet killed while it writes, then started with -salvagewallet: the
salvaged wallet must hold exactly the encrypted keys the file held, unlock and spend. The
kill points, each a few times at a random moment of that work: the key pool refilling
after an unlock, sends, new addresses. Then a key damaged in the file: walletpassphrase
answers an error that names the salvage's backup to put back, the wallet stays locked
and the node keeps running, at that unlock and the next.

The seed is printed; ZELQ_SALVAGE_ENCRYPTED_SEED repeats a run and ZELQ_SALVAGE_ENCRYPTED_RUNS
sets the kills per point (3 by default). Records are edited with db5.3_dump and db5.3_load."""

import os
import random
import re
import threading
import time

from daemon import RPCError, SkipTest, check, check_equal, main
from support.walletfile import record_type, rewrite_records, tools_present

RUNS = int(os.environ.get("ZELQ_SALVAGE_ENCRYPTED_RUNS", "3"))
PASSPHRASE = "a passphrase"
ARGS = ["-keypool=50"]
RPC_WALLET_ERROR = -4
CKEY_COUNTS = re.compile(r"Salvage counts ckey: read \d+ \(ordinary (\d+), aggressive \d+\), written (\d+)")


def refill_after_unlock(node):
    # A pool of 400 to fill after the unlock: the unlock's reply comes once it is full.
    node.rpc("walletpassphrase", PASSPHRASE, 1000)


def sends(node):
    node.rpc("walletpassphrase", PASSPHRASE, 1000)
    while True:
        node.rpc("sendtoaddress", node.rpc("getnewaddress"), 1)


def new_addresses(node):
    node.rpc("walletpassphrase", PASSPHRASE, 1000)
    while True:
        node.rpc("getnewaddress")


# (kill point, the work, the key pool of the killed run, how long the work may run before the kill)
KILL_POINTS = [("the key pool refilling after an unlock", refill_after_unlock, 400, 2.0),
               ("sends", sends, 50, 1.5), ("new addresses", new_addresses, 5, 1.0)]


def run_until_killed(node, work, delay):
    def target():
        try:
            work(node)
        except (OSError, RPCError, ValueError):
            pass
    thread = threading.Thread(target=target, daemon=True)
    thread.start()
    time.sleep(delay)
    node.kill()
    thread.join(timeout=30)


def salvage_unlock_and_spend(node, what):
    node.extra_args = ARGS + ["-salvagewallet"]
    node.start()
    counts = CKEY_COUNTS.search(node.run_log())
    check(counts is not None, "%s: the salvage logs its counts of encrypted keys" % what)
    ordinary, written = (int(n) for n in counts.groups())
    check_equal(written, ordinary, "%s: encrypted keys written against those the file holds" % what)
    node.rpc("walletpassphrase", PASSPHRASE, 1000)
    txid = node.rpc("sendtoaddress", node.rpc("getnewaddress"), 2)
    check(txid in node.rpc("getrawmempool"), "%s: the spend is in the memory pool" % what)
    node.rpc("walletlock")
    node.stop()
    return ordinary


def damaged_key(node):
    """The secret of one encrypted key (the tenth in the file) with a byte flipped:
    walletpassphrase names the backup, twice, and the node runs on."""
    count = [0]

    def flip_one(key, value):
        if record_type(key) != "ckey":
            return value
        count[0] += 1
        if count[0] != 10:
            return value
        return value[:20] + bytes([value[20] ^ 0x01]) + value[21:]
    rewrite_records(node.netdir, flip_one)
    check(count[0] > 10, "the wallet holds encrypted keys")
    backups = sorted((name for name in os.listdir(node.netdir) if re.match(r"wallet\.\d+(\.\d+)?\.bak$", name)),
                     key=lambda name: [int(n) for n in name.split(".")[1:-1]])
    check(backups, "the salvages left their backups")
    node.extra_args = ARGS
    node.start()
    for attempt in ("the first unlock", "the next unlock"):
        try:
            node.rpc("walletpassphrase", PASSPHRASE, 1000)
            raise AssertionError("%s of a damaged wallet succeeded" % attempt)
        except RPCError as e:
            check_equal(e.code, RPC_WALLET_ERROR, "%s: the error code" % attempt)
            check("damaged" in e.message and backups[-1] in e.message,
                  "%s: the error names the damage and the backup %s: %s" % (attempt, backups[-1], e.message))
        check(node.running(), "%s: the node still runs" % attempt)
        check(node.rpc("getwalletinfo")["unlocked_until"] == 0, "%s: the wallet stays locked" % attempt)
    node.stop()
    return backups[-1]


def run(env):
    if not tools_present():
        raise SkipTest("db5.3_dump and db5.3_load are needed (db5.3-util)")
    seed = int(os.environ.get("ZELQ_SALVAGE_ENCRYPTED_SEED", str(time.time_ns() % 1000000007)))
    print("seed %d, %d kills per point" % (seed, RUNS))
    rng = random.Random(seed)
    node = env.add_node(extra_args=ARGS)
    for _ in range(2):
        node.rpc("generate", 20)
    node.rpc("encryptwallet", PASSPHRASE)
    node.wait_for_exit()

    print("kill point                               kill after  encrypted keys salvaged")
    for name, work, keypool, longest in KILL_POINTS:
        for run_index in range(RUNS):
            node.extra_args = ["-keypool=%d" % keypool]
            node.start()
            delay = rng.uniform(0.05, longest)
            run_until_killed(node, work, delay)
            keys = salvage_unlock_and_spend(node, "%s, run %d" % (name, run_index))
            print("%-40s %8.3fs  %d" % (name, delay, keys), flush=True)
    print("a key damaged in the file: the error names %s" % damaged_key(node))


if __name__ == "__main__":
    main(run, timeout=280)
