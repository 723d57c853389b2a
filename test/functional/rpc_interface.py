#!/usr/bin/env python3
"""JSON-RPC over HTTP: commands, statuses, keep-alive, size limits and stop."""

import json
import socket
import time

from daemon import basic_auth, check, check_equal, main

# The command list: groups "== Category ==" of usage lines in category order, the control
# group among them; the groups grow as commands are built.
HELP_CONTROL = "== Control ==\ngetinfo\nhelp ( \"command\" )\nstop"


class HelpList:
    """Stands for the full command list in a comparison: no hidden command is listed."""

    def __eq__(self, other):
        if not isinstance(other, str):
            return False
        groups = other.split("\n\n")
        return (HELP_CONTROL in groups and all(group.startswith("== ") for group in groups)
                and "\nwaitfornewblock" not in other)

    def __repr__(self):
        return "<the command list, with the group %r>" % HELP_CONTROL


HELP_LIST = HelpList()
HELP_STOP = "stop\n\nStop ZELQuent server."

# (what, HTTP method, body, auth: "good", "none", "lower" or "wrong", status, code, message or result)
CASES = [
    ("help", "POST", {"method": "help", "id": 1}, "good", 200, None, HELP_LIST),
    ("help stop", "POST", {"method": "help", "params": ["stop"], "id": "s"}, "good", 200, None, HELP_STOP),
    ("help unknown", "POST", {"method": "help", "params": ["nosuch"], "id": 2}, "good", 200, None,
     "help: unknown command: nosuch"),
    ("no header", "POST", {"method": "help", "id": 3}, "none", 401, None, None),
    ("lower-case scheme", "POST", {"method": "help", "id": 4}, "lower", 401, None, None),
    ("wrong password", "POST", {"method": "help", "id": 4}, "wrong", 401, None, None),
    ("GET", "GET", None, "good", 405, None, None),
    ("GET without credentials", "GET", None, "none", 405, None, None),
    ("invalid request", "POST", {"id": 5}, "good", 400, -32600, "Missing method"),
    ("params not an array", "POST", {"method": "help", "params": {}, "id": 6}, "good", 400, -32600,
     "Params must be an array"),
    ("unknown method", "POST", {"method": "nosuch", "id": 7}, "good", 404, -32601, "Method not found"),
    ("method of another case", "POST", {"method": "HELP", "id": 8}, "good", 404, -32601, "Method not found"),
    ("not JSON", "POST", "{not json", "good", 500, -32700, "Parse error"),
    ("nested too deep", "POST", "[" * 600 + "]" * 600, "good", 500, -32700, "Parse error"),
    ("deep id", "POST", '{"method":"help","id":' + "[" * 600 + "]" * 600 + "}", "good", 500, -32700,
     "Parse error"),
    ("scalar", "POST", "17", "good", 500, -32700, "Top-level object parse error"),
    ("handler error", "POST", {"method": "stop", "params": [1, 2], "id": 9}, "good", 500, -1, HELP_STOP),
]


def run_cases(node):
    auths = {
        "good": node.auth(),
        "none": None,
        "lower": "basic " + node.auth()[len("Basic "):],
        "wrong": basic_auth(node.user, node.password + "x"),
    }
    conn = node.connection(auth=None)
    for what, method, body, auth, status, code, expected in CASES:
        headers = {"Authorization": auths[auth]} if auths[auth] else {}
        text = body if isinstance(body, str) or body is None else json.dumps(body)
        # A loaded machine can hold any one answer back; an immediate refusal must come
        # before the 250 ms delay at least once in a few tries.
        for attempt in range(3 if (status == 401 and auth == "none") else 1):
            started = time.monotonic()
            got_status, got_headers, data = conn.request(text or "", headers=headers, method=method)
            elapsed = time.monotonic() - started
            if elapsed < 0.25:
                break
        check_equal(got_status, status, what + ": status")
        if status == 401:
            # Without a header the refusal comes at once; a wrong scheme counts as wrong credentials.
            if auth == "none":
                check(elapsed < 0.25, what + ": answered without delay")
            else:
                check(elapsed >= 0.25, what + ": answered after the delay")
            check("www-authenticate" not in got_headers, what + ": no challenge")
            check_equal(data, b"", what + ": body")
        elif status == 405:
            check_equal(data, b"JSONRPC server handles only POST requests", what + ": body")
        else:
            check_equal(got_headers.get("content-type"), "application/json", what + ": content type")
            reply = json.loads(data)
            check_equal(list(reply.keys()), ["result", "error", "id"], what + ": members")
            if code is None:
                check_equal(reply["error"], None, what + ": error")
                check_equal(reply["result"], expected, what + ": result")
                check_equal(reply["id"], body["id"], what + ": id")
            else:
                check_equal(reply["result"], None, what + ": result")
                check_equal(reply["error"], {"code": code, "message": expected}, what + ": error")
    conn.close()


def keep_alive(node):
    """Many requests over one connection, batches included."""
    conn = node.connection()
    conn.call("help")
    sock = conn.conn.sock
    for i in range(50):
        check_equal(conn.call("help", "stop"), HELP_STOP, "reply %d" % i)
    status, _, data = conn.request(json.dumps([{"method": "help", "id": 1}, 5, {"method": "nosuch", "id": 2}]))
    check_equal(status, 200, "batch status")
    check_equal(json.loads(data), [
        {"result": HELP_LIST, "error": None, "id": 1},
        {"result": None, "error": {"code": -32600, "message": "Invalid Request object"}, "id": None},
        {"result": None, "error": {"code": -32601, "message": "Method not found"}, "id": 2},
    ], "batch replies")
    check(conn.conn.sock is sock, "the connection was kept")
    conn.close()


def raw_exchange(port, data, read_limit=1 << 16):
    """Sends raw bytes and returns what comes back before the server closes or stops sending."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
        received = b""
        try:
            while len(received) < read_limit:
                chunk = s.recv(65536)
                if not chunk:
                    break
                received += chunk
                if b"\r\n\r\n" in received:
                    break
        except (ConnectionResetError, socket.timeout):
            pass
        return received


def size_limits(node):
    auth = "Authorization: %s\r\n" % node.auth()
    body = b'{"method":"help"}'
    # Headers of 8 KiB + 1 bytes are refused.
    filler = "X-Filler: " + "a" * (8193 - len("X-Filler: ")) + "\r\n"
    head = ("POST / HTTP/1.1\r\nHost: x\r\n%s%sContent-Length: %d\r\n\r\n" % (auth, filler, len(body))).encode()
    reply = raw_exchange(node.rpc_port, head + body)
    check(not reply.startswith(b"HTTP/1.1 200"), "oversized headers were served")
    # A body of 32 MiB + 1 bytes is refused as soon as its length is announced.
    head = ("POST / HTTP/1.1\r\nHost: x\r\n%sContent-Length: %d\r\n\r\n" % (auth, 32 * 1024 * 1024 + 1)).encode()
    reply = raw_exchange(node.rpc_port, head + b"[" * 65536)
    check(reply.startswith(b"HTTP/1.1 413"), "oversized body: got %r" % reply[:40])
    # The limits leave ordinary requests alone.
    check_equal(node.rpc("help"), HELP_LIST, "help after the refusals")


def test(env):
    # Only the low 16 bits of -rpcport count.
    node = env.add_node(start=False)
    node.extra_args.append("-rpcport=%d" % (node.rpc_port + 65536))
    node.start()
    run_cases(node)
    keep_alive(node)
    size_limits(node)
    # One ignored parameter is accepted; the daemon then ends with status 0.
    conn = node.connection()
    check_equal(conn.call("stop", "ignored"), "ZELQuent server stopping", "stop")
    conn.close()
    check_equal(node.wait_for_exit(), 0, "exit status")


if __name__ == "__main__":
    main(test)
