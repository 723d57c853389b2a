#!/usr/bin/env python3
"""Start-up of a node on the chain tool's 300 blocks, from exec to "init message: Done
loading", against its floor: the exec of the daemon (zelquentd -version loads the same
binary and libraries and exits) plus opening and reading every LevelDB database that the
node opens (bench_leveldb_scan on the same data directory, which prints its own time).
Goal: start-up <= 4x the floor. Timed with and without a wallet; the wallet's first start
(which makes its mint pool, deriving the zerocoin parameter sets) is not timed. Medians.

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/startup.py build/src/zelquentd [--runs 9] [--scan build/bench/bench_leveldb_scan]
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import chainfile  # noqa: E402
from support.options import take_int_option, take_text_option  # noqa: E402

LENGTH = 300
RUNS = 9
SCAN = None


def start_to_done_loading(node):
    """Seconds from the exec of the node to its "Done loading" line; the node is stopped."""
    started = time.monotonic()
    node.start(wait=False)
    deadline = started + daemon.DEFAULT_TIMEOUT
    while "init message: Done loading" not in node.run_log():
        if node.process.poll() is not None or time.monotonic() > deadline:
            raise daemon.TestFailure("node%d did not finish its start-up" % node.index)
        time.sleep(0.002)
    elapsed = time.monotonic() - started
    node.stop()
    return elapsed


def floor(env, node, scan):
    """(exec, LevelDB open and scan) in seconds, medians over RUNS."""
    execs, scans = [], []
    for _ in range(RUNS):
        started = time.monotonic()
        # Its exit status is that of a start-up that did not run (1).
        subprocess.run([env.zelquentd, "-version"], stdout=subprocess.DEVNULL, timeout=daemon.TIMEOUT_SECONDS)
        execs.append(time.monotonic() - started)
        out = subprocess.run([scan, node.netdir], capture_output=True, text=True, check=True,
                             timeout=daemon.TIMEOUT_SECONDS).stdout
        scans.append(float(out.split()[0]) / 1000)
    return statistics.median(execs), statistics.median(scans)


def bench(env):
    env.check_wallet_coins = False
    # Built beside the daemon's folder unless named.
    scan = SCAN or os.path.join(os.path.dirname(env.zelquentd), "..", "bench", "bench_leveldb_scan")
    chain, magic = chainfile.regtest_chain(env, LENGTH)
    path = os.path.join(env.tmpdir, "startup.dat")
    chainfile.write_import_file(path, chain, magic)
    for args, what in (([], "with a wallet"), (["-disablewallet"], "without a wallet")):
        node = env.add_node(args + ["-loadblock=" + path, "-stopafterblockimport"], start=False)
        daemon.check_equal(node.run_to_exit(), 0, "exit status after the import")
        node.extra_args = args
        start_to_done_loading(node)
        startup = statistics.median(start_to_done_loading(node) for _ in range(RUNS))
        exec_time, scan_time = floor(env, node, scan)
        print("start-up %s to Done loading: %.1f ms; floor %.1f ms (exec %.1f + LevelDB open and scan %.1f): "
              "%.2fx (goal <= 4)" % (what, startup * 1000, (exec_time + scan_time) * 1000, exec_time * 1000,
                                     scan_time * 1000, startup / (exec_time + scan_time)))


if __name__ == "__main__":
    RUNS = take_int_option("--runs", RUNS)
    SCAN = take_text_option("--scan", None)
    daemon.main(bench, timeout=600)
