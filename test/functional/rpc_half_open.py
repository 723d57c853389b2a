#!/usr/bin/env python3
"""Half-open RPC requests cannot lock clients out: 200 connections that sent a request line
and one header and then nothing, and 200 that sent nothing at all, are held open (each one
the daemon closes is opened again at once) while a valid client calls every 0.5 s on a new
connection each time. The daemon's connection bound (-rpcmaxconnections, 100) is far
exceeded, yet at least 19 of 20 calls are answered, and every call after the attack. A
half-open connection is closed by the daemon within seconds, long before the server's
time-out (raised to 120 s here so that the two cannot be mistaken)."""

import http.client
import select
import socket
import threading
import time

from daemon import check, main

HALF_OPEN = 200
IDLE = 200
CALLS = 20
CALL_INTERVAL = 0.5
CALL_TIMEOUT = 5
# The daemon gives a connection 5 s for its first request; its check runs once a second.
CLOSE_LIMIT = 20
HALF_REQUEST = b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"


class Attack:
    """Holds the connections on a thread of its own until stopped."""

    def __init__(self, port):
        self.port = port
        self.stopping = threading.Event()
        self.sockets = []
        self.reopened = 0
        self.thread = threading.Thread(target=self.run)

    def open_one(self, half_open):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.settimeout(2)
        try:
            s.connect(("127.0.0.1", self.port))
            if half_open:
                s.sendall(HALF_REQUEST)
        except OSError:
            pass  # refused or reset at once: tried again on the next round
        return s, half_open

    def run(self):
        self.sockets = [self.open_one(True) for _ in range(HALF_OPEN)] + [self.open_one(False) for _ in range(IDLE)]
        while not self.stopping.wait(0.05):
            readable, _, _ = select.select([s for s, _ in self.sockets], [], [], 0)
            for i, (s, half_open) in enumerate(self.sockets):
                if s not in readable:
                    continue
                try:
                    closed = s.recv(4096) == b""
                except OSError:
                    closed = True
                if closed:
                    s.close()
                    self.sockets[i] = self.open_one(half_open)
                    self.reopened += 1

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join(timeout=30)
        for s, _ in self.sockets:
            s.close()


def calls_answered(node, count):
    answered = 0
    for _ in range(count):
        started = time.monotonic()
        try:
            conn = node.connection(timeout=CALL_TIMEOUT)
            try:
                conn.call("getblockcount")
                answered += 1
            finally:
                conn.close()
        except (OSError, http.client.HTTPException):
            pass
        time.sleep(max(0, CALL_INTERVAL - (time.monotonic() - started)))
    return answered


def test(env):
    node = env.add_node(["-rpcservertimeout=120"])

    lone = socket.create_connection(("127.0.0.1", node.rpc_port), timeout=CLOSE_LIMIT + 5)
    lone.sendall(HALF_REQUEST)
    opened = time.monotonic()
    try:
        closed = lone.recv(4096) == b""
    except OSError:
        closed = True
    waited = time.monotonic() - opened
    lone.close()
    check(closed and waited < CLOSE_LIMIT, "a half-open request is closed within %d s (%.1f s)" % (CLOSE_LIMIT, waited))

    with Attack(node.rpc_port) as attack:
        # Until the attack holds its connections.
        time.sleep(1)
        during = calls_answered(node, CALLS)
        check(attack.thread.is_alive(), "the attack ran throughout")
    print("during the attack: %d of %d calls answered; the daemon closed %d attacking connections"
          % (during, CALLS, attack.reopened))
    check(during >= CALLS - 1, "at least %d of %d calls answered during the attack" % (CALLS - 1, CALLS))
    after = calls_answered(node, CALLS)
    check(after == CALLS, "every call answered after the attack, %d of %d" % (after, CALLS))
    node.stop()


if __name__ == "__main__":
    main(test, timeout=200)
