#!/usr/bin/env python3
"""An endless -loadblock file (/dev/zero: no message start anywhere, no end) must not hold up
the shutdown: SIGTERM while the import thread scans it ends the daemon with status 0
within 5 s."""

import time

from daemon import check, check_equal, main

SHUTDOWN_SECONDS = 5


def test(env):
    node = env.add_node(["-loadblock=/dev/zero"])
    node.wait_for_log('Importing blocks file "/dev/zero"', what="the import of /dev/zero")
    time.sleep(1)  # well into the scan
    check(node.running(), "the node runs while it imports")
    stopping = time.monotonic()
    status = node.terminate(timeout=60)
    took = time.monotonic() - stopping
    print("the shutdown took %.2f s" % took)
    check_equal(status, 0, "exit status")
    check(took < SHUTDOWN_SECONDS, "shutdown within %d s, took %.2f s" % (SHUTDOWN_SECONDS, took))


if __name__ == "__main__":
    main(test)
