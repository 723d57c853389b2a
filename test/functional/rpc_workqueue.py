#!/usr/bin/env python3
"""A full work queue answers 500 at once instead of growing."""

import json
import threading
import time

from daemon import check, check_equal, main, wait_until

# What the node logs as the worker starts each call, and as the server takes in a request.
CALL_STARTED = "ThreadRPCServer method="
RECEIVED = "Received a POST request"


def test(env):
    # Those lines tell when the worker is on the batch and when the next request is queued:
    # fixed pauses can come too early on a busy machine, whatever the batch's length.
    node = env.add_node(["-rpcthreads=1", "-rpcworkqueue=1", "-debug=rpc", "-debug=http"])
    # A long batch keeps the only worker busy; the calibration doubles it until it lasts.
    elements = 20000
    while True:
        batch = json.dumps([{"method": "help"}] * elements)
        results = {}

        def run_batch():
            conn = node.connection(timeout=120)
            started = time.monotonic()
            status, _, data = conn.request(batch)
            results["batch"] = (status, len(json.loads(data)), time.monotonic() - started)
            conn.close()

        log = node.run_log()
        calls, received = log.count(CALL_STARTED), log.count(RECEIVED)
        batch_thread = threading.Thread(target=run_batch)
        batch_thread.start()
        wait_until(lambda: node.run_log().count(CALL_STARTED) > calls, what="the worker on the batch")
        # This one waits in the queue ...
        queued = node.connection(timeout=120)
        queued_result = {}

        def run_queued():
            status, _, data = queued.request('{"method":"help","params":["stop"],"id":1}')
            queued_result["reply"] = (status, json.loads(data))

        queued_thread = threading.Thread(target=run_queued)
        queued_thread.start()
        wait_until(lambda: node.run_log().count(RECEIVED) >= received + 2, what="the second request in the queue")
        # ... and this one finds the queue full.
        refused = node.connection(timeout=120)
        status, _, data = refused.request('{"method":"help"}')
        refused.close()
        batch_busy = batch_thread.is_alive()
        batch_thread.join()
        queued_thread.join()
        queued.close()

        check_equal(results["batch"][0], 200, "batch status")
        check_equal(results["batch"][1], elements, "batch replies")
        check_equal(queued_result["reply"][0], 200, "queued request")
        if batch_busy and status == 500:
            check_equal(data, b"Work queue depth exceeded", "body when the queue is full")
            break
        # On a loaded machine the worker can finish the batch before the third request
        # comes: try a longer batch. A queue that never fills is caught by the bound.
        check_equal(status, 200, "status of a request the queue had room for")
        check(elements < 5000000, "the queue never refused a request while the worker was busy")
        elements *= 4
    node.stop()


if __name__ == "__main__":
    main(test)
