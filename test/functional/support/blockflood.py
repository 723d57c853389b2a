"""Blocks a raw peer sends on a node's tip for the node to refuse, one at a time or as a
flood, and what the node made of them: its reject, the score line, the disconnect, its
log's growth."""

import hashlib
import os

from daemon import check, check_equal, handshaken_peer
from support import p2p, regtest

STAKE_VALUE = 1000 * regtest.COIN
FLOOD_BLOCKS = 3000
# Blocks the node may still have read when the first one's score disconnects the peer.
FEW = 5
MAX_LOG_GROWTH = 100 * 1024


class TipBlocks:
    """Blocks on the node's tip as it is at construction: proof of stake signed with the
    first test key, or proof of work; each with the tip's target unless told another."""

    def __init__(self, node):
        self.tip = node.rpc("getblock", node.rpc("getbestblockhash"))
        self.tip_bits = int(self.tip["bits"], 16)
        self.secret = regtest.test_secrets()[0]

    def _bits(self, bits):
        return self.tip_bits if bits is None else bits

    def stake_block(self, outpoint, script_sig=b"\x00", bits=None):
        tip = self.tip
        block, _ = regtest.stake_block_bytes(tip["hash"], tip["time"] + 1, self._bits(bits), tip["acc_checkpoint"],
                                             tip["height"] + 1, outpoint, script_sig, self.secret, STAKE_VALUE)
        return block

    def work_block(self, bits=None):
        """A proof-of-work block whose coinbase pays nothing to an empty script."""
        tip = self.tip
        coinbase = regtest.coinbase_tx(tip["height"] + 1, 0, b"")
        block, _ = regtest.block_bytes(tip["hash"], tip["time"] + 1, self._bits(bits), tip["acc_checkpoint"],
                                       [coinbase])
        return block


def hash_of(block):
    """The hash of a block's bytes, as the node writes it."""
    return regtest.hash256(block[:112])[::-1].hex()


def made_up_outpoint(n):
    """An outpoint no chain holds."""
    return hashlib.sha256(b"made-up stake %d" % n).hexdigest(), 0


def count_since(node, since, text):
    """How often text appears in the node's debug.log after byte offset since."""
    with open(node.debug_log_path, "rb") as f:
        f.seek(since)
        return f.read().decode("utf-8", "replace").count(text)


def answer_and_disconnect(node, what, block, reject, reason):
    """A fresh peer sends the block: the node answers with reject ((command, code,
    reason)), scores the peer 100 with a line whose reason is "invalid block <hash>: "
    and reason, and closes the connection."""
    peer = handshaken_peer(node)
    name = "%s:%d" % peer.sock.getsockname()[:2]
    peer.send_message("block", block)
    peer.wait_for_disconnect(timeout=30)
    check_equal(p2p.rejects(peer), [reject], "%s: the reject" % what)
    peer.close()
    check_equal(p2p.score_lines(node.run_log(), name), [(0, 100, "invalid block %s: %s" % (hash_of(block), reason))],
                "%s: the score line" % what)


def check_flood_cut_off(node, make_block, checked_text, count=FLOOD_BLOCKS, batch=250):
    """One peer sends make_block(0) ... make_block(count - 1) as fast as the socket takes
    them, until the node closes the connection: the node checked (logged checked_text for)
    at least one and at most FEW of them, its debug.log grew by less than MAX_LOG_GROWTH,
    and its tip stayed."""
    height = node.rpc("getblockcount")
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
    growth = os.path.getsize(node.debug_log_path) - log_before
    read = count_since(node, log_before, checked_text)
    print("%d blocks sent, %d checked; debug.log grew by %d bytes" % (sent, read, growth))
    check(1 <= read <= FEW, "the node checked %d of the blocks, at most %d" % (read, FEW))
    check(growth < MAX_LOG_GROWTH, "debug.log grew by %d bytes, under %d" % (growth, MAX_LOG_GROWTH))
    check_equal(node.rpc("getblockcount"), height, "the tip")
