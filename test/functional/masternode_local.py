#!/usr/bin/env python3
"""The local masternode and its configuration across daemons A (controller, with the wallet
that holds the collateral), B (-masternode -masternodeprivkey -masternodeaddr) and C. A's first
start writes the masternode.conf template, readable by its owner only; a bad line ends start-up
with the line's message, the key replaced. B's key never reaches its log. getblocktemplate
refuses without a peer (-9) and answers with one. A's wallet funds a 5,000 ZELQ collateral,
creates B's broadcast from masternode.conf, and B's relaymasternodebroadcast runs every check a
peer's broadcast gets: the broadcast names B's key, so B runs from then on (hot/cold,
getmasternodestatus status 4)."""

import os
import stat

from daemon import (RPCError, check, check_equal, connect_nodes, main, network_rpc, require_chain, sync_blocks,
                    wait_until)
from support import regtest

REGTEST_PORT = 51476


def conf_path(node):
    return os.path.join(node.netdir, "masternode.conf")


def test(env):
    secret_b = regtest.test_secrets()[2]
    key_b = regtest.regtest_secret_text(secret_b, regtest.SECRET_KEY_VERSION)
    mn_addr = "127.0.0.1:%d" % REGTEST_PORT

    a = env.add_node(["-txindex=1"])
    require_chain(a)
    path = conf_path(a)
    with open(path, encoding="utf-8") as f:
        check_equal(f.read().splitlines()[0], "# Masternode config file", "the template's first line")
    check_equal(stat.S_IMODE(os.stat(path).st_mode), 0o600, "the template's mode")
    a.rpc_error(-9, "ZELQuent is not connected!", "getblocktemplate")
    a.stop()

    # A bad line: the port of the main network on the regression-test network.
    txid = "2bcd3c84c84f87eaa86e4e56834c92927a07f9e18718810b92e0d0324456a67c"
    with open(path, "w", encoding="utf-8") as f:
        f.write("mn1 127.0.0.1:37020 %s %s 0\n" % (key_b, txid))
    err = a.start_expecting_failure()
    check("Error reading masternode configuration file: Invalid port detected in masternode.conf\nLine: 1\n"
          "\"mn1 127.0.0.1:37020 <masternodeprivkey> %s 0\"\n(37020 could be used only on mainnet)" % txid in err,
          "the bad line's message: %r" % err)
    check(key_b not in err, "the key is not shown")
    os.remove(path)

    a.start()
    b = env.add_node(["-txindex=1", "-masternode=1", "-masternodeprivkey=" + key_b, "-masternodeaddr=" + mn_addr,
                      "-debug=masternode"])
    c = env.add_node(["-txindex=1"])
    for node in (a, b, c):
        require_chain(node)
    check(key_b not in b.debug_log(), "the masternode key is not logged")
    # The maintenance thread's first tick manages the local masternode: hot, waiting for its start.
    waiting = ("Masternode not found in the list of available masternodes. Current status: Not capable "
               "masternode: Hot node, waiting for remote activation.")

    def status_error():
        try:
            b.rpc("getmasternodestatus")
        except RPCError as e:
            return (e.code, e.message)
        return None

    wait_until(lambda: status_error() == (-1, waiting), what="the local masternode's first tick")

    connect_nodes(a, b)
    connect_nodes(c, b)
    template = network_rpc(a, "getblocktemplate")
    check_equal(template["height"], a.rpc("getblockcount") + 1, "the template's height")
    check_equal(template["payee"], "", "no masternode is listed: no payee")

    # The collateral: 5,000 ZELQ to A's own address, 20 confirmations.
    a.rpc("generate", 101)
    collateral_address = a.rpc("getnewaddress")
    collateral_txid = a.rpc("sendtoaddress", collateral_address, 5000)
    a.rpc("generate", 21)
    sync_blocks([a, b, c])
    vout = next(i for i, out in enumerate(a.rpc("getrawtransaction", collateral_txid, 1)["vout"])
                if out["value"] == 5000)
    check_equal(a.rpc("getmasternodeoutputs"), [{"txhash": collateral_txid, "outputidx": vout}],
                "A's collateral outputs")

    a.stop()
    with open(path, "w", encoding="utf-8") as f:
        f.write("mn1 %s %s %s %d\n" % (mn_addr, key_b, collateral_txid, vout))
    a.start()
    require_chain(a)
    check("Locking Masternodes:\n" in a.run_log() and "  %s %d\n" % (collateral_txid, vout) in a.run_log(),
          "A locks the configured collateral")
    # Locked, yet listed as a collateral.
    check_equal(a.rpc("getmasternodeoutputs"), [{"txhash": collateral_txid, "outputidx": vout}],
                "A's collateral outputs after the lock")
    conf = a.rpc("listmasternodeconf")
    check_equal([(e["alias"], e["status"]) for e in conf], [("mn1", "MISSING")], "A's masternode.conf")

    # Blocks made in a burst carry times ahead of the clock; the broadcast must be signed
    # after the collateral's 20th confirmation.
    now = a.rpc("getblock", a.rpc("getbestblockhash"))["time"] + 60
    for node in (a, b, c):
        node.rpc("setmocktime", now)
    created = a.rpc("createmasternodebroadcast", "alias", "mn1")
    check(created["success"], "the broadcast is created: %r" % created)
    decoded = b.rpc("decodemasternodebroadcast", created["hex"])
    check_equal(decoded["addr"], mn_addr, "the broadcast's address")
    sent = b.rpc("relaymasternodebroadcast", created["hex"])
    check(sent.startswith("Masternode broadcast sent (service %s" % mn_addr), "the relay's answer: %r" % sent)

    status = b.rpc("getmasternodestatus")
    check_equal((status["status"], status["txhash"], status["outputidx"]), (4, collateral_txid, vout),
                "B started hot/cold")
    check_equal(status["netaddr"], mn_addr, "B's announced address")
    check_equal(status["addr"], collateral_address, "B's collateral address")

    for node in (a, b, c):
        node.stop()


if __name__ == "__main__":
    main(test)
