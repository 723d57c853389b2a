#!/usr/bin/env python3
"""Shutdown: stop and SIGTERM end the daemon promptly, also with requests in flight."""

import json
import signal
import threading
import time

from daemon import check, check_equal, main


BATCH = 1000000


def batch_seconds(node, elements):
    conn = node.connection(timeout=600)
    started = time.monotonic()
    conn.request(json.dumps([{"method": "help"}] * elements))
    conn.close()
    return time.monotonic() - started


def requests_in_flight(node, count, replies):
    """Starts clients sending long batches; each appends the length of its reply array."""
    batch = json.dumps([{"method": "help"}] * BATCH)

    def client():
        try:
            conn = node.connection(timeout=600)
            status, _, data = conn.request(batch)
            replies.append((status, len(json.loads(data))))
            conn.close()
        except Exception as e:
            replies.append((None, repr(e)))

    threads = [threading.Thread(target=client, daemon=True) for _ in range(count)]
    for t in threads:
        t.start()
    return threads


def stops_promptly(node, request_stop):
    """Long batches run on two workers while the node is asked to stop: they end between
    elements, so the node is gone well before a batch could have finished."""
    # How long a whole batch would take here (build types and sanitizers differ a lot),
    # measured on a part of it: each element's reply carries the whole help text, so a
    # twentieth of the batch took minutes to answer and read.
    full_batch = batch_seconds(node, BATCH // 500) * 500
    replies = []
    threads = requests_in_flight(node, 2, replies)
    time.sleep(0.5)
    started = time.monotonic()
    request_stop()
    check_equal(node.wait_for_exit(timeout=max(60, full_batch * 2)), 0, "exit status")
    elapsed = time.monotonic() - started
    check(elapsed < max(5.0, full_batch / 2), "stopping took %.1f s; a whole batch takes %.1f s" % (elapsed, full_batch))
    for t in threads:
        t.join(timeout=60)
    for status, count in replies:
        # A batch is cut between elements, or, when the stop came before the worker took
        # it (a loaded machine), the connection closes unanswered; it never runs to its end.
        check(status is None or (status == 200 and count < BATCH),
              "a batch in flight ran to its end: %r" % ((status, count),))
    check(node.debug_log().count("Shutdown: done") >= 1, "the shutdown ran to its end")


def test(env):
    # Three workers: the stop command finds a free one beside the two batches.
    node = env.add_node(["-rpcthreads=3"])
    stops_promptly(node, lambda: check_equal(node.rpc("stop"), "ZELQuent server stopping", "stop"))
    # A terminating signal asks for the same ordered shutdown.
    node.start()
    stops_promptly(node, lambda: node.process.send_signal(signal.SIGTERM))
    check_equal(node.debug_log().count("Shutdown: done"), 2, "shutdowns")


if __name__ == "__main__":
    main(test)
