#!/usr/bin/env python3
"""Block submission and block waits on an imported regression-test chain: the BIP 22 results
of submitblock (accepted, duplicate, duplicate-invalid, inconclusive, duplicate-inconclusive,
rejected), a fork that takes over, waitfornewblock woken by another client's submission, and
stop releasing a waiter without time-out."""

import threading
import time

from daemon import check, check_equal, main
from support.chainfile import regtest_chain, start_with_chain

IMPORTED = 100
LENGTH = 110


class Waiter:
    """Runs one wait command on a connection of its own."""

    def __init__(self, node, method, *params):
        self.reply = None
        self.error = None
        self.conn = node.connection(timeout=60)
        self.thread = threading.Thread(target=self._run, args=(method, params), daemon=True)
        self.thread.start()

    def _run(self, method, params):
        try:
            self.reply = self.conn.call(method, *params)
        except Exception as e:  # the reply of a stopping node may be cut short
            self.error = e
        self.returned = time.monotonic()

    def join(self, timeout):
        self.thread.join(timeout)
        return not self.thread.is_alive()


def submissions(node, chain):
    # A new valid block, then the same again.
    check_equal(node.rpc("submitblock", chain[IMPORTED].hex()), None, "a new block")
    check_equal(node.rpc("getbestblockhash"), chain[IMPORTED].hash, "it is the tip")
    check_equal(node.rpc("submitblock", chain[IMPORTED].hex()), "duplicate", "the same block again")
    # The second parameter is accepted and not read.
    check_equal(node.rpc("submitblock", chain[IMPORTED].hex(), {"workid": "x"}), "duplicate", "with parameters")

    # A block the node refuses without recording why (it carries the wrong target).
    wrong_target = chain[IMPORTED + 1].with_header(bits=0x1d00ffff)
    check_equal(node.rpc("submitblock", wrong_target.hex()), "rejected", "a block with the wrong target")
    check_equal(node.rpc("getblockcount"), IMPORTED + 1, "nothing was added")

    # A block marked invalid.
    check_equal(node.rpc("submitblock", chain[IMPORTED + 1].hex()), None, "the next block")
    node.rpc("invalidateblock", chain[IMPORTED + 1].hash)
    check_equal(node.rpc("submitblock", chain[IMPORTED + 1].hex()), "duplicate-invalid", "an invalidated block")
    node.rpc("reconsiderblock", chain[IMPORTED + 1].hash)
    check_equal(node.rpc("getbestblockhash"), chain[IMPORTED + 1].hash, "reconsidered")

    no_transactions = chain[IMPORTED + 2].header.hex() + "00"
    for text, message in (("zz", "Block decode failed"), ("00" * 10, "Block decode failed"),
                          (no_transactions, "Block does not start with a coinbase")):
        node.rpc_error(-22, message, "submitblock", text)


def fork(node, chain):
    """A sibling of the tip is stored without being checked; a child of it takes over."""
    tip_height = node.rpc("getblockcount")
    tip = chain[tip_height - 1]
    sibling = tip.with_header(nonce=(int.from_bytes(tip.header[76:80], "little") + 1) & 0xffffffff)
    check_equal(node.rpc("submitblock", sibling.hex()), "inconclusive", "a sibling of the tip")
    check_equal(node.rpc("submitblock", sibling.hex()), "duplicate-inconclusive", "the sibling again")
    tips = {t["hash"]: t for t in node.rpc("getchaintips")}
    check_equal(tips[tip.hash]["status"], "active", "the tip stays")
    check_equal((tips[sibling.hash]["height"], tips[sibling.hash]["branchlen"], tips[sibling.hash]["status"]),
                (tip_height, 1, "valid-headers"), "the sibling is a tip beside it")

    child = chain[tip_height].with_header(prev_hash=sibling.hash)
    check_equal(node.rpc("submitblock", child.hex()), None, "a child of the sibling")
    check_equal(node.rpc("getbestblockhash"), child.hash, "the fork took over")
    tips = {t["hash"]: t for t in node.rpc("getchaintips")}
    check_equal(tips[child.hash]["status"], "active", "the new tip")
    check_equal((tips[tip.hash]["branchlen"], tips[tip.hash]["status"]), (1, "valid-fork"), "the old tip")
    return child


def wait_for_submission(node, block):
    waiter = Waiter(node, "waitfornewblock")
    time.sleep(0.3)
    check(waiter.thread.is_alive(), "waitfornewblock returned before a new block")
    check_equal(node.rpc("submitblock", block.hex()), None, "the block the waiter waits for")
    submitted = time.monotonic()
    check(waiter.join(10), "waitfornewblock was not woken")
    check_equal(waiter.reply, {"hash": block.hash, "height": node.rpc("getblockcount")}, "the waiter's reply")
    print("waitfornewblock replied %.1f ms after submitblock" % ((waiter.returned - submitted) * 1000))

    check_equal(node.rpc("waitforblockheight", 1)["hash"], block.hash, "a height reached already")
    check_equal(node.rpc("waitforblock", block.hash, 60000)["hash"], block.hash, "the tip's hash")
    check_equal(node.rpc("waitfornewblock", 50)["hash"], block.hash, "a time-out on an idle node")


def stop_releases_waiter(node):
    waiter = Waiter(node, "waitfornewblock", 0)
    time.sleep(0.3)
    check(waiter.thread.is_alive(), "waitfornewblock returned on an idle node")
    started = time.monotonic()
    check_equal(node.rpc("stop"), "ZELQuent server stopping", "stop")
    check(waiter.join(3), "stop did not release a waiter without time-out within 3 s")
    check(waiter.returned - started < 3, "released after %.1f s" % (waiter.returned - started))
    check_equal(node.wait_for_exit(), 0, "exit status")


def test(env):
    chain, magic = regtest_chain(env, LENGTH)
    node = start_with_chain(env, chain[:IMPORTED], magic)
    submissions(node, chain)
    child = fork(node, chain)
    # The next block of the tool's chain, moved onto the fork.
    wait_for_submission(node, chain[node.rpc("getblockcount")].with_header(prev_hash=child.hash))
    stop_releases_waiter(node)


if __name__ == "__main__":
    main(test)
