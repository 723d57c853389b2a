#!/usr/bin/env python3
"""Start-up rescans stopped as they begin, by SIGKILL or by SIGTERM: the rescan of a
-zapwallettxes start of either mode (and once more the rescan of the next start, which
finishes the zap), and the rescan of a wallet that lost its transactions and its best block
(as a salvage leaves one). The next plain start must hold what the zap, or the rescan,
would have given had it run to its end.

The wallet owns the chain tool's keys, so every block of a 1000-block chain pays it and the
rescan runs long enough to be cut; it also holds a confirmed send with a comment and an
unconfirmed send. An uninterrupted zap of each mode, run on a copy, is the reference (a
wallet rescanned without its records gets what =2 gives): the next start after the cut
ones must list the same transactions with the same times, order and comments (=1 keeps
them, =2 gives the rescan's own), and its balances and unspent outputs must be what the
chain holds for the wallet's keys. Records are dropped with db5.3_dump and db5.3_load."""

import os
import shutil
import signal
import time

from daemon import SkipTest, TestFailure, check, check_equal, main
from support import regtest
from support.chainfile import regtest_chain, start_with_chain
from support.chainholdings import compare_with_chain
from support.walletfile import record_type, rewrite_records, tools_present

CHAIN = 1000
ARGS = ["-keypool=20", "-txindex=1"]
RESCAN_BEGINS = "Rescanning last"
# The fields of a listed transaction that must come back: =1 keeps the times a
# transaction had, =2 gives those of the start that found it again.
FIELDS = {1: ("time", "timereceived", "comment", "to"), 2: ("comment", "to")}


def transactions(node, mode=1):
    """{txid: its fields} of every transaction the wallet lists, and the ids in the wallet's
    order."""
    listed = {}
    for entry in node.rpc("listtransactions", "*", 100000):
        listed.setdefault(entry["txid"], {key: entry.get(key) for key in FIELDS[mode]})
    return listed, list(listed)


def restore(node, pristine):
    shutil.rmtree(node.netdir)
    shutil.copytree(pristine, node.netdir)


def start_and_cut(node, extra_args, signum):
    """Starts the node and signals it once its log says the rescan begins; the number of
    transactions the cut run added back."""
    node.extra_args = ARGS + extra_args
    node.start(wait=False)
    deadline = time.monotonic() + 60
    while RESCAN_BEGINS not in node.run_log():
        if not node.running():
            raise TestFailure("the start ended with status %d before its rescan" % node.process.returncode)
        if time.monotonic() > deadline:
            raise TestFailure("the start did not begin its rescan within 60 s")
        time.sleep(0.001)
    node.process.send_signal(signum)
    node.wait_for_exit()
    return node.run_log().count("AddToWallet ")


def state_after(node, mode):
    node.extra_args = ARGS
    node.start()
    listed, ordered = transactions(node, mode)
    state = {"transactions": listed, "order": ordered, "balance": node.rpc("getbalance")}
    differences = compare_with_chain(node)
    node.stop()
    return state, differences


def check_same(name, state, reference):
    """Fails, naming the first few differences, unless the state is the reference."""
    listed, expected = state["transactions"], reference["transactions"]
    missing = sorted(set(expected) - set(listed))
    check(not missing, "%s: %d transactions missing, %s first" % (name, len(missing), missing[:1]))
    differing = [(txid, listed.get(txid), fields) for txid, fields in expected.items() if listed.get(txid) != fields]
    check(not differing, "%s: %d transactions differ from the uninterrupted zap's, first %r" % (
        name, len(differing), differing[:2]))
    check_equal(state["order"], reference["order"], "%s: the order" % name)
    check_equal(state["balance"], reference["balance"], "%s: the balance" % name)


def build_wallet(env):
    """A node whose wallet owns every block of the chain, one confirmed send with a comment
    and one unconfirmed send; stopped."""
    blocks, magic = regtest_chain(env, CHAIN)
    node = start_with_chain(env, blocks, magic, ARGS)
    secrets = regtest.test_secrets()[3:7]
    for index, secret in enumerate(secrets):
        node.rpc("importprivkey", regtest.regtest_secret_text(secret, regtest.SECRET_KEY_VERSION), "",
                 index == len(secrets) - 1)
    address = node.rpc("getnewaddress")
    sent = node.rpc("sendtoaddress", address, 5, "a comment", "a payee")
    node.rpc("generate", 1)
    unconfirmed = node.rpc("sendtoaddress", address, 2, "not yet in a block")
    check(len(transactions(node)[0]) > CHAIN, "the wallet owns the chain's transactions")
    node.stop()
    return node, sent, unconfirmed


def run(env):
    if not tools_present():
        raise SkipTest("db5.3_dump and db5.3_load are needed (db5.3-util)")
    node, sent, unconfirmed = build_wallet(env)
    pristine = os.path.join(env.tmpdir, "pristine")
    shutil.copytree(node.netdir, pristine)

    references = {}
    for mode in (1, 2):
        restore(node, pristine)
        node.extra_args = ARGS + ["-zapwallettxes=%d" % mode]
        node.start()
        node.stop()
        references[mode], differences = state_after(node, mode)
        check(not differences, "=%d uninterrupted: the wallet differs from the chain: %s" % (mode, differences))
        listed = references[mode]["transactions"]
        check(sent in listed and unconfirmed not in listed, "=%d uninterrupted: the confirmed send only" % mode)
    check_equal(references[1]["transactions"][sent]["comment"], "a comment", "=1 keeps the comment")
    check_equal(references[2]["transactions"][sent]["comment"], None, "=2 drops the comment")
    total = len(references[1]["transactions"])

    # Each row: the start cut first ("-zapwallettxes=1", "=2", or a plain start of a wallet
    # without its records), the mode whose reference it must end at, and the signals: the
    # first cuts that start's rescan, a second the rescan of the next start.
    table = [("=1", 1, [signal.SIGKILL]), ("=1", 1, [signal.SIGTERM]), ("=2", 2, [signal.SIGKILL]),
             ("=2", 2, [signal.SIGTERM]), ("=1", 1, [signal.SIGTERM, signal.SIGKILL]),
             ("=2", 2, [signal.SIGKILL, signal.SIGTERM]), ("records lost", 2, [signal.SIGTERM])]
    print("start         signals           added back by the cut runs   next start")
    for start, mode, signals in table:
        names = ", ".join(signal.Signals(signum).name for signum in signals)
        name = "%s, %s" % (start, names)
        restore(node, pristine)
        first_args = ["-zapwallettxes" + start] if start.startswith("=") else []
        if not first_args:
            rewrite_records(node.netdir, lambda key, value: None if record_type(key) in ("tx", "bestblock") else value)
        added = []
        for index, signum in enumerate(signals):
            added.append(start_and_cut(node, first_args if index == 0 else [], signum))
            check(added[-1] < total, "%s: signal %d came after the rescan (%d of %d added back)" % (
                name, index + 1, added[-1], total))
        state, differences = state_after(node, mode)
        check_same(name, state, references[mode])
        check(not differences, "%s: the wallet differs from the chain: %s" % (name, differences))
        print("%-12s  %-16s  %-27s  as the uninterrupted =%d" % (start, names, ", ".join(
            "%d of %d" % (n, total) for n in added), mode), flush=True)


if __name__ == "__main__":
    main(run, timeout=280)
