#!/usr/bin/env python3
"""Shutdown benchmark: the time from SIGTERM to the process's exit on an idle node with a
250-block regression-test chain, over several starts of the same node, as p50 and max;
then the same with idle keep-alive RPC connections open (each has had one call answered),
and the ratio of the two medians, which should stay near 1 (the connections are closed at
shutdown rather than waited for).

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/shutdown_exit.py build/src/zelquentd [--rounds 5]
"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support.options import take_int_option  # noqa: E402
from support import chainfile  # noqa: E402

CHAIN = 250
ROUNDS = 5
KEEP_ALIVE_CONNECTIONS = 4


def one_stop(node, keep_alive=0):
    """Milliseconds from SIGTERM to exit, the node idle with its chain loaded and
    keep_alive idle keep-alive connections open."""
    daemon.check_equal(node.rpc("getblockcount"), CHAIN, "the loaded chain")
    connections = [node.connection() for _ in range(keep_alive)]
    for conn in connections:
        conn.call("getblockcount")
    # Idle: no request in flight and the start-up work (import, flushes) long over.
    time.sleep(0.5)
    sent = time.perf_counter()
    node.process.send_signal(signal.SIGTERM)
    code = node.process.wait(timeout=daemon.DEFAULT_TIMEOUT)
    exited = time.perf_counter()
    for conn in connections:
        conn.close()
    daemon.check_equal(code, 0, "exit status after SIGTERM")
    return (exited - sent) * 1000


def series(node, keep_alive, first):
    """ROUNDS stops, the first one given; sorted."""
    samples = [first]
    for _ in range(ROUNDS - 1):
        node.start()
        daemon.require_chain(node)
        samples.append(one_stop(node, keep_alive))
    samples.sort()
    return samples


def bench(env):
    env.check_wallet_coins = False
    chain, magic = chainfile.regtest_chain(env, CHAIN)
    node = chainfile.start_with_chain(env, chain, magic)
    plain = series(node, 0, one_stop(node))
    node.start()
    daemon.require_chain(node)
    kept = series(node, KEEP_ALIVE_CONNECTIONS, one_stop(node, KEEP_ALIVE_CONNECTIONS))
    print("stops   p50 ms   max ms  (SIGTERM -> exit, idle node, %d blocks)" % CHAIN)
    for samples, what in ((plain, "no RPC connection open"),
                          (kept, "%d idle keep-alive RPC connections open" % KEEP_ALIVE_CONNECTIONS)):
        print("%5d  %7.1f  %7.1f  %s" % (len(samples), samples[len(samples) // 2], samples[-1], what))
    ratio = kept[len(kept) // 2] / plain[len(plain) // 2]
    print("ratio of the medians, keep-alive / none: %.2f" % ratio)


if __name__ == "__main__":
    ROUNDS = take_int_option("--rounds", ROUNDS)
    daemon.main(bench, timeout=600)
