"""Blocks a raw peer sends on a node's tip for the node to refuse, one at a time or as a
flood, and what the node made of them: its reject, the disconnect, its log's growth."""

import hashlib
import os

from daemon import check_equal, handshaken_peer
from support import p2p, regtest

STAKE_VALUE = 1000 * regtest.COIN


class TipBlocks:
    """Blocks on the node's tip as it is at construction: proof of stake signed with the
    first test key, or proof of work; each with the tip's target unless told another."""

    def __init__(self, node):
        self.tip = node.rpc("getblock", node.rpc("getbestblockhash"))
        self.secret = regtest.test_secrets()[0]

    def bits(self, bits):
        return int(self.tip["bits"], 16) if bits is None else bits

    def stake_block(self, outpoint, script_sig=b"\x00", bits=None):
        tip = self.tip
        block, _ = regtest.stake_block_bytes(tip["hash"], tip["time"] + 1, self.bits(bits), tip["acc_checkpoint"],
                                             tip["height"] + 1, outpoint, script_sig, self.secret, STAKE_VALUE)
        return block

    def work_block(self, bits=None):
        """A proof-of-work block, its coinbase paying nothing to an empty script, and its hash."""
        tip = self.tip
        coinbase = regtest.coinbase_tx(tip["height"] + 1, 0, b"")
        return regtest.block_bytes(tip["hash"], tip["time"] + 1, self.bits(bits), tip["acc_checkpoint"], [coinbase])


def made_up_outpoint(n):
    """An outpoint no chain holds."""
    return hashlib.sha256(b"made-up stake %d" % n).hexdigest(), 0


def count_since(node, since, text):
    """How often text appears in the node's debug.log after byte offset since."""
    with open(node.debug_log_path, "rb") as f:
        f.seek(since)
        return f.read().decode("utf-8", "replace").count(text)


def answer_and_disconnect(node, what, block, reject):
    """A fresh peer sends the block: the node answers with reject ((command, code,
    reason)) and closes the connection. The peer's address as the node's log names it."""
    peer = handshaken_peer(node)
    name = "%s:%d" % peer.sock.getsockname()[:2]
    peer.send_message("block", block)
    peer.wait_for_disconnect(timeout=30)
    check_equal(p2p.rejects(peer), [reject], "%s: the reject" % what)
    peer.close()
    return name


def flood(node, make_block, count, batch=250):
    """One peer sends make_block(0) ... make_block(count - 1) as fast as the socket takes
    them, until the node closes the connection. (blocks sent, debug.log offset before)."""
    log_before = os.path.getsize(node.debug_log_path)
    flooder = handshaken_peer(node)
    sent = 0
    try:
        while sent < count:
            blocks = [make_block(sent + i) for i in range(min(batch, count - sent))]
            flooder.send_raw(b"".join(p2p.encode_message("block", b) for b in blocks))
            sent += len(blocks)
    except OSError:
        pass  # the node closed the connection
    flooder.wait_for_disconnect(timeout=30)
    flooder.close()
    return sent, log_before
