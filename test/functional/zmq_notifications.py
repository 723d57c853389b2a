#!/usr/bin/env python3
"""ZeroMQ notifications of a node on an imported regression-test chain, read by the
project's subscriber: hashblock, rawblock and rawtx shared on one address and hashtx alone
on a second; sendrawtransaction and submitblock give the transactions' and the block's
hashes and bytes, each publisher counting its own sequence; a subscriber that stops
reading holds nothing up; stop ends the node within 2 s with subscribers connected. Then
the set-up checks: a publisher address that does not bind leaves the node running without
ZeroMQ, and one that is not loopback is warned about."""

import time

from daemon import check, check_equal, main
from support.chainfile import regtest_chain, start_with_chain
from support.ports import reserve_port
from support.zmqsub import Subscriber

IMPORTED = 100
LENGTH = 240


def by_topic(messages):
    topics = {}
    for topic, body, sequence, _ in messages:
        topics.setdefault(topic, []).append((body, sequence))
    return topics


def check_sequences(topics):
    for topic, entries in topics.items():
        sequences = [s for _, s in entries]
        check_equal(sequences, list(range(sequences[0], sequences[0] + len(sequences))),
                    "%s sequences without a gap" % topic)


def receive(subscriber, count):
    messages = [subscriber.receive() for _ in range(count)]
    # Nothing else comes.
    check_equal(subscriber.receive_all(quiet=0.3), [], "no further message")
    return by_topic(messages)


def publishing(env, node, chain, address_a, address_b):
    subscriber = Subscriber(env, [address_a, address_b])
    stalled = Subscriber(env, [address_a], stall=True)

    block = chain[IMPORTED]
    loose = list(zip(block.txs[1:], block.txids[1:]))
    check(len(loose) >= 1, "the chain tool's block carries spends")
    for tx, txid in loose:
        check_equal(node.rpc("sendrawtransaction", tx.hex()), txid, "sendrawtransaction")
    topics = receive(subscriber, 2 * len(loose))
    check_equal([b for b, _ in topics["rawtx"]], [tx for tx, _ in loose], "rawtx bodies")
    check_equal([b.hex() for b, _ in topics["hashtx"]], [txid for _, txid in loose], "hashtx bodies")
    # Both publishers saw the same notifications: equal counts, from the import on.
    check_equal([s for _, s in topics["rawtx"]], [s for _, s in topics["hashtx"]], "rawtx and hashtx sequences")
    first_tx_sequence = topics["rawtx"][0][1]
    check(first_tx_sequence > 0, "the import's transactions were published before")

    check_equal(node.rpc("submitblock", block.hex()), None, "submitblock")
    topics = receive(subscriber, 2 + 2 * len(block.txs))
    # Start-up may have published its tip already; the two block publishers count alike.
    check_equal([b for b, _ in topics["hashblock"]], [bytes.fromhex(block.hash)], "hashblock: the block's hash")
    check_equal([b for b, _ in topics["rawblock"]], [block.raw], "rawblock: the block's bytes")
    block_sequence = topics["hashblock"][0][1]
    check_equal(topics["rawblock"][0][1], block_sequence, "rawblock and hashblock sequences")
    check_equal([b for b, _ in topics["rawtx"]], block.txs, "rawtx of the block's transactions")
    check_equal([b.hex() for b, _ in topics["hashtx"]], block.txids, "hashtx of the block's transactions")
    check_equal(topics["rawtx"][0][1], first_tx_sequence + len(loose), "rawtx counts on")

    # The stalled subscriber holds nothing up: the rest of the chain goes through and the
    # reading subscriber gets every tip.
    started = time.monotonic()
    for later in chain[IMPORTED + 1:]:
        check_equal(node.rpc("submitblock", later.hex()), None, "submitblock of %s" % later.hash)
    elapsed = time.monotonic() - started
    later_blocks = chain[IMPORTED + 1:]
    messages = subscriber.receive_all(quiet=1.0)
    topics = by_topic(messages)
    check_equal([b.hex() for b, _ in topics["hashblock"]], [b.hash for b in later_blocks], "every later tip")
    check_equal([s for _, s in topics["hashblock"]], list(range(block_sequence + 1, block_sequence + 1 + len(later_blocks))),
                "hashblock sequences")
    check_sequences(topics)
    print("%d blocks submitted in %.1f s with a stalled subscriber" % (len(later_blocks), elapsed))

    started = time.monotonic()
    check_equal(node.rpc("stop"), "ZELQuent server stopping", "stop")
    check_equal(node.wait_for_exit(), 0, "exit status")
    stopped = time.monotonic() - started
    check(stopped < 2, "stop took %.1f s with subscribers connected" % stopped)
    subscriber.close()
    stalled.close()


def instant_locks():
    # hashtxlock and rawtxlock fire once a transaction lock completes: instant locks are
    # not built yet, so no lock ever completes.
    print("zmq_notifications: hashtxlock and rawtxlock: skipped until instant locks are built")


def set_up_failures(env):
    node = env.add_node(["-zmqpubrawtx=", "-zmqpubhashblock=tcp://127.0.0.1:%d" % reserve_port()])
    node.stop()
    log = node.run_log()
    check("zmq: Error: Failed to bind address, errno=" in log, "the bind error is logged")
    check("  Notifier pubrawtx failed (address = )" in log, "the failed notifier is logged")

    port = reserve_port()
    node = env.add_node(["-zmqpubhashtx=tcp://0.0.0.0:%d" % port])
    node.stop()
    check("-zmqpubhashtx=tcp://0.0.0.0:%d is not a loopback address" % port in node.run_log(),
          "the warning about a public endpoint")


def test(env):
    chain, magic = regtest_chain(env, LENGTH)
    address_a = "tcp://127.0.0.1:%d" % reserve_port()
    address_b = "tcp://127.0.0.1:%d" % reserve_port()
    node = start_with_chain(env, chain[:IMPORTED], magic,
                            ["-debug=zmq", "-zmqpubrawtx=" + address_a, "-zmqpubhashtx=" + address_b,
                             "-zmqpubrawblock=" + address_a, "-zmqpubhashblock=" + address_a])
    log = node.run_log()
    check_equal(log.count("zmq: Reusing socket for address %s" % address_a), 2, "one socket on the shared address")
    publishing(env, node, chain, address_a, address_b)
    instant_locks()
    set_up_failures(env)


if __name__ == "__main__":
    main(test)
