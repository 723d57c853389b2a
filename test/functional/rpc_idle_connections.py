#!/usr/bin/env python3
"""Idle connections to the RPC port (no request, no credentials), 20,000 of them in waves of
more than the daemon's descriptor limit (lowered for the test, as is the connection bound):
the daemon keeps answering once they close, and its debug.log grows by less than 1 MB."""

import os
import resource
import socket
import time

from daemon import check, main, wait_until

DESCRIPTORS = 512
MAX_CONNECTIONS = 32
WAVE = 1000
# Each wave stays open this long before it is closed.
HOLD_SECONDS = 0.2
TOTAL = 20000
MAX_LOG_GROWTH = 1 << 20


def lower_descriptor_limit():
    resource.setrlimit(resource.RLIMIT_NOFILE, (DESCRIPTORS, DESCRIPTORS))


def test(env):
    # This process holds a wave at a time.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < WAVE + 100:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, WAVE + 200), hard))
    node = env.add_node(["-rpcmaxconnections=%d" % MAX_CONNECTIONS, "-maxconnections=8"], start=False)
    node.preexec_fn = lower_descriptor_limit
    node.start()
    log_before = os.path.getsize(node.debug_log_path)

    opened = 0
    refused = 0
    while opened < TOTAL:
        wave = []
        size = min(WAVE, TOTAL - opened)
        for _ in range(size):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.settimeout(10)
            try:
                s.connect(("127.0.0.1", node.rpc_port))
            except OSError:
                refused += 1
                s.close()
                continue
            wave.append(s)
        opened += size
        time.sleep(HOLD_SECONDS)
        for s in wave:
            s.close()
        check(node.running(), "the node runs after %d connections" % opened)
    print("%d connections tried in waves of %d, %d refused at connect" % (opened, WAVE, refused))

    # Once they are closed the daemon answers again (it finds closed idle ones within a second).
    wait_until(lambda: answers(node), timeout=30, what="an RPC answer after the flood")
    growth = os.path.getsize(node.debug_log_path) - log_before
    print("debug.log grew by %d bytes" % growth)
    check(growth < MAX_LOG_GROWTH, "debug.log grew by %d bytes, at most %d allowed" % (growth, MAX_LOG_GROWTH))
    node.stop()


def answers(node):
    try:
        return node.rpc("getblockcount") == 0
    except Exception:
        return False


if __name__ == "__main__":
    main(test)
