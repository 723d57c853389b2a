"""Regression-test chains for the daemon tests: the chain tool's import files (records of
the network's message start, the block's length as 4 bytes little endian, and the block),
their blocks parsed into header, hash and transactions, and nodes started on them.

The chain tool (make_regtest_chain, named by ZELQ_MAKE_REGTEST_CHAIN) writes blocks 1 to n
on the regression-test genesis block, with signed spends from the first matured coinbase on.
"""

import os
import subprocess
import time

from daemon import DEFAULT_TIMEOUT, TIMEOUT_SECONDS, TestFailure, check_equal, require_chain
from support.regtest import hash256

MAKE_REGTEST_CHAIN = "ZELQ_MAKE_REGTEST_CHAIN"


def hash_text(digest):
    """A 256-bit value as the RPC interface writes it: most significant byte first."""
    return digest[::-1].hex()


def read_compact_size(data, pos):
    first = data[pos]
    if first < 0xfd:
        return first, pos + 1
    width = {0xfd: 2, 0xfe: 4, 0xff: 8}[first]
    return int.from_bytes(data[pos + 1:pos + 1 + width], "little"), pos + 1 + width


def outputs_and_spends(tx):
    """The previous outputs a serialized transaction spends and the (value, script) of its outputs."""
    pos = 4
    count, pos = read_compact_size(tx, pos)
    spends = []
    for _ in range(count):
        spends.append((tx[pos:pos + 32], int.from_bytes(tx[pos + 32:pos + 36], "little")))
        length, pos = read_compact_size(tx, pos + 36)
        pos += length + 4
    count, pos = read_compact_size(tx, pos)
    outputs = []
    for _ in range(count):
        value = int.from_bytes(tx[pos:pos + 8], "little", signed=True)
        length, pos = read_compact_size(tx, pos + 8)
        outputs.append((value, tx[pos:pos + length]))
        pos += length
    return spends, outputs


def transaction_end(data, pos):
    """Where the transaction that starts at pos ends."""
    pos += 4  # version
    inputs, pos = read_compact_size(data, pos)
    for _ in range(inputs):
        pos += 36  # previous output
        length, pos = read_compact_size(data, pos)
        pos += length + 4  # script, sequence
    outputs, pos = read_compact_size(data, pos)
    for _ in range(outputs):
        pos += 8
        length, pos = read_compact_size(data, pos)
        pos += length
    return pos + 4  # lock time


class Block:
    """A serialized block of version 4 or more: its header, hash and transactions
    (serialized) with their ids."""

    def __init__(self, raw):
        self.raw = bytes(raw)
        version = int.from_bytes(self.raw[0:4], "little", signed=True)
        if version <= 3:
            raise TestFailure("version-%d blocks are hashed with the chained hash, which these tests do not compute"
                              % version)
        self.header = self.raw[:112]
        self.hash = hash_text(hash256(self.header))
        self.prev_hash = hash_text(self.raw[4:36])
        count, pos = read_compact_size(self.raw, 112)
        self.txs = []
        for _ in range(count):
            end = transaction_end(self.raw, pos)
            self.txs.append(self.raw[pos:end])
            pos = end
        self.txids = [hash_text(hash256(tx)) for tx in self.txs]

    def hex(self):
        return self.raw.hex()

    def with_header(self, prev_hash=None, nonce=None, bits=None):
        """The same block with header fields changed (the network skips the work check)."""
        header = bytearray(self.header)
        if prev_hash is not None:
            header[4:36] = bytes.fromhex(prev_hash)[::-1]
        if bits is not None:
            header[72:76] = bits.to_bytes(4, "little")
        if nonce is not None:
            header[76:80] = nonce.to_bytes(4, "little")
        return Block(bytes(header) + self.raw[112:])


def read_import_file(path):
    """The blocks of an import file, in file order, and the file's message start."""
    with open(path, "rb") as f:
        data = f.read()
    blocks, pos, magic = [], 0, data[:4]
    while pos < len(data):
        check_equal(data[pos:pos + 4], magic, "message start of record %d" % len(blocks))
        length = int.from_bytes(data[pos + 4:pos + 8], "little")
        blocks.append(Block(data[pos + 8:pos + 8 + length]))
        pos += 8 + length
    return blocks, magic


def write_import_file(path, blocks, magic):
    with open(path, "wb") as f:
        for block in blocks:
            f.write(magic + len(block.raw).to_bytes(4, "little") + block.raw)


def regtest_chain(env, length, zerocoin=False, private_spend=None):
    """Blocks 1 to length of the chain tool's regression-test chain and its message start;
    with zerocoin the chain's staked blocks also mint and spend the fixed chain coins, and
    private_spend (coin, denomination, ...) adds to the last block a private spend of that
    chain coin claiming the first denomination (the coin's own, or another to forge the
    claim), and after it one sibling of that block for each further denomination."""
    # Built beside the daemon unless named.
    tool = os.environ.get(MAKE_REGTEST_CHAIN) or os.path.join(os.path.dirname(env.zelquentd), "test",
                                                              "make_regtest_chain")
    if not os.path.exists(tool):
        raise TestFailure("the chain tool %s is not built" % tool)
    name = "chain-%d%s" % (length, "-zerocoin" if zerocoin else "")
    args = ["--zerocoin"] if zerocoin else []
    if private_spend is not None:
        name += "-spend-" + "-".join(str(n) for n in private_spend)
        args += ["--private-spend"] + [str(n) for n in private_spend]
    path = os.path.join(env.tmpdir, name + ".dat")
    args = [tool, path, str(length)] + args
    result = subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    if result.returncode != 0:
        raise TestFailure("%s failed: %s" % (tool, result.stderr))
    return read_import_file(path)


def start_with_chain(env, blocks, magic, extra_args=()):
    """A node that imports the blocks at start-up (-loadblock), once it has them all."""
    path = os.path.join(env.tmpdir, "import-%d.dat" % len(env.nodes))
    write_import_file(path, blocks, magic)
    node = env.add_node(["-loadblock=" + path] + list(extra_args))
    require_chain(node)
    deadline = time.monotonic() + DEFAULT_TIMEOUT
    while node.rpc("getblockcount") < len(blocks):
        if time.monotonic() > deadline:
            raise TestFailure("node%d imported %d of %d blocks" % (node.index, node.rpc("getblockcount"), len(blocks)))
        time.sleep(0.1)
    return node
