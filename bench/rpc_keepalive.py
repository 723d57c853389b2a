#!/usr/bin/env python3
"""RPC benchmark: requests per second and p50/p99 latency of `help stop` over keep-alive
connections with 1, 4, 16 and 64 clients, against one daemon at the default -rpcthreads and
-rpcworkqueue.

    python3 bench/rpc_keepalive.py build/src/zelquentd --client build/bench/bench_rpc_keepalive [--seconds 5]
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402

SECONDS = "5"
CLIENT = None


def bench(env):
    env.check_wallet_coins = False
    node = env.add_node()
    rows = []
    for clients in (1, 4, 16, 64):
        out = subprocess.run([CLIENT, "--port", str(node.rpc_port), "--auth", node.auth(), "--clients", str(clients),
                              "--seconds", SECONDS], check=True, capture_output=True, text=True, timeout=300)
        rows.append(json.loads(out.stdout))
    node.stop()
    # A full work queue answers 500 at once: those replies count in requests/s, not in 200/s.
    print("clients  requests/s      200/s   p50 ms   p99 ms   not 200")
    for r in rows:
        print("%7d  %10.0f %10.0f  %7.3f  %7.3f  %8d" % (r["clients"], r["requests_per_second"], r["ok_per_second"],
                                                        r["p50_ms"], r["p99_ms"], r["not_200"]))
        daemon.check(r["requests"] > 0, "no request completed with %d clients" % r["clients"])


if __name__ == "__main__":
    # The benchmark's own options; the rest go to the framework.
    args = sys.argv[1:]
    for name in ("--client", "--seconds"):
        if name in args:
            i = args.index(name)
            value = args[i + 1]
            del args[i:i + 2]
            if name == "--client":
                CLIENT = os.path.abspath(value)
            else:
                SECONDS = value
    if CLIENT is None:
        print("rpc_keepalive: --client is required", file=sys.stderr)
        sys.exit(2)
    sys.argv = [sys.argv[0]] + args
    daemon.main(bench, timeout=600)
