#!/usr/bin/env python3
"""Start-up under address-space limits (prlimit --as): wherever the memory runs out (the
wallet's database, the chain state, a thread), the start either completes or ends with
status 1 and one error line, never by an exception report or a rebuild offer (a thread of
the stop that follows, out of memory too, may still abort it after that line);
nothing is set aside (no wallet.*.bak, no database.*.bak, no sporks.*.bak) and the next
start without the limit loads the wallet without a salvage, with every address and the
balance the chain holds. The table of limits spans the ranges where each part of the
start fails on a many-core machine; which one fails is printed for each."""

import os
import resource
import signal

from daemon import TestFailure, check, check_equal, main
from support.chainholdings import amount, check_wallet_kept

ARGS = ["-keypool=20", "-txindex=1"]
LIMITS_MIB = [300, 500, 700, 900, 1024, 1200, 1500]
TERMINATE = "terminate called after throwing an instance of 'std::bad_alloc'"


def limited_to(mib):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
    return limit


def set_aside(netdir):
    return sorted(name for name in os.listdir(netdir) if name.endswith(".bak"))


def start_limited(node, mib):
    """The outcome of a start under the limit: "started", or its one error line."""
    offset = os.path.getsize(node.stderr_path) if os.path.exists(node.stderr_path) else 0
    node.preexec_fn = limited_to(mib)
    node.start(wait=False)
    node.preexec_fn = None
    try:
        node.wait_for_log("init message: Done loading", timeout=60, what="the end of start-up")
        # The threads started after it may still find no memory: the start then ends too.
        node.rpc("stop")
    except (TestFailure, OSError):
        pass
    status = node.wait_for_exit()
    if status == 0:
        return "started"
    with open(node.stderr_path, encoding="utf-8", errors="replace") as f:
        f.seek(offset)
        lines = [line for line in f.read().splitlines() if line.strip()]
    # After the error, the stop may meet a thread that cannot allocate either: it aborts,
    # which every file survives as it survives a kill. A thread with an exception report
    # (an HTTP worker answering a call) writes that report first.
    report = [line.rstrip() for line in lines[1:-2]]
    aborted = (status == -signal.SIGABRT and lines[-2:] == [TERMINATE, "  what():  std::bad_alloc"] and
               (not report or (len(report) == 4 and report[0] == "*" * 24 and
                               report[1:3] == ["EXCEPTION: St9bad_alloc", "std::bad_alloc"] and
                               report[3].endswith(" in httpworker"))))
    check(status == 1 or aborted, "%d MiB: exit status %d, standard error %r" % (mib, status, lines))
    check(lines and lines[0].startswith("Error: ") and (aborted or len(lines) == 1),
          "%d MiB: one error line, got %r" % (mib, lines))
    for text in ("EXCEPTION", "rebuild", "corrupt", "salvage"):
        check(text not in lines[0], "%d MiB: %r in %r" % (mib, text, lines[0]))
    return lines[0] + (" (then aborted in the stop)" if aborted else "")


def run(env):
    node = env.add_node(extra_args=ARGS)
    node.rpc("generate", 30)
    addresses = [node.rpc("getnewaddress", "label %d" % i) for i in range(3)]
    for i, address in enumerate(addresses):
        node.rpc("sendtoaddress", address, 5 + i)
    node.rpc("generate", 1)
    balance = amount(node.rpc("getbalance"))
    node.stop()

    print("limit     outcome")
    for mib in LIMITS_MIB:
        outcome = start_limited(node, mib)
        check_equal(set_aside(node.netdir), [], "%d MiB: set aside" % mib)
        node.start()
        log = node.run_log()
        for text in ("salvage", "Salvage", "corrupt"):
            check(text not in log, "%d MiB: the next start loads the wallet without salvage (%r)" % (mib, text))
        check_wallet_kept(node, "%d MiB, the next start" % mib, addresses, balance)
        node.stop()
        print("%4d MiB  %s" % (mib, outcome[:150]), flush=True)


if __name__ == "__main__":
    main(run, timeout=280)
