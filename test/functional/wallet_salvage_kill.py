#!/usr/bin/env python3
"""Kills in the first moments of the automatic salvage of a damaged wallet.dat, each
followed at once by a start (in the same second, as a supervisor restarts a node): the
killed salvage may leave wallet.dat with a second name under the backup name the next
salvage wants. That start must load the wallet with every address and the balance, and
say "salvage failed" only when nothing could be salvaged (never here).

A first salvage, undisturbed, measures how long one takes; each run then damages the
wallet file again (bits flipped in a page of transactions), starts the node, waits for the
salvage's backup link ("Renamed wallet.dat to ...") and kills it after a random part of
that time (the first run at once). The seed is printed; ZELQ_SALVAGE_KILL_SEED repeats a
sequence and ZELQ_SALVAGE_KILL_RUNS sets the number of runs (10 by default)."""

import os
import random
import re
import signal
import time

from daemon import TestFailure, check, check_equal, main
from support.chainholdings import amount, check_wallet_kept
from support.walletfile import flip_bits

RUNS = int(os.environ.get("ZELQ_SALVAGE_KILL_RUNS", "10"))
ARGS = ["-keypool=20", "-txindex=1"]
LINKED = "Renamed wallet.dat to"


def wait_for_link(node, timeout=30):
    """Polls the log every millisecond until the salvage has linked its backup."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if LINKED in node.run_log():
            return time.monotonic()
        if not node.running():
            raise TestFailure("node%d exited with status %d before its salvage linked a backup" %
                              (node.index, node.process.returncode))
        time.sleep(0.001)
    raise TestFailure("no salvage within %d s" % timeout)


def start_damaged(node, master):
    with open(os.path.join(node.netdir, "wallet.dat"), "wb") as f:
        f.write(flip_bits(master))
    node.start(wait=False)


def what_the_kill_left(node, master):
    wallet = os.path.join(node.netdir, "wallet.dat")
    with open(wallet, "rb") as f:
        left = ["damaged wallet.dat" if f.read() == flip_bits(master) else "salvaged wallet.dat"]
    for name in os.listdir(node.netdir):
        if re.match(r"wallet\.[0-9.]+\.bak$", name) and os.path.samefile(wallet, os.path.join(node.netdir, name)):
            left.append("also " + name)
    if os.path.exists(wallet + ".salvage"):
        left.append("and wallet.dat.salvage")
    return ", ".join(left)


def check_loaded(node, run, addresses, balance):
    log = node.run_log()
    check("salvage failed" not in log, "run %d: the start says the salvage failed" % run)
    check_wallet_kept(node, "run %d" % run, addresses, balance)


def run_test(env):
    seed = int(os.environ.get("ZELQ_SALVAGE_KILL_SEED", str(time.time_ns() % 1000000007)))
    print("seed %d, %d runs" % (seed, RUNS))
    rng = random.Random(seed)
    node = env.add_node(extra_args=ARGS)
    node.rpc("generate", 40)
    addresses = [node.rpc("getnewaddress", "label %d" % i) for i in range(10)]
    for i, address in enumerate(addresses):
        node.rpc("sendtoaddress", address, 3 + i)
        if i % 3 == 2:
            node.rpc("generate", 1)
    node.rpc("generate", 1)
    balance = amount(node.rpc("getbalance"))
    node.stop()
    with open(os.path.join(node.netdir, "wallet.dat"), "rb") as f:
        master = f.read()

    start_damaged(node, master)
    linked = wait_for_link(node)
    node.wait_for_log("Salvage counts", what="the end of the salvage")
    span = time.monotonic() - linked
    node.wait_for_log("init message: Done loading", what="the end of start-up")
    check_loaded(node, -1, addresses, balance)
    node.stop()
    print("a salvage takes about %.3f s after its link" % span)

    print("run  kill after  left behind                           next start")
    for run in range(RUNS):
        start_damaged(node, master)
        wait_for_link(node)
        delay = 0 if run == 0 else rng.uniform(0, span)
        time.sleep(delay)
        node.process.send_signal(signal.SIGKILL)
        check_equal(node.wait_for_exit(), -signal.SIGKILL, "run %d: the kill" % run)
        left = what_the_kill_left(node, master)
        node.start()
        check_loaded(node, run, addresses, balance)
        backup = re.findall(LINKED + r" (\S+)", node.run_log())
        node.stop()
        print("%3d  %8.3fs  %-36s  %s" % (run, delay, left, "salvaged, backup " + backup[-1] if backup
                                           else "loaded as it was"), flush=True)


if __name__ == "__main__":
    main(run_test, timeout=280)
