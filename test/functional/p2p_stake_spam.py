#!/usr/bin/env python3
"""A raw peer sends signed proof-of-stake blocks on the tip whose proof of stake fails.

- A block staking a real output of the chain with a broken input signature, and one staking
  an outpoint that exists nowhere: each fails the proof-of-stake check, which scores 100.
  The sender gets the reject of a failed stake check (code 0, no reason: the reason is in
  the node's log) and is disconnected.
- 3,000 blocks, each staking a made-up outpoint, sent as fast as the socket takes them: the
  peer is disconnected after the first few, the node reads no further, and debug.log grows
  by less than 100 KB."""

import hashlib
import os

from daemon import check, check_equal, handshaken_peer, main
from support import p2p, regtest

BLOCKS = 3000
BATCH = 250
# Blocks the node may still have read when the first one's score disconnects the peer.
FEW = 5
MAX_LOG_GROWTH = 100 * 1024
STAKE_VALUE = 1000 * regtest.COIN
FAILED_CHECK = "AcceptBlock: proof of stake check failed"


class StakeBlocks:
    """Proof-of-stake blocks on the node's tip, signed with the first test key."""

    def __init__(self, node):
        tip = node.rpc("getblock", node.rpc("getbestblockhash"))
        self.tip = tip
        self.secret = regtest.test_secrets()[0]

    def block(self, outpoint, script_sig=b"\x00"):
        tip = self.tip
        block, _ = regtest.stake_block_bytes(tip["hash"], tip["time"] + 1, int(tip["bits"], 16),
                                             tip["acc_checkpoint"], tip["height"] + 1, outpoint, script_sig,
                                             self.secret, STAKE_VALUE)
        return block


def made_up_outpoint(n):
    return hashlib.sha256(b"made-up stake %d" % n).hexdigest(), 0


def failed_checks(node, since):
    with open(node.debug_log_path, "rb") as f:
        f.seek(since)
        return f.read().decode("utf-8", "replace").count(FAILED_CHECK)


def answer_and_disconnect(node, what, block):
    peer = handshaken_peer(node)
    peer.send_message("block", block)
    peer.wait_for_disconnect(timeout=30)
    check_equal(p2p.rejects(peer), [("block", 0, "")], "%s: the reject of a failed stake check" % what)
    peer.close()


def test(env):
    node = env.add_node()
    node.rpc("generate", 30)
    blocks = StakeBlocks(node)
    # A mature coinbase of the wallet: a real output, here spent with a signature of nothing.
    coin = next(u for u in node.rpc("listunspent") if u["confirmations"] > 20)
    answer_and_disconnect(node, "a broken stake signature", blocks.block((coin["txid"], coin["vout"])))
    check("VerifySignature failed on coinstake" in node.debug_log(), "the log says why the stake failed")
    answer_and_disconnect(node, "a made-up stake", blocks.block(made_up_outpoint(0)))
    check("read txPrev failed, tx id prev: %s" % made_up_outpoint(0)[0] in node.debug_log(),
          "the log names the missing stake")

    log_before = os.path.getsize(node.debug_log_path)
    flooder = handshaken_peer(node)
    sent = 0
    try:
        while sent < BLOCKS:
            batch = [blocks.block(made_up_outpoint(1 + sent + i)) for i in range(min(BATCH, BLOCKS - sent))]
            flooder.send_raw(b"".join(p2p.encode_message("block", b) for b in batch))
            sent += len(batch)
    except OSError:
        pass  # the node closed the connection
    flooder.wait_for_disconnect(timeout=30)
    flooder.close()
    growth = os.path.getsize(node.debug_log_path) - log_before
    read = failed_checks(node, log_before)
    print("%d blocks sent, %d checked; debug.log grew by %d bytes" % (sent, read, growth))
    check(1 <= read <= FEW, "the node checked %d of the blocks, at most %d" % (read, FEW))
    check(growth < MAX_LOG_GROWTH, "debug.log grew by %d bytes, under %d" % (growth, MAX_LOG_GROWTH))
    check_equal(node.rpc("getblockcount"), blocks.tip["height"], "the tip")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
