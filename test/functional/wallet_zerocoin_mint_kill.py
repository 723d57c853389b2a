#!/usr/bin/env python3
"""SIGKILL during a mint, 20 times at random moments on a regtest node: after every
restart the next count never goes back and is beyond the count of every mint the wallet
holds, and no two held mints share a pubcoin; every mint whose command answered is still
held at the end, and a mint after the last restart uses a new count and a new pubcoin."""

import random
import threading
import time

from daemon import check, check_equal, main

RUNS = 20
# A mint takes a few tenths of a second here, its start-up on a busy machine longer.
KILL_WINDOW = 0.6


def run(env):
    node = env.add_node(extra_args=["-keypool=5"])
    # Proof-of-work blocks only: their times are real, so the node restarts on its own
    # clock. The wallet mints before the zerocoin start as after it.
    node.rpc("generate", 200)
    # A clean stop writes the chain state down: the kills below are about the wallet.
    node.stop()
    node.start()

    # Every count a run may use, by serial: the counts are those of this seed.
    derived = node.rpc("generatemintlist", 1, 3 * RUNS + 20)
    count_of_serial = {}
    for m in derived:
        count_of_serial[m["serial"].lstrip("0")] = m["count"]

    def count_of(serial_hex):
        return count_of_serial[serial_hex.lstrip("0")]

    answered = []
    rng = random.Random(49)
    last_next = node.rpc("dzzelqstate")["dzzelq_count"]
    for i in range(RUNS):
        replies = []

        def mint():
            try:
                replies.extend(node.rpc("mintzerocoin", 1))
            except Exception:
                # The kill breaks the connection, or the command fails: no mint answered.
                pass

        worker = threading.Thread(target=mint)
        worker.start()
        time.sleep(rng.uniform(0.0, KILL_WINDOW))
        node.kill()
        worker.join()
        answered.extend(r["pubcoinhash"] for r in replies)
        node.start()

        exported = node.rpc("exportzerocoins", True)
        counts = [count_of(m["s"]) for m in exported]
        next_count = node.rpc("dzzelqstate")["dzzelq_count"]
        check(next_count >= last_next, "run %d: the next count went back from %d to %d" % (i, last_next, next_count))
        check(all(c < next_count for c in counts), "run %d: a held mint at or beyond the next count %d: %s" %
              (i, next_count, counts))
        check_equal(len(set(m["p"] for m in exported)), len(exported), "run %d: distinct pubcoins" % i)
        last_next = next_count

    held = node.rpc("listmintedzerocoins", True)
    held_ids = {m["zZELQ ID"] for m in held}
    for pubcoinhash in answered:
        check(pubcoinhash in held_ids, "a mint that was answered is held: %s" % pubcoinhash)

    print("%d mints answered, %d counts used, %d killed runs" % (len(answered), last_next - 1, RUNS))
    exported_before = {m["p"] for m in node.rpc("exportzerocoins", True)}
    mint = node.rpc("mintzerocoin", 1)[0]
    check(mint["count"] >= last_next, "the mint after the runs uses a new count")
    exported_after = node.rpc("exportzerocoins", True)
    new = [m for m in exported_after if m["p"] not in exported_before]
    check_equal(len(new), 1, "the mint after the runs has a new pubcoin")
    node.stop()


if __name__ == "__main__":
    main(run, timeout=290)
