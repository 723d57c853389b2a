#!/usr/bin/env python3
"""The RPC access list: refused peers get 403 before any method or credential test."""

from daemon import RPCConnection, TestFailure, check, check_equal, main


def status_from(node, address, method, auth):
    conn = RPCConnection(node.rpc_port, node.auth() if auth else None, host=address, timeout=10)
    try:
        status, _, _ = conn.request(b'{"method":"help"}', method=method)
    finally:
        conn.close()
    return status


def test(env):
    address = env.non_loopback_address()
    if address is None:
        print("rpc_access: no address outside 127.0.0.0/8 on this host; skipped")
        return
    # Listening on that address, but admitting only a range it is not in.
    if address.startswith("203.0.113."):
        print("rpc_access: this host's address lies in the test's allowed range; skipped")
        return
    node = env.add_node(["-rpcallowip=203.0.113.0/24", "-rpcbind=%s" % address, "-rpcbind=127.0.0.1"])
    for method in ("POST", "GET", "DELETE", "OPTIONS"):
        check_equal(status_from(node, address, method, auth=True), 403, "%s from %s" % (method, address))
    check_equal(status_from(node, address, "POST", auth=False), 403, "without credentials")
    # Loopback peers are always admitted: the method test comes next there.
    check_equal(status_from(node, "127.0.0.1", "DELETE", auth=True), 405, "DELETE from loopback")
    check_equal(status_from(node, "127.0.0.1", "POST", auth=True), 200, "POST from loopback")
    node.stop()

    # -rpcbind alone is ignored: only the loopback addresses are bound.
    node = env.add_node(["-rpcbind=%s" % address])
    try:
        status_from(node, address, "POST", auth=True)
        raise TestFailure("the server listens on %s without -rpcallowip" % address)
    except ConnectionRefusedError:
        pass
    check_equal(status_from(node, "127.0.0.1", "POST", auth=True), 200, "loopback without -rpcallowip")
    node.stop()
    check("WARNING: option -rpcbind was ignored because -rpcallowip was not specified" in node.debug_log(),
          "ignored -rpcbind warning")

    # Admitting everything is warned about, and so is listening everywhere without -rpcbind.
    node = env.add_node(["-rpcallowip=0.0.0.0/0"])
    check_equal(status_from(node, address, "POST", auth=True), 200, "admitted peer")
    node.stop()
    log = node.debug_log()
    check("WARNING: -rpcallowip=0.0.0.0/0 admits every address" in log, "allow-all warning")
    check("WARNING: -rpcallowip is set without -rpcbind" in log, "bind-all warning")


if __name__ == "__main__":
    main(test)
