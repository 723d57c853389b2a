#!/usr/bin/env python3
"""An instant lock across three daemons A-B-C on loopback, the clock mocked on all three, and
ten masternodes whose keys the test holds (listed from broadcasts sent to A, so all ten rank
in the top ten). A spend of a coin six blocks deep goes to A with `sendrawtransaction <hex>
false true`: A keeps it as a lock request and relays it as "lq", and B and C take it into
their memory pools. Lock votes for it, signed here with the masternodes' operating keys at
the lock height (the coin's block + 3), go to A by a wire peer and reach B and C. After five
a conflicting spend is still refused only as a double spend of the pool; after the sixth it
is refused "tx-lock-conflict" on all three, and a block carrying it is refused by all three.
3,601 s of mock time later the expiry pass removes the lock, and a block carrying the
conflicting spend is taken by all three."""

import struct

from daemon import RPCError, check, check_equal, handshaken_peer, main, sync_blocks, wait_until
from support import instantlocks, masternodes, regtest
from support.masternodes import Masternode, set_mock_time

MASTERNODES = 10
LOCK_HEIGHT_AFTER_COIN = 3  # the lock height: the block of the first input's coin + 3
LOCK_SECONDS = 3600
EXPIRY_WAIT_SECONDS = 150  # the expiry pass runs once a minute of synced maintenance ticks
COINBASE_VALUE = 100 * regtest.COIN
REJECT_INVALID = 16
RPC_TRANSACTION_ERROR = -25
RPC_TRANSACTION_REJECTED = -26


def statuses(node):
    return {entry["txhash"]: entry["status"] for entry in node.rpc("listmasternodes")}


def send_refusal(node, tx_hex):
    """The error code and message of sendrawtransaction refusing the transaction."""
    try:
        node.rpc("sendrawtransaction", tx_hex)
    except RPCError as e:
        return e.code, e.message
    raise AssertionError("node%d took the conflicting spend" % node.index)


def conflicting_block(node, tx_hex, extra_nonce):
    """A proof-of-work block on the node's tip carrying the transaction; its bytes and hash."""
    tip = node.rpc("getblock", node.rpc("getbestblockhash"))
    pay_script = bytes.fromhex(node.rpc("validateaddress", node.rpc("getnewaddress"))["scriptPubKey"])
    coinbase = regtest.coinbase_tx(tip["height"] + 1, COINBASE_VALUE, pay_script, extra_nonce)
    return regtest.block_bytes(tip["hash"], tip["time"] + 60, int(tip["bits"], 16), tip["acc_checkpoint"],
                               [coinbase, bytes.fromhex(tx_hex)])


def settle(peer, nonce):
    """Waits until the node has handled everything the peer sent before."""
    peer.send_message("ping", struct.pack("<Q", nonce))
    check_equal(peer.wait_for("pong"), struct.pack("<Q", nonce), "the pong")


def test(env):
    instantlocks.check_golden()
    nodes, now = masternodes.linked_nodes(env, ["-debug=masternode", "-debug=roruro"])
    a, b, c = nodes
    a.rpc("generate", 175)  # 75 mature coinbases of 1,000 ZELQ
    listed = [Masternode(a, 51700 + i) for i in range(MASTERNODES)]
    a.rpc("generate", 20)
    sync_blocks(nodes)

    tip_time = a.rpc("getblock", a.rpc("getbestblockhash"))["time"]
    signed = max(now, tip_time) + 60
    now = signed + 600
    set_mock_time(nodes, now)
    with handshaken_peer(a) as peer:
        block = masternodes.ping_block(a)
        for mn in listed:
            peer.send_message("mnb", mn.broadcast(block, signed))
        for node in nodes:
            wait_until(lambda: statuses(node) == {mn.txid: "ENABLED" for mn in listed},
                       what="node%d to list the ten masternodes" % node.index)

    # A coin six blocks deep, and two spends of it.
    address = a.rpc("getnewaddress")
    coin_txid = a.rpc("sendtoaddress", address, 100)
    a.rpc("generate", 6)
    sync_blocks(nodes)
    (coin,) = [u for u in a.rpc("listunspent") if u["txid"] == coin_txid and u["address"] == address]
    coin_height = a.rpc("getblock", a.rpc("gettransaction", coin_txid)["blockhash"])["height"]
    lock_height = coin_height + LOCK_HEIGHT_AFTER_COIN

    def spend(amount):
        raw = a.rpc("createrawtransaction", [{"txid": coin_txid, "vout": coin["vout"]}],
                    {a.rpc("getnewaddress"): amount})
        return a.rpc("signrawtransaction", raw)["hex"]

    honest = spend(99.98)
    conflict = spend(99.97)
    honest_txid = a.rpc("sendrawtransaction", honest, False, True)
    for node in nodes:
        wait_until(lambda: honest_txid in node.rpc("getrawmempool"),
                   what="node%d to take the lock request into its pool" % node.index)

    lock_refusal = (RPC_TRANSACTION_REJECTED, "%d: tx-lock-conflict" % REJECT_INVALID)
    votes = [instantlocks.vote_bytes(mn.keys, honest_txid, mn.txid, mn.index, lock_height) for mn in listed]
    with handshaken_peer(a) as peer:
        for vote in votes[:5]:
            peer.send_message("txlvote", vote)
        settle(peer, 5)
        for node in nodes:
            check_equal(send_refusal(node, conflict)[0], RPC_TRANSACTION_ERROR,
                        "node%d's refusal of the conflict after five votes (a double spend of the pool)" % node.index)

        peer.send_message("txlvote", votes[5])
        settle(peer, 6)
        for node in nodes:
            wait_until(lambda: send_refusal(node, conflict) == lock_refusal,
                       what="node%d to refuse the conflict for the lock" % node.index)

        block_bytes, block_hash = conflicting_block(a, conflict, 1)
        tip = a.rpc("getbestblockhash")
        for node in nodes:
            check(node.rpc("submitblock", block_bytes.hex()) is not None,
                  "node%d refuses the block carrying the conflict" % node.index)
            check_equal(node.rpc("getbestblockhash"), tip, "node%d's tip" % node.index)

    # An hour and a second later the lock goes; the conflicting spend is mined.
    now += LOCK_SECONDS + 1
    set_mock_time(nodes, now)
    for node in nodes:
        node.wait_for_log("Removing old transaction lock %s" % honest_txid, timeout=EXPIRY_WAIT_SECONDS,
                          what="node%d to expire the lock" % node.index)
    block_bytes, block_hash = conflicting_block(a, conflict, 2)
    for node in nodes:
        check(node.rpc("submitblock", block_bytes.hex()) in (None, "duplicate", "inconclusive"),
              "node%d takes the block carrying the conflict" % node.index)
        wait_until(lambda: node.rpc("getbestblockhash") == block_hash,
                   what="node%d to take the block carrying the conflict" % node.index)
    check(regtest.txid_of(bytes.fromhex(conflict)) in a.rpc("getblock", block_hash)["tx"], "the block's conflict")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
