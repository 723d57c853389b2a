#!/usr/bin/env python3
"""ZeroMQ latency on a daemon: the time from submitblock's reply to the receipt of the
block's hashblock and rawblock messages by the project's subscriber (tcp on loopback), over
one submission per block of a regression-test chain past an imported part, as p50, p99 and
max (goals: hashblock p50 <= 2 ms, p99 <= 10 ms). A message that arrives before the reply
counts as 0.

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
    ZELQ_ZMQ_SUBSCRIBER=build/src/test/zmq_subscriber \\
        python3 bench/zmq_latency.py build/src/zelquentd [--blocks 100]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support.options import take_int_option  # noqa: E402
from support import chainfile  # noqa: E402
from support.ports import reserve_port  # noqa: E402
from support.zmqsub import Subscriber  # noqa: E402

IMPORTED = 100
BLOCKS = 100


def bench(env):
    env.check_wallet_coins = False
    chain, magic = chainfile.regtest_chain(env, IMPORTED + BLOCKS)
    address = "tcp://127.0.0.1:%d" % reserve_port()
    node = chainfile.start_with_chain(env, chain[:IMPORTED], magic,
                                      ["-zmqpubhashblock=" + address, "-zmqpubrawblock=" + address])
    subscriber = Subscriber(env, [address])
    conn = node.connection(timeout=60)
    samples = {"hashblock": [], "rawblock": []}
    for block in chain[IMPORTED:]:
        daemon.check_equal(conn.call("submitblock", block.hex()), None, "submission of %s" % block.hash)
        replied = time.monotonic_ns()
        for _ in range(2):
            topic, _, _, received = subscriber.receive(timeout=10)
            samples[topic].append(max(0, received - replied) / 1e6)
    conn.close()
    subscriber.close()
    node.stop()

    print("topic       blocks   p50 ms   p99 ms   max ms  (submitblock reply -> receipt)")
    for topic, values in samples.items():
        values.sort()
        p50 = values[len(values) // 2]
        p99 = values[min(len(values) - 1, int(0.99 * len(values)))]
        print("%-10s %7d  %7.3f  %7.3f  %7.3f" % (topic, len(values), p50, p99, values[-1]))


if __name__ == "__main__":
    BLOCKS = take_int_option("--blocks", BLOCKS)
    daemon.main(bench, timeout=600)
