#!/usr/bin/env python3
"""Sync and relay between daemons on loopback, with the goals they are held to:

- B's sync of the chain tool's 5,000-block zerocoin chain from A (B -connect A) to its
  exact tip, against A's own import of the same file with -loadblock: B's time <= 1.3 x
  the import's. Blocks B downloaded more than once are counted (goal 0).
- Block relay latency over blocks submitted on A (the first 200 blocks imported, proof of
  work): A -> B p50 <= 100 ms, p95 <= 250 ms; A -> C through B reported.
- Transaction relay: 1,000 transactions sent to A (sendrawtransaction) are in B's memory
  pool at >= 200 per second (from the first submission to the last one in B's pool).

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/p2p_sync.py build/src/zelquentd [--sync-blocks 5000] [--blocks 40] [--txs 1000]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import chainfile, regtest, spends  # noqa: E402
from support.options import take_int_option  # noqa: E402

LENGTH = 299
SYNC_LENGTH = 5000
RELAY_BASE = 200
BLOCKS = 40
TXS = 1000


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


def sync_rate(env):
    chain, magic = chainfile.regtest_chain(env, SYNC_LENGTH, zerocoin=True)
    length = len(chain)
    path = os.path.join(env.tmpdir, "bench-import.dat")
    chainfile.write_import_file(path, chain, magic)
    # Both from the start of the process: the start-up is the same for both.
    a = env.add_node(["-loadblock=" + path], start=False)
    started = time.monotonic()
    a.start(wait=False)
    imported = wait_for_height(a, length, timeout=600) - started
    a.wait_for_log("init message: Done loading", what="A's start-up")
    b = env.add_node(["-connect=127.0.0.1:%d" % a.p2p_port, "-debug=net"], start=False)
    started = time.monotonic()
    b.start(wait=False)
    synced = wait_for_height(b, length, timeout=600) - started
    daemon.check_equal(b.rpc("getbestblockhash"), chain[-1].hash, "B's tip")
    received = [line.split("received block ")[1].split()[0] for line in b.debug_log().splitlines()
                if "received block " in line]
    duplicates = len(received) - len(set(received))
    print("A's import of %d blocks (-loadblock), from process start: %.3f s, %.0f blocks/s"
          % (length, imported, length / imported))
    print("B's sync from A to the exact tip, from process start: %.3f s, %.0f blocks/s = %.2f x the import's time"
          " (goal <= 1.3)" % (synced, length / synced, synced / imported))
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
        block_hash, _ = spends.submit_block(a, [], n + 1, pay_script)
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
    tx_relay_rate(a, b, pay_script)
    for node in (a, b, c):
        node.stop()
    print("relay     blocks   p50 ms   p95 ms   max ms  (goals A -> B: p50 <= 100, p95 <= 250)")
    for what, values in samples.items():
        values.sort()
        p50 = values[len(values) // 2]
        p95 = values[min(len(values) - 1, int(0.95 * len(values)))]
        print("%-8s %7d  %7.1f  %7.1f  %7.1f" % (what, len(values), p50, p95, values[-1]))


def tx_relay_rate(a, b, pay_script):
    """TXS spends of one fan-out sent to A; the time until all are in B's pool."""
    secret = regtest.test_secrets()[0]
    secret_text = regtest.regtest_secret_text(secret, regtest.SECRET_KEY_VERSION)
    (address,) = a.rpc("decodescript", pay_script.hex())["addresses"]
    # The coinbase of the first block above, matured (proof of work ends at 250: only the
    # blocks still missing for the maturity are added).
    tip = a.rpc("getblock", a.rpc("getbestblockhash"))
    first = a.rpc("getblock", a.rpc("getblockhash", tip["height"] - BLOCKS + 1))
    coinbase_txid = first["tx"][0]
    for n in range(max(0, 21 - BLOCKS)):
        spends.submit_block(a, [], 10000 + n, pay_script, "a maturing block")
    daemon.sync_blocks([a, b], timeout=60)
    fan, each = spends.fan_out(a, coinbase_txid, regtest.COIN, pay_script, TXS, secret_text)
    fan_txid = a.rpc("sendrawtransaction", fan)
    daemon.wait_until(lambda: fan_txid in b.rpc("getrawmempool"), timeout=60, what="the fan-out in B's pool")
    txs = spends.spends_of_outputs(a, fan_txid, TXS, each, address, secret_text)
    txids = {regtest.txid_of(bytes.fromhex(t)) for t in txs}
    conn = a.connection(timeout=60)
    started = time.monotonic()
    for t in txs:
        conn.call("sendrawtransaction", t)
    sent = time.monotonic() - started
    daemon.wait_until(lambda: txids <= set(b.rpc("getrawmempool")), timeout=120, interval=0.01,
                      what="the spends in B's pool")
    elapsed = time.monotonic() - started
    conn.close()
    print("%d transactions sent to A in %.2f s; all in B's pool after %.2f s: %.0f per second (goal >= 200)"
          % (TXS, sent, elapsed, TXS / elapsed))


def bench(env):
    env.check_wallet_coins = False
    sync_rate(env)
    chain, magic = chainfile.regtest_chain(env, LENGTH)
    relay_latency(env, chain, magic)


if __name__ == "__main__":
    SYNC_LENGTH = take_int_option("--sync-blocks", SYNC_LENGTH)
    BLOCKS = take_int_option("--blocks", BLOCKS)
    TXS = take_int_option("--txs", TXS)
    daemon.main(bench, timeout=600)
