#!/usr/bin/env python3
"""Block-wait benchmark: the time from a block's connection to the reply of a
waitfornewblock that another client has waiting, over one submission per block of a
regression-test chain (the chain tool's blocks past an imported part), as p50, p90 and max.

The connection is when the node logs the block's tip update, which it does before it wakes
the waiters; a thread tails debug.log for that line. (submitblock's own reply is no clock
for it: it can arrive after the waiter's.)

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/rpc_blockwait.py build/src/zelquentd [--blocks 100]
"""

import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support.options import take_int_option  # noqa: E402
from support import chainfile  # noqa: E402

IMPORTED = 100
BLOCKS = 100


class TipLogWatcher(threading.Thread):
    """Notes the moment each "UpdateTip: new best=<hash>" line shows up in debug.log."""

    MARK = b"UpdateTip: new best="

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.seen = {}
        self.cond = threading.Condition()
        self.stopping = False
        with open(self.path, "rb") as f:
            self.start_offset = f.seek(0, os.SEEK_END)

    def run(self):
        pending = b""
        with open(self.path, "rb") as f:
            f.seek(self.start_offset)
            while not self.stopping:
                chunk = f.read()
                if not chunk:
                    time.sleep(0.0001)
                    continue
                now = time.perf_counter()
                lines = (pending + chunk).split(b"\n")
                pending = lines.pop()
                for line in lines:
                    at = line.find(self.MARK)
                    if at >= 0:
                        block_hash = line[at + len(self.MARK):].split()[0].decode()
                        with self.cond:
                            self.seen[block_hash] = now
                            self.cond.notify_all()

    def connected_at(self, block_hash, timeout=15):
        with self.cond:
            self.cond.wait_for(lambda: block_hash in self.seen, timeout)
            daemon.check(block_hash in self.seen, "the tip update of %s was not logged" % block_hash)
            return self.seen[block_hash]


def one_wake_up(watcher, waiter_conn, submitter_conn, block):
    """Milliseconds from the block's connection (its tip update) to waitfornewblock's reply."""
    replied = {}

    def wait():
        replied["reply"] = waiter_conn.call("waitfornewblock", 10000)
        replied["at"] = time.perf_counter()

    thread = threading.Thread(target=wait, daemon=True)
    thread.start()
    # The waiter must be asleep in the node before the block arrives.
    time.sleep(0.02)
    daemon.check_equal(submitter_conn.call("submitblock", block.hex()), None, "submission of %s" % block.hash)
    thread.join(15)
    daemon.check(not thread.is_alive(), "waitfornewblock was not woken")
    daemon.check_equal(replied["reply"]["hash"], block.hash, "the waiter saw the submitted block")
    return (replied["at"] - watcher.connected_at(block.hash)) * 1000


def bench(env):
    env.check_wallet_coins = False
    chain, magic = chainfile.regtest_chain(env, IMPORTED + BLOCKS)
    node = chainfile.start_with_chain(env, chain[:IMPORTED], magic)
    waiter_conn = node.connection(timeout=60)
    submitter_conn = node.connection(timeout=60)
    watcher = TipLogWatcher(node.debug_log_path)
    watcher.start()
    samples = sorted(one_wake_up(watcher, waiter_conn, submitter_conn, block) for block in chain[IMPORTED:])
    watcher.stopping = True
    waiter_conn.close()
    submitter_conn.close()
    node.stop()

    def percentile(p):
        return samples[min(len(samples) - 1, int(p * len(samples)))]

    print("submissions   p50 ms   p90 ms   max ms  (tip update logged -> waitfornewblock reply)")
    print("%11d  %7.3f  %7.3f  %7.3f" % (len(samples), percentile(0.5), percentile(0.9), samples[-1]))


if __name__ == "__main__":
    BLOCKS = take_int_option("--blocks", BLOCKS)
    daemon.main(bench, timeout=600)
