#!/usr/bin/env python3
"""Start-up and shutdown with a chain: a new data directory gets the genesis block; a second
daemon on the same directory fails on its lock and changes nothing; -loadblock imports the
chain tool's chain and -stopafterblockimport ends with status 0 and fee_estimates.dat
written; SIGTERM shuts down in order and the next start continues on the same tip;
-reindex rebuilds the same tip, also when a SIGTERM stopped it half-way; a damaged block
file, declined for a rebuild, ends start-up with one line and leaves the files as they
were."""

import hashlib
import os
import re
import signal

from daemon import REGTEST_GENESIS, check, check_equal, logged_tip, main
from support.chainfile import regtest_chain, write_import_file

CHAIN_LENGTH = 60


def file_digests(directory):
    """Every block and undo file of a node with the digest of its contents."""
    blocks = os.path.join(directory, "blocks")
    digests = {}
    for name in sorted(os.listdir(blocks)):
        if re.match(r"(blk|rev)\d{5}\.dat$", name):
            with open(os.path.join(blocks, name), "rb") as f:
                digests[name] = hashlib.sha256(f.read()).hexdigest()
    return digests


def check_order(log, lines, what):
    """The lines appear in the log in this order."""
    pos = 0
    for line in lines:
        found = log.find(line, pos)
        check(found >= 0, "%s: %r missing or out of order" % (what, line))
        pos = found + len(line)


def genesis_and_lock(env):
    node = env.add_node()
    log = node.run_log()
    check_equal(logged_tip(log), (REGTEST_GENESIS, 0), "tip of a new data directory")
    check("Waiting for genesis block" not in log, "the genesis block is written by the load, not imported")

    # A second daemon on the same directory waits for the lock, then gives up.
    second = env.add_node(start=False)
    second.datadir, second.netdir = node.datadir, node.netdir
    second.stderr_path = os.path.join(node.datadir, "stderr-second.txt")
    before = file_digests(node.netdir)
    cookie = open(os.path.join(node.netdir, ".cookie")).read() if os.path.exists(
        os.path.join(node.netdir, ".cookie")) else None
    line = ("Error: Cannot obtain a lock on data directory %s. ZELQuent Core is probably already running.\n"
            % node.netdir)
    check_equal(second.start_expecting_failure(timeout=40), line, "standard error of the second daemon")
    check(line in second.run_log(), "the lock error in debug.log")
    check_equal(file_digests(node.netdir), before, "block files after the second daemon")
    if cookie is not None:
        check_equal(open(os.path.join(node.netdir, ".cookie")).read(), cookie, "cookie after the second daemon")
    check(node.running(), "the first daemon still runs")
    node.stop()


def import_restart_reindex(env, chain_path, chain_tip):
    node = env.add_node(["-loadblock=" + chain_path, "-stopafterblockimport"], start=False)
    check_equal(node.run_to_exit(), 0, "exit status after -stopafterblockimport")
    log = node.run_log()
    check_equal(logged_tip(log), (chain_tip, CHAIN_LENGTH), "tip after the import")
    check_order(log, ["Importing blocks file \"%s\"..." % chain_path, "Stopping after block import",
                      "PrepareShutdown: In progress...", "Shutdown: done"], "import run")
    check(os.path.getsize(os.path.join(node.netdir, "fee_estimates.dat")) > 0, "fee_estimates.dat written")

    # A running node stops in order on SIGTERM; the next start continues on its tip.
    node.extra_args = []
    node.start()
    check_equal(logged_tip(node.run_log()), (chain_tip, CHAIN_LENGTH), "tip loaded at the restart")
    check_equal(node.terminate(), 0, "exit status after SIGTERM")
    check_order(node.run_log(), ["init message: Done loading", "PrepareShutdown: In progress...",
                                 "scheduler thread interrupt", "Shutdown: done"], "SIGTERM shutdown")
    node.start()
    check_order(node.run_log(), ["LoadBlockIndexDB: Last shutdown was prepared: 1",
                                 "LoadBlockIndexDB(): hashBestChain=%s height=%d" % (chain_tip, CHAIN_LENGTH)],
                "start after SIGTERM")
    node.stop()

    # The rebuild from the node's own block files reaches the same tip.
    node.extra_args = ["-reindex", "-stopafterblockimport"]
    check_equal(node.run_to_exit(), 0, "exit status of the reindex")
    log = node.run_log()
    check_order(log, ["Reindexing block file blk00000.dat...", "Reindexing finished"], "reindex")
    check_equal(logged_tip(log), (chain_tip, CHAIN_LENGTH), "tip after the reindex")

    # A reindex stopped by SIGTERM goes on at the next start, which needs no -reindex.
    node.extra_args = ["-reindex"]
    node.start(wait=False)
    node.wait_for_log("Reindexing block file blk00000.dat...")
    node.process.send_signal(signal.SIGTERM)
    node.wait_for_exit()
    stopped_early = "Reindexing finished" not in node.run_log()
    node.extra_args = ["-stopafterblockimport"]
    check_equal(node.run_to_exit(), 0, "exit status of the start after a stopped reindex")
    log = node.run_log()
    if stopped_early:
        check("Reindexing finished" in log, "the stopped reindex goes on")
    check_equal(logged_tip(log), (chain_tip, CHAIN_LENGTH), "tip after a stopped reindex")
    return node


def damaged_block_file(node, chain_tip):
    """The tip's block is damaged on disk: the start-up verification finds it."""
    blk = os.path.join(node.netdir, "blocks", "blk00000.dat")
    with open(blk, "r+b") as f:
        data = f.read()
        # The last record holds the tip; damage a byte of its transactions.
        magic = data[:4]
        last = data.rfind(magic)
        f.seek(last + 8 + 150)
        byte = data[last + 8 + 150]
        f.write(bytes([byte ^ 0xff]))
    before = file_digests(node.netdir)
    estimates = open(os.path.join(node.netdir, "fee_estimates.dat"), "rb").read()
    node.extra_args = []
    stderr = node.start_expecting_failure()
    line = "Error: Corrupted block database detected. Do you want to rebuild the block database now?\n"
    check_equal(stderr, line, "standard error after a damaged block")
    log = node.run_log()
    check(line in log, "the error in debug.log")
    check("Aborted block database rebuild. Exiting." in log, "the declined rebuild in debug.log")
    check_equal(file_digests(node.netdir), before, "block files after the failed start")
    check_equal(open(os.path.join(node.netdir, "fee_estimates.dat"), "rb").read(), estimates,
                "fee estimates after the failed start")


def test(env):
    genesis_and_lock(env)
    blocks, magic = regtest_chain(env, CHAIN_LENGTH)
    chain_path = os.path.join(env.tmpdir, "import.dat")
    write_import_file(chain_path, blocks, magic)
    chain_tip = blocks[-1].hash
    node = import_restart_reindex(env, chain_path, chain_tip)
    damaged_block_file(node, chain_tip)


if __name__ == "__main__":
    main(test)
