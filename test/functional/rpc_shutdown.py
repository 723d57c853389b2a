#!/usr/bin/env python3
"""Shutdown: stop and SIGTERM end the daemon promptly, also with requests in flight."""

import json
import signal
import threading
import time

from daemon import check, check_equal, main


def requests_in_flight(node, count):
    """Starts clients sending long batches; returns their threads."""
    batch = json.dumps([{"method": "help"}] * 200000)

    def client():
        try:
            conn = node.connection(timeout=60)
            conn.request(batch)
            conn.close()
        except Exception:
            pass  # the daemon may close the connection while it stops

    threads = [threading.Thread(target=client, daemon=True) for _ in range(count)]
    for t in threads:
        t.start()
    return threads


def test(env):
    # stop with batches running on every worker and more waiting in the queue.
    node = env.add_node(["-rpcthreads=2"])
    threads = requests_in_flight(node, 6)
    time.sleep(0.5)
    started = time.monotonic()
    check_equal(node.rpc("stop"), "ZELQuent server stopping", "stop")
    check_equal(node.wait_for_exit(timeout=15), 0, "exit status after stop")
    elapsed = time.monotonic() - started
    check(elapsed < 10, "stop took %.1f s" % elapsed)
    for t in threads:
        t.join(timeout=30)
    log = node.debug_log()
    check("Shutdown: done" in log, "the shutdown ran to its end")

    # A terminating signal asks for the same ordered shutdown.
    node.start()
    threads = requests_in_flight(node, 2)
    time.sleep(0.3)
    started = time.monotonic()
    node.process.send_signal(signal.SIGTERM)
    check_equal(node.wait_for_exit(timeout=15), 0, "exit status after SIGTERM")
    check(time.monotonic() - started < 10, "SIGTERM took too long")
    for t in threads:
        t.join(timeout=30)
    check(node.debug_log().count("Shutdown: done") == 2, "the second shutdown ran to its end")


if __name__ == "__main__":
    main(test)
