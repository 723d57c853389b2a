#!/usr/bin/env python3
"""Sync and relay between daemons on loopback, with the goals they are held to:

- B's sync of the chain tool's 299 blocks from A (B -connect A), against A's own import
  of the same file with -loadblock: B's rate >= 50 % of the import rate. Blocks B
  downloaded more than once are counted (goal 0).
- Block relay latency over blocks submitted on A (the first 200 blocks imported, proof of
  work): A -> B p50 <= 100 ms, p95 <= 250 ms; A -> C through B reported.

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/p2p_sync.py build/src/zelquentd [--blocks 40]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import chainfile, regtest  # noqa: E402
from support.options import take_int_option  # noqa: E402

LENGTH = 299
RELAY_BASE = 200
BLOCKS = 40


def height_or_none(node):
    try:
        return node.rpc("getblockcount")
    except (OSError, daemon.RPCError):
        return None  # not answering yet, or warming up


def wait_for_height(node, height, timeout=120):
    deadline = time.monotonic() + timeout
    while (height_or_none(node) or 0) < height:
        if time.monotonic() > deadline:
            raise daemon.TestFailure("node%d stuck below height %d" % (node.index, height))
        time.sleep(0.005)
    return time.monotonic()


def sync_rate(env, chain, magic):
    path = os.path.join(env.tmpdir, "bench-import.dat")
    chainfile.write_import_file(path, chain, magic)
    # Both from the start of the process: the start-up is the same for both.
    a = env.add_node(["-loadblock=" + path], start=False)
    started = time.monotonic()
    a.start(wait=False)
    imported = wait_for_height(a, LENGTH) - started
    a.wait_for_log("init message: Done loading", what="A's start-up")
    b = env.add_node(["-connect=127.0.0.1:%d" % a.p2p_port, "-debug=net"], start=False)
    started = time.monotonic()
    b.start(wait=False)
    synced = wait_for_height(b, LENGTH) - started
    received = [line.split("received block ")[1].split()[0] for line in b.debug_log().splitlines()
                if "received block " in line]
    duplicates = len(received) - len(set(received))
    print("A's import of %d blocks (-loadblock), from process start: %.3f s, %.0f blocks/s"
          % (LENGTH, imported, LENGTH / imported))
    print("B's sync from A, from process start: %.3f s, %.0f blocks/s = %.0f %% of the import rate (goal >= 50 %%)"
          % (synced, LENGTH / synced, 100 * imported / synced))
    print("blocks B downloaded more than once: %d (goal 0)" % duplicates)
    a.stop()
    b.stop()


def relay_latency(env, chain, magic):
    a = chainfile.start_with_chain(env, chain[:RELAY_BASE], magic)
    b = env.add_node(["-connect=127.0.0.1:%d" % a.p2p_port])
    c = env.add_node(["-connect=127.0.0.1:%d" % b.p2p_port])
    daemon.sync_blocks([a, b, c], timeout=60)
    pay_script = regtest.pay_to_key_script(regtest.public_key(regtest.test_secrets()[0]))
    samples = {"A -> B": [], "A -> C": []}
    for n in range(BLOCKS):
        tip = a.rpc("getblock", a.rpc("getbestblockhash"))
        coinbase = regtest.coinbase_tx(tip["height"] + 1, regtest.COIN, pay_script, n + 1)
        block, block_hash = regtest.block_bytes(tip["hash"], tip["time"] + 60, int(tip["bits"], 16),
                                                tip["acc_checkpoint"], [coinbase])
        daemon.check_equal(a.rpc("submitblock", block.hex()), None, "submitblock")
        submitted = time.monotonic()
        pending = {"A -> B": b, "A -> C": c}
        deadline = submitted + 30
        while pending:
            for what, node in list(pending.items()):
                if node.rpc("getbestblockhash") == block_hash:
                    samples[what].append((time.monotonic() - submitted) * 1000)
                    del pending[what]
            if time.monotonic() > deadline:
                raise daemon.TestFailure("block %d not relayed" % n)
    for node in (a, b, c):
        node.stop()
    print("relay     blocks   p50 ms   p95 ms   max ms  (goals A -> B: p50 <= 100, p95 <= 250)")
    for what, values in samples.items():
        values.sort()
        p50 = values[len(values) // 2]
        p95 = values[min(len(values) - 1, int(0.95 * len(values)))]
        print("%-8s %7d  %7.1f  %7.1f  %7.1f" % (what, len(values), p50, p95, values[-1]))


def bench(env):
    chain, magic = chainfile.regtest_chain(env, LENGTH)
    sync_rate(env, chain, magic)
    relay_latency(env, chain, magic)


if __name__ == "__main__":
    BLOCKS = take_int_option("--blocks", BLOCKS)
    daemon.main(bench, timeout=600)
