#!/usr/bin/env python3
"""Sporks signed on both sides of a partition meet once it heals, without a restart. Four
daemons in a line A-B-D-C; A and C both hold the regression-test spork key. With the line
whole, A signs SPORK_15 and every node shows it. The link B-D is cut: C signs SPORK_14, A a
newer SPORK_15, then A a newer SPORK_14 and SPORK_10 and C a still newer SPORK_15. B and D,
which only received (and stored) sporks, are linked again: within two minutes every node
shows the newest value of each spork, whichever side signed it."""

import time

from daemon import TestFailure, check_equal, connect_nodes, disconnect_nodes, main, network_rpc, require_chain
from daemon import wait_until
from support import regtest

# Far in the future: each value keeps its feature off, so only the values themselves change.
OFF = 4070908800


def shown(node, names):
    values = network_rpc(node, "spork", "show")
    return {name: values[name] for name in names}


def sign(node, name, value):
    check_equal(node.rpc("spork", name, value), "success", "%s on node%d" % (name, node.index))


def next_second():
    # A spork replaces another of its id only with a later signing time, in whole seconds.
    time.sleep(1.1)


def test(env):
    signers = []
    for _ in range(2):
        node = env.add_node(start=False)
        regtest.write_spork_key(node.datadir)
        node.start()
        signers.append(node)
    a, c = signers
    b = env.add_node()
    d = env.add_node()
    nodes = (a, b, c, d)
    for node in nodes:
        require_chain(node)

    # The order makes A and C the first peers of B and D.
    connect_nodes(b, a)
    connect_nodes(d, c)
    connect_nodes(b, d)
    sign(a, "SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2", OFF - 1)
    for node in nodes:
        wait_until(lambda: shown(node, ["SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2"]) ==
                   {"SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2": OFF - 1}, timeout=20,
                   what="node%d to show the first spork" % node.index)

    disconnect_nodes(b, d)

    next_second()
    sign(c, "SPORK_14_NEW_PROTOCOL_ENFORCEMENT", OFF - 2)
    sign(a, "SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2", OFF - 3)
    next_second()
    sign(a, "SPORK_14_NEW_PROTOCOL_ENFORCEMENT", OFF - 4)
    sign(a, "SPORK_10_MASTERNODE_PAY_UPDATED_NODES", OFF - 5)
    sign(c, "SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2", OFF - 6)
    newest = {"SPORK_10_MASTERNODE_PAY_UPDATED_NODES": OFF - 5, "SPORK_14_NEW_PROTOCOL_ENFORCEMENT": OFF - 4,
              "SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2": OFF - 6}
    # Each side has what it signed, none has everything.
    wait_until(lambda: shown(b, ["SPORK_14_NEW_PROTOCOL_ENFORCEMENT"]) == {"SPORK_14_NEW_PROTOCOL_ENFORCEMENT": OFF - 4},
               timeout=20, what="node%d to show its side's SPORK_14" % b.index)
    wait_until(lambda: shown(d, ["SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2"]) ==
               {"SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2": OFF - 6},
               timeout=20, what="node%d to show its side's SPORK_15" % d.index)

    connect_nodes(b, d)
    deadline = time.monotonic() + 120
    for node in nodes:
        try:
            wait_until(lambda: shown(node, newest) == newest, timeout=max(0, deadline - time.monotonic()))
        except TestFailure:
            raise TestFailure("two minutes after the rejoin node%d shows %s, not %s" %
                              (node.index, shown(node, newest), newest))
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
