#!/usr/bin/env python3
"""A full work queue answers 500 at once instead of growing."""

import json
import threading
import time

from daemon import check, check_equal, main


def test(env):
    node = env.add_node(["-rpcthreads=1", "-rpcworkqueue=1"])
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

        batch_thread = threading.Thread(target=run_batch)
        batch_thread.start()
        time.sleep(0.3)
        # This one waits in the queue ...
        queued = node.connection(timeout=120)
        queued_result = {}

        def run_queued():
            status, _, data = queued.request('{"method":"help","params":["stop"],"id":1}')
            queued_result["reply"] = (status, json.loads(data))

        queued_thread = threading.Thread(target=run_queued)
        queued_thread.start()
        time.sleep(0.1)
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
        # On a loaded machine the worker can finish the batch (or the queued request
        # can arrive late) before the third request comes: try a longer batch. A queue
        # that never fills is caught by the bound.
        check_equal(status, 200, "status of a request the queue had room for")
        check(elements < 5000000, "the queue never refused a request while the worker was busy")
        elements *= 4
    node.stop()


if __name__ == "__main__":
    main(test)
