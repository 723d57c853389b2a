#!/usr/bin/env python3
"""Block-wait benchmark: the time from submitblock's reply to the reply of a
waitfornewblock that another client has waiting, over one submission per block of a
regression-test chain (the chain tool's blocks past an imported part), as p50, p90 and max.

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/rpc_blockwait.py build/src/zelquentd [--blocks 100]
"""

import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import chainfile  # noqa: E402

IMPORTED = 100
BLOCKS = 100


def one_wake_up(node, waiter_conn, submitter_conn, block):
    """Milliseconds from submitblock's reply to waitfornewblock's."""
    replied = {}

    def wait():
        replied["reply"] = waiter_conn.call("waitfornewblock", 10000)
        replied["at"] = time.perf_counter()

    thread = threading.Thread(target=wait, daemon=True)
    thread.start()
    # The waiter must be asleep in the node before the block arrives.
    time.sleep(0.02)
    daemon.check_equal(submitter_conn.call("submitblock", block.hex()), None, "submission of %s" % block.hash)
    submitted = time.perf_counter()
    thread.join(15)
    daemon.check(not thread.is_alive(), "waitfornewblock was not woken")
    daemon.check_equal(replied["reply"]["hash"], block.hash, "the waiter saw the submitted block")
    return (replied["at"] - submitted) * 1000


def bench(env):
    chain, magic = chainfile.regtest_chain(env, IMPORTED + BLOCKS)
    node = chainfile.start_with_chain(env, chain[:IMPORTED], magic)
    waiter_conn = node.connection(timeout=60)
    submitter_conn = node.connection(timeout=60)
    samples = sorted(one_wake_up(node, waiter_conn, submitter_conn, block) for block in chain[IMPORTED:])
    waiter_conn.close()
    submitter_conn.close()
    node.stop()

    def percentile(p):
        return samples[min(len(samples) - 1, int(p * len(samples)))]

    print("submissions   p50 ms   p90 ms   max ms  (submitblock reply -> waitfornewblock reply)")
    print("%11d  %7.3f  %7.3f  %7.3f" % (len(samples), percentile(0.5), percentile(0.9), samples[-1]))


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--blocks" in args:
        i = args.index("--blocks")
        BLOCKS = int(args[i + 1])
        del args[i:i + 2]
    sys.argv = [sys.argv[0]] + args
    daemon.main(bench, timeout=600)
