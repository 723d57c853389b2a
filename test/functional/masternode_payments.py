#!/usr/bin/env python3
"""Masternode payments across daemons A (holding the spork key), B (-masternode, its key
given on the command line) and C. B's broadcast, signed here with the test's collateral key,
is relayed by A's relaymasternodebroadcast; B runs hot/cold (status 4). Once the three have
finished their masternode synchronisation, A's getblocktemplate names B as payee and the
block built from the template pays B and is taken by all three. Six more masternodes held
here join the list and vote ("mnw") for the next height, their broadcasts signed more than
8,000 s before the clock (the age a voter needs while payments are enforced); with spork 8
active, a block paying B instead of the elected payee is refused "bad-cb-payee" by each node,
while the block built from the new template, which names the elected payee, is taken by all
three; getmasternodewinners shows the six votes on each. C restarted reloads mncache.dat and
mnpayments.dat and lists the same masternodes and votes. The refused block, sent by a wire
peer, is refused by A again; once spork 8 is off, A asks that peer for it again without a
new announcement and takes it."""

import struct

from daemon import check, check_equal, connect_nodes, handshaken_peer, main, require_chain, sync_blocks, wait_until
from support import masternodes, p2p, regtest
from support.masternodes import votes_at

REGTEST_PORT = 51476
SPORK_NAME = "SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT"
SPORK_OFF = 4070908800
VOTERS = 6
SYNC_TIMEOUT = 120
SYNC_FINISHED = 999


def coinbase(height, outputs, extra_nonce):
    """A coinbase paying each (value, script) in turn."""
    script_sig = regtest.script_num(height) + regtest.script_num(extra_nonce)
    tx = struct.pack("<i", 1) + regtest.compact_size(1)
    tx += b"\x00" * 32 + struct.pack("<I", 0xffffffff) + regtest.ser_string(script_sig) + struct.pack("<I", 0xffffffff)
    tx += regtest.compact_size(len(outputs))
    for value, script in outputs:
        tx += struct.pack("<q", value) + regtest.ser_string(script)
    return tx + struct.pack("<I", 0)


def block_from_template(node, template, miner_script, payee_script, extra_nonce):
    """The block of a template, its coinbase paying the template's masternode share to
    payee_script and the rest to miner_script; (block bytes, block hash)."""
    share = template["payee_amount"]
    outputs = [(template["coinbasevalue"] - share, miner_script), (share, payee_script)]
    txs = [coinbase(template["height"], outputs, extra_nonce)]
    txs += [bytes.fromhex(tx["data"]) for tx in template["transactions"]]
    parent = node.rpc("getblock", template["previousblockhash"])
    return regtest.block_bytes(template["previousblockhash"], template["curtime"], int(template["bits"], 16),
                               parent["acc_checkpoint"], txs)


def listed(node):
    return sorted((e["txhash"], e["outidx"], e["pubkey"], e["addr"], e["status"]) for e in node.rpc("listmasternodes"))


def test(env):
    secret_b = regtest.test_secrets()[2]
    key_b = regtest.regtest_secret_text(secret_b, regtest.SECRET_KEY_VERSION)

    a = env.add_node(["-debug=masternode"], start=False)
    regtest.write_spork_key(a.datadir)
    a.start()
    b = env.add_node(["-masternode=1", "-masternodeprivkey=" + key_b,
                      "-masternodeaddr=127.0.0.1:%d" % REGTEST_PORT, "-debug=masternode"])
    c = env.add_node(["-debug=masternode"])
    nodes = (a, b, c)
    for node in nodes:
        require_chain(node)
    # The collaterals' blocks are dated before the rank age, so that the later blocks carry the
    # real time and C restarts on the real clock: B's (its operating key is B's
    # -masternodeprivkey) and the six voters'. The broadcasts are signed after their
    # confirmations; the clock then goes past the rank age before the nodes are linked.
    (mn_b, voters), signed, now = masternodes.rank_aged_collaterals(a, nodes, lambda: (
        masternodes.Masternode(a, REGTEST_PORT, masternodes.MasternodeKeys(operator_secret=secret_b)),
        [masternodes.Masternode(a, 51600 + i) for i in range(VOTERS)]))
    connect_nodes(a, b)
    connect_nodes(b, c)
    connect_nodes(c, a)
    sync_blocks(nodes)

    def relay(mn):
        mnb = mn.broadcast(masternodes.ping_block(a), signed, ping_time=now - 60)
        sent = a.rpc("relaymasternodebroadcast", mnb.hex())
        check(sent.startswith("Masternode broadcast sent"), "the relay's answer: %r" % sent)

    relay(mn_b)
    for node in nodes:
        wait_until(lambda: [e[4] for e in listed(node)] == ["ENABLED"], what="node%d to list B" % node.index)
    wait_until(lambda: b.rpc("getmasternodestatus")["status"] == 4, what="B to start hot/cold")
    for node in nodes:
        wait_until(lambda: node.rpc("mnsync", "status")["RequestedMasternodeAssets"] == SYNC_FINISHED,
                   timeout=SYNC_TIMEOUT, interval=0.5, what="node%d to finish the masternode sync" % node.index)

    miner_script = masternodes.pay_to_address_script(a.rpc("getnewaddress"))
    b_script = masternodes.pay_to_address_script(mn_b.keys.collateral_address)

    # The template names B; its block pays B and is taken by all three.
    template = a.rpc("getblocktemplate")
    check_equal(template["payee"], mn_b.keys.collateral_address, "the template's payee")
    block, block_hash = block_from_template(a, template, miner_script, b_script, 1)
    check_equal(a.rpc("submitblock", block.hex()), None, "submitblock of the template's block")
    sync_blocks(nodes)
    for node in nodes:
        check_equal(node.rpc("getbestblockhash"), block_hash, "node%d's tip" % node.index)

    # Six more masternodes; payments enforced.
    for mn in voters:
        relay(mn)
    for node in nodes:
        wait_until(lambda: [e[4] for e in listed(node)] == ["ENABLED"] * (VOTERS + 1),
                   what="node%d to list the seven masternodes" % node.index)
    check_equal(a.rpc("spork", SPORK_NAME, now - 3600), "success", "spork 8 on A")
    for node in (b, c):
        wait_until(lambda: node.rpc("spork", "show")[SPORK_NAME] == now - 3600,
                   what="node%d to take spork 8" % node.index)

    # The six vote for the next height, all for the first voter's collateral address.
    height = a.rpc("getblockcount") + 1
    elected = voters[0]
    elected_script = masternodes.pay_to_address_script(elected.keys.collateral_address)
    with handshaken_peer(a) as peer:
        for mn in voters:
            peer.send_message("mnw", mn.vote(height, elected_script))
        for node in nodes:
            wait_until(lambda: votes_at(node, height).get(elected.keys.collateral_address) == VOTERS,
                       what="node%d to count the six votes" % node.index)
    for node in nodes:
        check_equal(votes_at(node, height), {elected.keys.collateral_address: VOTERS},
                    "node%d's getmasternodewinners at %d" % (node.index, height))

    # A block paying B rather than the elected payee: refused by each.
    template = a.rpc("getblocktemplate")
    check_equal(template["payee"], elected.keys.collateral_address, "the template names the elected payee")
    unpaid, unpaid_hash = block_from_template(a, template, miner_script, b_script, 2)
    for node in nodes:
        check_equal(node.rpc("submitblock", unpaid.hex()), "bad-cb-payee", "node%d refuses the block" % node.index)
    block, block_hash = block_from_template(a, template, miner_script, elected_script, 3)
    check_equal(a.rpc("submitblock", block.hex()), None, "submitblock of the template's block")
    sync_blocks(nodes)
    for node in nodes:
        check_equal(node.rpc("getbestblockhash"), block_hash, "node%d's tip" % node.index)

    # C restarted without peers: both caches reloaded, the same list and votes.
    before = (listed(c), votes_at(c, height))
    c.stop()
    check(not any(line in c.debug_log() for line in ("Error reading mncache.dat", "Error reading mnpayments.dat")),
          "C's caches were never refused")
    c.start()
    require_chain(c)
    c.rpc("setmocktime", now)
    log = c.run_log()
    for name in ("mncache.dat", "mnpayments.dat"):
        check("Loaded info from %s" % name in log, "C loads %s" % name)
    check_equal((listed(c), votes_at(c, height)), before, "C's list and votes after the restart")

    # The refused block from a wire peer, refused again; spork 8 off changes A's payee view,
    # and A asks the peer for the block again, unannounced, and takes it as a side block.
    with handshaken_peer(a) as peer:
        peer.send_message("block", unpaid)
        peer.wait_for("reject")
        a.rpc("setmocktime", now + 1)
        check_equal(a.rpc("spork", SPORK_NAME, SPORK_OFF), "success", "spork 8 off on A")
        while bytes.fromhex(unpaid_hash)[::-1] not in p2p.requested(peer.wait_for("getdata"), p2p.MSG_BLOCK):
            pass
        peer.send_message("block", unpaid)
        wait_until(lambda: any(tip["hash"] == unpaid_hash for tip in a.rpc("getchaintips")),
                   what="A to take the block it refused before")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
