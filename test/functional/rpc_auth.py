#!/usr/bin/env python3
"""RPC authentication: delayed refusals that hold no worker and crowd out no valid client, the cookie, and
secrets kept out of the log."""

import http.client
import os
import re
import secrets
import stat
import threading
import time

from daemon import RPCError, basic_auth, check, check_equal, main


def refusals_hold_no_worker(env):
    # Two workers: refusals that slept on them would block every other client.
    node = env.add_node(["-rpcthreads=2"])
    wrong = basic_auth(node.user, "not-" + node.password)
    timings = []
    lock = threading.Lock()

    def refused_client():
        conn = node.connection(auth=wrong)
        started = time.monotonic()
        status, headers, data = conn.request('{"method":"help"}')
        with lock:
            timings.append((status, time.monotonic() - started, data, "www-authenticate" in headers,
                            time.monotonic()))
        conn.close()

    threads = [threading.Thread(target=refused_client) for _ in range(8)]
    for t in threads:
        t.start()
    time.sleep(0.05)
    # Valid requests from another client are answered while the refusals wait.
    good = node.connection()
    for _ in range(5):
        good.call("help")
    good_done = time.monotonic()
    good.close()
    for t in threads:
        t.join(timeout=30)
    check_equal(len(timings), 8, "refused clients answered")
    # Had a refusal held a worker for its delay, the valid requests would have been
    # answered only after the first refusals came back.
    check(good_done < min(t[4] for t in timings), "a valid request waited behind refusals")
    for status, elapsed, data, challenge, _ in timings:
        check_equal(status, 401, "refusal status")
        check(elapsed >= 0.25, "refusal came after %.3f s" % elapsed)
        check_equal(data, b"", "refusal body")
        check(not challenge, "a refusal carries no challenge")
    check(re.search(r"ThreadRPCServer incorrect password attempt from 127\.0\.0\.1:\d+\n", node.debug_log()),
          "the refusal names the peer")
    node.stop()


def wrong_passwords_beside_a_valid_client(env):
    """Wrong credentials are refused before a request takes a place in the work queue, and
    refusals beyond those in their delay wait their turn: 2,000 from 50 connections are all
    answered 401, and a valid client beside them gets every answer."""
    node = env.add_node()
    wrong = basic_auth(node.user, "not-" + node.password)
    connections, per_connection = 50, 40
    bad_statuses, good_statuses = [], []
    lock = threading.Lock()
    refusing = threading.Event()

    def refused_client():
        conn = node.connection(auth=wrong, timeout=120)
        for _ in range(per_connection):
            try:
                status = conn.request('{"method":"getblockcount"}')[0]
            except (ConnectionError, http.client.HTTPException) as e:
                status = type(e).__name__
                conn.close()
                conn = node.connection(auth=wrong, timeout=120)
            with lock:
                bad_statuses.append(status)
        conn.close()

    def valid_client():
        conn = node.connection(timeout=120)
        while refusing.is_set():
            status, _, data = conn.request('{"method":"getblockcount","id":1}')
            with lock:
                good_statuses.append((status, data[:60]))
        conn.close()

    refusing.set()
    threads = [threading.Thread(target=refused_client) for _ in range(connections)]
    for t in threads:
        t.start()
    good = threading.Thread(target=valid_client)
    good.start()
    for t in threads:
        t.join(timeout=200)
    refusing.clear()
    good.join(timeout=60)
    check_equal(len(bad_statuses), connections * per_connection, "wrong-password requests answered")
    others = [s for s in bad_statuses if s != 401]
    check_equal(len(others), 0, "wrong-password requests answered otherwise: %r" % sorted(set(map(str, others))))
    check(len(good_statuses) >= 10, "the valid client was answered %d times" % len(good_statuses))
    failed = [g for g in good_statuses if g[0] != 200]
    check_equal(failed, [], "valid calls that failed")
    node.stop()


def cookie(env):
    node = env.add_node(use_cookie=True)
    path = os.path.join(node.netdir, ".cookie")
    with open(path, encoding="ascii") as f:
        text = f.read()
    check_equal(len(text), 55, "cookie length")
    check(text.startswith("__cookie__:") and text.endswith("=") and "\n" not in text, "cookie format")
    check_equal(stat.S_IMODE(os.stat(path).st_mode), 0o600, "cookie mode")
    check("No rpcpassword set - using random cookie authentication" in node.debug_log(), "cookie log line")
    check_equal(node.rpc("help", "stop"), "stop\n\nStop ZELQuent server.", "call with the cookie")

    # A new start writes a new password; the old one no longer works.
    old_auth = node.auth()
    node.stop()
    node.start()
    check(node.auth() != old_auth, "a new cookie at every start")
    conn = node.connection(auth=old_auth)
    status, _, _ = conn.request('{"method":"help"}')
    conn.close()
    check_equal(status, 401, "old cookie")
    node.stop()

    # With a password no cookie is written, and the old one stays as it was.
    with open(path, encoding="ascii") as f:
        last_cookie = f.read()
    node.user, node.password = "u", secrets.token_hex(8)
    with open(os.path.join(node.datadir, "zelquent.conf"), "w", encoding="utf-8") as conf:
        conf.write("rpcuser=%s\nrpcpassword=%s\n" % (node.user, node.password))
    node.start()
    node.stop()
    with open(path, encoding="ascii") as f:
        check_equal(f.read(), last_cookie, "cookie after a start with a password")


def cookie_not_written(env):
    """A cookie that cannot be written ends start-up, after the HTTP server was set up."""
    node = env.add_node(use_cookie=True, start=False)
    node.extra_args.append("-rpccookiefile=" + os.path.join(env.tmpdir, "missing", "dir", "cookie"))
    started = time.monotonic()
    stderr = node.start_expecting_failure()
    check(time.monotonic() - started < 15, "the failed start-up took too long")
    check("Error: A fatal internal error occurred, see debug.log for details" in stderr, "fatal error shown")
    check("Unable to start HTTP server. See debug log for details." in stderr, "start-up error shown")
    log = node.debug_log()
    check("Unable to open cookie authentication file" in log, "cookie failure logged")
    check("Shutdown: done" in log, "the shutdown after the failed start-up ran to its end")


def secrets_stay_out_of_the_log(env):
    marker = "MARKER-" + secrets.token_hex(8)
    wrong_password = "WRONG-" + secrets.token_hex(8)
    # Every category, libevent's debug messages included.
    node = env.add_node(["-debug", "-debug=1"])
    check_equal(node.rpc("help", marker), "help: unknown command: " + marker, "marker call")
    try:
        node.rpc("nosuch", marker, {"k": marker})
    except RPCError as e:
        check_equal(e.code, -32601, "unknown method")
    conn = node.connection(auth=basic_auth(node.user, wrong_password))
    check_equal(conn.request('{"method":"help","params":["%s"]}' % marker)[0], 401, "wrong password")
    conn.close()
    node.stop()
    log = node.debug_log()
    check("ThreadRPCServer method=help" in log, "category lines are on")
    check("libevent:" in log or "Received a POST request" in log, "http lines are on")
    for secret in (node.password, marker, wrong_password):
        check(secret not in log, "%s appears in debug.log" % secret)


def test(env):
    refusals_hold_no_worker(env)
    wrong_passwords_beside_a_valid_client(env)
    cookie(env)
    cookie_not_written(env)
    secrets_stay_out_of_the_log(env)


if __name__ == "__main__":
    main(test)
