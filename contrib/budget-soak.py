#!/usr/bin/env python3
"""A soak of the budget and masternode views across cuts, run by hand (not in CI): five
daemons on regtest (cycle 144) linked in a line N0-N1-N2-N3-N4, the clock mocked, for a
number of simulated days (7 by default). Ten masternodes held here, their operating keys in
N0's masternode.conf, ping every ten minutes of the clock: the first five through N0, the
others through N4. A proposal pays 100 ZELQ at every superblock and sporks 13 and 9 are on.
N1 and N3 make the blocks (proof of work to 250, then staked), N0 and N4 pay the fees. Every
cycle a finalized budget for its superblock is paid for, sent as "fbs" and voted by the ten,
and the cycles take turns:

- whole: the budget is made on N1's side, no cut;
- heavier: the N1-N2 link goes 12 blocks before the superblock; only side A (N0, N1) makes
  and votes the budget, pays it and grows heavier than side B (N2, N3, N4), which pays none;
- both: the same cut, both sides make the same budget with a fee of their own and vote it;
  side B pays it and grows heavier;
- long: after the superblock the N2-N3 link goes for more than the masternode expiry, each
  side pinging only its own masternodes, a block every ten minutes.

Each cut heals by linking the two sides again; the soak waits for one tip (up to --heal
seconds) and, before the next superblock, for the same finalized budgets and masternode
list on every node. At the end it reports the figures: one chain or not, each superblock
height paid once and alike on every node, the heals and their times, the lines of block
templates that failed their own check, the size of each debug.log.

    python3 contrib/budget-soak.py build/src/zelquentd [--days 7] [--heal 60] [--debug CATEGORY]...
                                   [--tmpdir DIR] [--keep]
"""

import argparse
import os
import shutil
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from daemon import (check, connect_nodes, disconnect_nodes, handshaken_peer, require_chain, sync_blocks,  # noqa: E402
                    sync_mempools, wait_until)
from support import budgetcycle, budgets  # noqa: E402
from support.budgetcycle import CYCLE  # noqa: E402
from support.masternodes import ping_block, set_mock_time  # noqa: E402

ARGS = ["-txindex=1", "-staking=0"]
PAIRS = ((0, 1), (1, 2), (2, 3), (3, 4))
LAST_POW = 250
# Blocks two minutes apart: regtest holds a stake search back a second while the tip is less
# than a minute old, and a staked block's time runs up to a minute past the clock.
SPACING = 121
PING_SECONDS = 600
LONG_CUT_SECONDS = 7800 + 900
WINDOW = 8
AMOUNT = 100
TEMPLATE_FAILED = "TestBlockValidity failed"
KINDS = ("whole", "heavier", "both", "long")


class Soak:
    def __init__(self, env, heal_seconds, args):
        self.env = env
        self.heal_seconds = heal_seconds
        self.nodes = [env.add_node(ARGS + args) for _ in range(5)]
        for node in self.nodes:
            require_chain(node)
        self.now = int(time.time()) - 8 * 86400
        self.last_ping = 0
        self.links = set()
        self.heals = []
        self.superblocks = []
        self.views_alike = {}

    # --- the clock, the pings and the links ------------------------------------------------

    def set_time(self, now):
        self.now = now
        set_mock_time(self.nodes, now)

    def ping(self, node, mns):
        block = ping_block(node)
        with handshaken_peer(node) as peer:
            for mn in mns:
                peer.send_message("mnp", mn.ping(block, self.now))
            # Read by the node before the peer goes.
            peer.send_message("ping", struct.pack("<Q", self.now))
            peer.wait_for("pong")

    def ping_due(self):
        """Every masternode pings every ten minutes of the clock, through its side's end."""
        if self.now - self.last_ping < PING_SECONDS:
            return
        self.last_ping = self.now
        self.ping(self.nodes[0], self.mns[:5])
        self.ping(self.nodes[4], self.mns[5:])

    def cut(self, i, j):
        disconnect_nodes(self.nodes[i], self.nodes[j])
        self.links.discard((i, j))

    def heal(self, i, j, kind, height):
        connect_nodes(self.nodes[i], self.nodes[j])
        self.links.add((i, j))
        start = time.monotonic()
        try:
            sync_blocks(self.nodes, timeout=self.heal_seconds)
            self.heals.append((kind, height, time.monotonic() - start, True))
        except daemon.TestFailure as e:
            print("heal after the %s cut at %d: no common tip within %d s\n%s" % (kind, height, self.heal_seconds, e),
                  flush=True)
            self.heals.append((kind, height, time.monotonic() - start, False))
            sync_blocks(self.nodes, timeout=600)

    def produce(self, node, height):
        """Blocks from node, one a spacing, until its chain has the height."""
        while node.rpc("getblockcount") < height:
            self.step(node)

    def confirm(self, node, txid, height, superblock):
        """Blocks from node until the fee transaction has its three confirmations there and
        the chain the height, before the superblock."""
        def confirmations():
            return node.rpc("getrawtransaction", txid, 1).get("confirmations", 0)
        while confirmations() < 3 or node.rpc("getblockcount") < height:
            check(node.rpc("getblockcount") < superblock - 1, "the fee %s of %d is not mined in time: pool %r" %
                  (txid, superblock, node.rpc("getrawmempool")))
            self.step(node)

    def step(self, node):
        """One block from node a spacing later; a stake search that finds nothing tries again."""
        for _ in range(20):
            self.set_time(self.now + SPACING)
            self.ping_due()
            try:
                node.rpc("generate", 1)
                return
            except daemon.RPCError as e:
                if "Couldn't create new block" not in e.message:
                    raise
        raise daemon.TestFailure("node%d makes no block" % node.index)

    # --- budgets -------------------------------------------------------------------------------

    @staticmethod
    def name(superblock):
        """A name per cycle: the budgets command shows one finalized budget per name."""
        return "b%d" % superblock

    def pay_fee(self, node, superblock):
        payments = [(self.payee, AMOUNT * 100000000, self.proposal_hash)]
        budget_hash = budgets.finalized_budget_hash(self.name(superblock), superblock, payments)
        return payments, budget_hash, budgets.pay_fee(node, budget_hash, budgets.BUDGET_FEE)

    def finalize(self, node, superblock, payments, fee_txid, budget_hash):
        """The finalized budget sent to node as "fbs" by a wire peer, then the ten votes."""
        with handshaken_peer(node) as peer:
            peer.send_message("fbs", budgets.finalized_budget_broadcast(self.name(superblock), superblock, payments,
                                                                        fee_txid))
            wait_until(lambda: budget_hash in [b["Hash"] for b in node.rpc("mnfinalbudget", "show").values()],
                       what="node%d to take the finalized budget of %d" % (node.index, superblock))
            for mn in self.mns:
                peer.send_message("fbvote", budgets.finalized_budget_vote(mn.keys, mn.txid, mn.index, budget_hash,
                                                                          self.now))
            peer.send_message("ping", struct.pack("<Q", self.now))
            peer.wait_for("pong")

    def views(self, superblock):
        """Per node: the finalized budgets of the superblock with their votes, and the list."""
        return [(sorted((b["Hash"], b["VoteCount"]) for b in node.rpc("mnfinalbudget", "show").values()
                        if b["BlockStart"] == superblock),
                 sorted((e["txhash"], e["status"]) for e in node.rpc("listmasternodes"))) for node in self.nodes]

    def same_views(self, superblock, timeout=120):
        deadline = time.monotonic() + timeout
        while True:
            views = self.views(superblock)
            if all(v == views[0] for v in views):
                return True
            if time.monotonic() > deadline:
                print("after %d the views differ: %r" % (superblock, views), flush=True)
                return False
            self.set_time(self.now + 60)
            self.ping_due()
            time.sleep(1)

    # --- the run -------------------------------------------------------------------------------

    def setup(self):
        n0, n1, _, n3, _ = self.nodes
        budgetcycle.link(self.nodes, self.now, PAIRS)
        self.links = set(PAIRS)
        self.mns, self.now = budgetcycle.make_voter(self.nodes, self.now, PAIRS)
        # The block makers' coins: forty outputs each, hours old before the first stake; the
        # collaterals stay where they are.
        n0.rpc("lockunspent", False, [{"txid": mn.txid, "vout": mn.index} for mn in self.mns])
        for node in (n1, n3):
            n0.rpc("sendmany", "", {node.rpc("getnewaddress"): 100 for _ in range(40)})
        # Fees are paid by nodes that make no blocks: a stake never takes their inputs.
        n0.rpc("sendmany", "", {self.nodes[4].rpc("getnewaddress"): 100 for _ in range(20)})
        n0.rpc("generate", 1)
        sync_blocks(self.nodes)
        self.payee_address = n3.rpc("getnewaddress")
        self.payee = budgets.p2pkh_script(self.payee_address)
        count = 100
        params = ["soak", "https://example.org/soak", count, CYCLE, self.payee_address, AMOUNT]
        self.proposal_hash = budgets.proposal_hash(params[0], params[1], CYCLE,
                                                   budgets.proposal_end(CYCLE, count, CYCLE),
                                                   AMOUNT * 100000000, self.payee)
        fee = budgets.pay_fee(n0, self.proposal_hash, budgets.PROPOSAL_FEE)
        sync_mempools(self.nodes)
        n0.rpc("generate", 3)
        sync_blocks(self.nodes)
        check(n0.rpc("submitbudget", *(params + [fee])) == self.proposal_hash, "the proposal's hash")
        self.set_time(self.now + budgetcycle.ESTABLISHMENT_SECONDS + 60)
        budgetcycle.same_on_all(self.nodes, "getbudgetinfo")
        n0.rpc("mnbudgetvote", "many", self.proposal_hash, "yes")
        wait_until(lambda: all(len(node.rpc("getbudgetvotes", "soak")) == 10 for node in self.nodes),
                   what="the proposal's ten votes everywhere")
        budgetcycle.enable_superblocks(self.nodes, self.now)

    def cycle(self, superblock, kind):
        n0, n1, n2, n3, n4 = self.nodes
        if kind in ("whole", "long"):
            self.produce(n1, superblock - WINDOW - 3)
            sync_blocks(self.nodes)
            payments, budget_hash, fee = self.pay_fee(n0, superblock)
            sync_mempools(self.nodes)
            self.confirm(n1, fee, superblock - WINDOW, superblock)
            sync_blocks(self.nodes)
            self.finalize(n1, superblock, payments, fee, budget_hash)
            wait_until(lambda: all(budget_hash in [b["Hash"] for b in node.rpc("mnfinalbudget", "show").values()]
                                   for node in self.nodes), what="the budget of %d everywhere" % superblock)
            self.produce(n1, superblock + 1)
            sync_blocks(self.nodes)
            if kind == "long":
                self.long_cut(superblock)
            return
        # A cut across the superblock, on the N1-N2 link.
        self.produce(n1, superblock - 12)
        sync_blocks(self.nodes)
        self.cut(1, 2)
        side_a, side_b = self.nodes[:2], self.nodes[2:]
        payments, budget_hash, fee = self.pay_fee(n0, superblock)
        sync_mempools(side_a)
        self.confirm(n1, fee, superblock - WINDOW, superblock)
        if kind == "both":
            _, _, fee_b = self.pay_fee(n4, superblock)
            sync_mempools(side_b)
            self.confirm(n3, fee_b, superblock - WINDOW, superblock)
        else:
            self.produce(n3, superblock - WINDOW)
        sync_blocks(side_a)
        sync_blocks(side_b)
        self.finalize(n1, superblock, payments, fee, budget_hash)
        if kind == "both":
            self.finalize(n3, superblock, payments, fee_b, budget_hash)
        heavy, light = (n1, n3) if kind == "heavier" else (n3, n1)
        self.produce(light, superblock + 2)
        self.produce(heavy, superblock + 6)
        sync_blocks(side_a)
        sync_blocks(side_b)
        self.heal(1, 2, kind, superblock)

    def long_cut(self, superblock):
        n1, n3 = self.nodes[1], self.nodes[3]
        self.produce(n1, superblock + 10)
        sync_blocks(self.nodes)
        self.cut(2, 3)
        # A block every ten minutes on side A, two on side B, which grows heavier.
        end = self.now + LONG_CUT_SECONDS
        while self.now < end:
            self.set_time(self.now + PING_SECONDS - 3 * SPACING)
            self.step(n1)
            self.step(n3)
            self.step(n3)
        self.heal(2, 3, "long", superblock)

    def superblock_figures(self, superblock):
        """(times the block at the height pays the proposal, the same block on every node)."""
        hashes = {node.rpc("getblockhash", superblock) for node in self.nodes}
        block = self.nodes[0].rpc("getblock", self.nodes[0].rpc("getblockhash", superblock))
        paying = block["tx"][1] if superblock > LAST_POW else block["tx"][0]
        outs = self.nodes[0].rpc("getrawtransaction", paying, 1)["vout"]
        paid = sum(1 for out in outs if out["scriptPubKey"]["hex"] == self.payee.hex() and
                   round(out["value"] * 1e8) == AMOUNT * 100000000)
        return paid, len(hashes) == 1

    def run(self, days):
        self.setup()
        start = self.now
        k = 1
        try:
            while self.now < start + days * 86400:
                superblock = k * CYCLE
                kind = KINDS[k % len(KINDS)] if superblock > CYCLE else "whole"
                started = time.monotonic()
                self.cycle(superblock, kind)
                self.views_alike[superblock] = self.same_views(superblock)
                self.superblocks.append(superblock)
                print("cycle %d (%s) to %d: %.0f s, simulated day %.2f" %
                      (k, kind, superblock, time.monotonic() - started, (self.now - start) / 86400), flush=True)
                k += 1
        except daemon.TestFailure as e:
            print("the soak stopped in cycle %d: %s" % (k, e), flush=True)
        self.report()

    def report(self):
        tips = {node.rpc("getbestblockhash") for node in self.nodes}
        print("one chain at the end: %s (height %d)" % (len(tips) == 1, self.nodes[0].rpc("getblockcount")))
        figures = {h: self.superblock_figures(h) for h in self.superblocks}
        once = [h for h, (paid, alike) in figures.items() if paid == 1 and alike]
        print("superblocks paid once and alike on every node: %d of %d" % (len(once), len(figures)))
        for h, (paid, alike) in sorted(figures.items()):
            if paid != 1 or not alike:
                print("  superblock %d: paid %d times, alike on every node %s" % (h, paid, alike))
        differing = [h for h, alike in self.views_alike.items() if not alike]
        print("budgets and masternode lists alike after each cycle: %d of %d %r" %
              (len(self.views_alike) - len(differing), len(self.views_alike), differing))
        for kind in KINDS[1:]:
            times = [t for k, _, t, ok in self.heals if k == kind and ok]
            failed = [h for k, h, _, ok in self.heals if k == kind and not ok]
            if times or failed:
                print("heals after %s cuts: %d within %d s (longest %.1f s), %d not: %r" %
                      (kind, len(times), self.heal_seconds, max(times or [0]), len(failed), failed))
        for node in self.nodes:
            log = node.debug_log()
            print("node%d: %d template check failures, debug.log %.1f MB" %
                  (node.index, log.count(TEMPLATE_FAILED), os.path.getsize(node.debug_log_path) / 1e6))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("zelquentd")
    parser.add_argument("--days", type=float, default=7)
    parser.add_argument("--heal", type=int, default=60)
    parser.add_argument("--tmpdir")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--debug", action="append", default=[], help="a -debug category for every node")
    opts = parser.parse_args()
    tmpdir = tempfile.mkdtemp(prefix="zelq-budget-soak-", dir=opts.tmpdir)
    env = daemon.TestEnvironment(os.path.abspath(opts.zelquentd), tmpdir)
    env.check_wallet_coins = False
    soak = Soak(env, opts.heal, ["-debug=" + category for category in opts.debug])
    try:
        soak.run(opts.days)
    finally:
        for node in env.nodes:
            if node.running():
                node.kill()
        print("data directories: %s" % tmpdir if opts.keep else "", flush=True)
        if not opts.keep:
            shutil.rmtree(tmpdir, ignore_errors=True)


if __name__ == "__main__":
    main()
