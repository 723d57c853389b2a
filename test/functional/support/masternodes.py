"""Masternodes the daemon tests hold themselves, standard library only: a key set (the
collateral key signs broadcasts, the operating key signs pings), the wire forms of "mnb"
(a broadcast) and "mnp" (a ping), their signed texts and compact signatures, made with the
harness's own RFC 6979 signer (support/regtest.py).

Wire forms, integers little endian:

    input      32-byte outpoint hash (internal order), 4-byte index, script (compact size
               and bytes; empty for a collateral), 4-byte sequence
    service    16 address bytes (IPv4 mapped into IPv6), 2-byte port, big endian
    ping       input, 32-byte block hash, 8-byte sigTime, signature (compact size, 65 bytes)
    vote       input, 4-byte height, payee script (compact size and bytes), signature
    broadcast  input, service, collateral key, operating key (each compact size and bytes),
               signature, 8-byte sigTime, 4-byte protocol version, ping, 8-byte nLastMxq

Signed texts:

    ping       "CTxIn(COutPoint(<hash>, <index>), scriptSig=)" + block hash hex + sigTime
    vote       "<hash>-<index>" + height + the payee script's text (opcode names and pushed
               data in hex, space-separated); signed by the operating key
    broadcast  "<ip>:<port>" + sigTime + collateral key id hex + operating key id hex +
               protocol version (a key id in hex is its 20 bytes reversed)
"""

import hashlib
import ipaddress
import secrets
import struct
import time
from decimal import Decimal

from support import regtest

PUBKEY_ADDRESS_VERSION = 65  # the test and regression-test networks' address prefix
PROTOCOL_VERSION = 70916
COLLATERAL = 5000 * regtest.COIN


# --- RIPEMD-160 (the standard's reference description), for builds of Python without it ---

def _ripemd160(data):
    def rol(x, n):
        return ((x << n) | (x >> (32 - n))) & 0xffffffff

    def f(j, x, y, z):
        if j < 16:
            return x ^ y ^ z
        if j < 32:
            return (x & y) | (~x & z)
        if j < 48:
            return (x | ~y) ^ z
        if j < 64:
            return (x & z) | (y & ~z)
        return x ^ (y | ~z)

    k_left = [0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e]
    k_right = [0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000]
    r_left = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14,
              11, 8, 3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12, 1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15,
              14, 5, 6, 2, 4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13]
    r_right = [5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12, 6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9,
               1, 2, 15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13, 8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9,
               7, 10, 14, 12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11]
    s_left = [11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8, 7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7,
              13, 12, 11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5, 11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5,
              6, 8, 6, 5, 12, 9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6]
    s_right = [8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6, 9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15,
               13, 11, 9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5, 15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12,
               9, 12, 5, 15, 8, 8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11]
    h = [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0]
    padded = data + b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", 8 * len(data))
    for offset in range(0, len(padded), 64):
        x = struct.unpack("<16I", padded[offset:offset + 64])
        al, bl, cl, dl, el = h
        ar, br, cr, dr, er = h
        for j in range(80):
            t = (rol((al + f(j, bl, cl, dl) + x[r_left[j]] + k_left[j // 16]) & 0xffffffff, s_left[j]) + el)
            al, el, dl, cl, bl = el, dl, rol(cl, 10), bl, t & 0xffffffff
            t = (rol((ar + f(79 - j, br, cr, dr) + x[r_right[j]] + k_right[j // 16]) & 0xffffffff, s_right[j]) + er)
            ar, er, dr, cr, br = er, dr, rol(cr, 10), br, t & 0xffffffff
        t = (h[1] + cl + dr) & 0xffffffff
        h[1] = (h[2] + dl + er) & 0xffffffff
        h[2] = (h[3] + el + ar) & 0xffffffff
        h[3] = (h[4] + al + br) & 0xffffffff
        h[4] = (h[0] + bl + cr) & 0xffffffff
        h[0] = t
    return struct.pack("<5I", *h)


def hash160(data):
    sha = regtest.sha256(data)
    try:
        return hashlib.new("ripemd160", sha).digest()
    except ValueError:
        return _ripemd160(sha)


# --- Keys and wire forms -----------------------------------------------------------------

class MasternodeKeys:
    """A masternode's two keys (compressed), fresh unless secrets are given."""

    def __init__(self, collateral_secret=None, operator_secret=None):
        self.collateral_secret = collateral_secret or secrets.token_bytes(32)
        self.operator_secret = operator_secret or secrets.token_bytes(32)
        self.collateral_pubkey = regtest.public_key(self.collateral_secret)
        self.operator_pubkey = regtest.public_key(self.operator_secret)

    @property
    def collateral_address(self):
        return regtest.base58check(bytes([PUBKEY_ADDRESS_VERSION]) + hash160(self.collateral_pubkey))


def key_id_hex(pubkey):
    return hash160(pubkey)[::-1].hex()


def ser_txin(txid_hex, index, script=b"", sequence=0xffffffff):
    return bytes.fromhex(txid_hex)[::-1] + struct.pack("<I", index) + regtest.ser_string(script) + \
        struct.pack("<I", sequence)


def ser_service(ip, port):
    return ipaddress.IPv6Address("::ffff:" + ip if "." in ip else ip).packed + struct.pack(">H", port)


def input_text(txid_hex, index):
    return "CTxIn(COutPoint(%s, %d), scriptSig=)" % (txid_hex, index)


def ping_text(txid_hex, index, block_hash_hex, sig_time):
    return input_text(txid_hex, index) + block_hash_hex + str(sig_time)


def ping_bytes(keys, txid_hex, index, block_hash_hex, sig_time, signature=None):
    """A ping signed by the operating key (or with the given signature bytes)."""
    if signature is None:
        digest = regtest.message_digest(ping_text(txid_hex, index, block_hash_hex, sig_time))
        signature = regtest.sign_compact(keys.operator_secret, digest)
    return ser_txin(txid_hex, index) + bytes.fromhex(block_hash_hex)[::-1] + struct.pack("<q", sig_time) + \
        regtest.ser_string(signature)


def broadcast_text(keys, ip, port, sig_time, protocol=PROTOCOL_VERSION):
    service = ("%s:%d" if "." in ip else "[%s]:%d") % (ip, port)
    return service + str(sig_time) + key_id_hex(keys.collateral_pubkey) + key_id_hex(keys.operator_pubkey) + \
        str(protocol)


def broadcast_bytes(keys, txid_hex, index, ip, port, sig_time, ping, protocol=PROTOCOL_VERSION, signature=None):
    """A broadcast signed by the collateral key (or with the given signature), carrying the
    ping's wire form."""
    if signature is None:
        digest = regtest.message_digest(broadcast_text(keys, ip, port, sig_time, protocol))
        signature = regtest.sign_compact(keys.collateral_secret, digest)
    return (ser_txin(txid_hex, index) + ser_service(ip, port) + regtest.ser_string(keys.collateral_pubkey) +
            regtest.ser_string(keys.operator_pubkey) + regtest.ser_string(signature) + struct.pack("<q", sig_time) +
            struct.pack("<i", protocol) + ping + struct.pack("<q", 0))


def pay_to_address_script(address):
    """The pay-to-key-hash script of a base58 address."""
    key_hash = regtest.unbase58check(address)[1:]
    return b"\x76\xa9\x14" + key_hash + b"\x88\xac"


def script_text(script):
    """A pay-to-key-hash script as the daemon writes a script as text."""
    if len(script) != 25 or script[:3] != b"\x76\xa9\x14" or script[23:] != b"\x88\xac":
        raise ValueError("only pay-to-key-hash scripts are written here")
    return "OP_DUP OP_HASH160 %s OP_EQUALVERIFY OP_CHECKSIG" % script[3:23].hex()


def vote_text(txid_hex, index, height, payee_script):
    return "%s-%d%d%s" % (txid_hex, index, height, script_text(payee_script))


def vote_bytes(keys, txid_hex, index, height, payee_script, signature=None):
    """A payment vote ("mnw") for payee_script at height, signed by the operating key (or
    with the given signature bytes)."""
    if signature is None:
        digest = regtest.message_digest(vote_text(txid_hex, index, height, payee_script))
        signature = regtest.sign_compact(keys.operator_secret, digest)
    return ser_txin(txid_hex, index) + struct.pack("<i", height) + regtest.ser_string(payee_script) + \
        regtest.ser_string(signature)


# --- Collaterals on a node ------------------------------------------------------------------

FEE = Decimal("0.01")


def fund_collateral(node, address):
    """A 5,000-ZELQ output to address from the node's coins, made with the raw-transaction
    commands and sent (not mined); its txid and output index."""
    inputs, total = [], Decimal(0)
    for coin in sorted(node.rpc("listunspent"), key=lambda c: -Decimal(str(c["amount"]))):
        inputs.append({"txid": coin["txid"], "vout": coin["vout"]})
        total += Decimal(str(coin["amount"]))
        if total >= 5000 + FEE:
            break
    if total < 5000 + FEE:
        raise AssertionError("node%d has no 5,000 ZELQ to spend" % node.index)
    outputs = {address: 5000}
    if total - 5000 - FEE > 0:
        outputs[node.rpc("getrawchangeaddress")] = float(total - 5000 - FEE)
    signed = node.rpc("signrawtransaction", node.rpc("createrawtransaction", inputs, outputs))
    if not signed["complete"]:
        raise AssertionError("the collateral transaction is not signed")
    txid = node.rpc("sendrawtransaction", signed["hex"])
    for vout in node.rpc("decoderawtransaction", signed["hex"])["vout"]:
        if vout["scriptPubKey"].get("addresses") == [address]:
            return txid, vout["n"]
    raise AssertionError("no output to %s" % address)


class Masternode:
    """A masternode whose keys the test holds, its collateral sent from node's coins, its
    address 127.0.0.1:port."""

    def __init__(self, node, port, keys=None):
        self.keys = keys or MasternodeKeys()
        self.txid, self.index = fund_collateral(node, self.keys.collateral_address)
        self.port = port

    def ping(self, block_hash, sig_time, **kwargs):
        return ping_bytes(self.keys, self.txid, self.index, block_hash, sig_time, **kwargs)

    def vote(self, height, payee_script, **kwargs):
        return vote_bytes(self.keys, self.txid, self.index, height, payee_script, **kwargs)

    def broadcast(self, block_hash, sig_time, ping_time=None, **kwargs):
        """Signed at sig_time, carrying a ping at ping_time (by default 600 s later, so that
        the entry is enabled)."""
        ping = self.ping(block_hash, sig_time + 600 if ping_time is None else ping_time)
        return broadcast_bytes(self.keys, self.txid, self.index, "127.0.0.1", self.port, sig_time, ping, **kwargs)


# --- Daemons ---------------------------------------------------------------------------------

def linked_nodes(env, first_args=()):
    """Daemons A-B-C, A linked to B and B to C, their clocks mocked a minute after the tip;
    the three and the mocked time."""
    from daemon import connect_nodes, require_chain  # daemon imports nothing of this module
    nodes = (env.add_node(list(first_args)), env.add_node(), env.add_node())
    for node in nodes:
        require_chain(node)
    connect_nodes(nodes[0], nodes[1])
    connect_nodes(nodes[1], nodes[2])
    now = nodes[0].rpc("getblock", nodes[0].rpc("getbestblockhash"))["time"] + 60
    set_mock_time(nodes, now)
    return nodes, now


def set_mock_time(nodes, now):
    for node in nodes:
        node.rpc("setmocktime", now)


RANK_AGE = 8000  # seconds a masternode is listed before it ranks while payments are enforced


def rank_aged_collaterals(node, nodes, make):
    """Collaterals old enough to rank while payments are enforced: the clocks of nodes set
    RANK_AGE and more before the real time, 101 blocks made on node, make() called to fund
    the masternodes, 21 blocks confirming them; then the clocks go to the real time (or
    later, past the rank age of the broadcasts' signing time) and one more block is made.
    What make returned, the signing time for the broadcasts, and the new time. Links made
    before would time out with the jump of the clock."""
    set_mock_time(nodes, int(time.time()) - RANK_AGE - 600)
    node.rpc("generate", 101)
    made = make()
    node.rpc("generate", 21)
    signed = node.rpc("getblock", node.rpc("getbestblockhash"))["time"] + 60
    now = max(signed + RANK_AGE + 100, int(time.time()))
    set_mock_time(nodes, now)
    node.rpc("generate", 1)
    return made, signed, now


def votes_at(node, height):
    """{address: votes} of getmasternodewinners at height."""
    for entry in node.rpc("getmasternodewinners"):
        if entry["nHeight"] == height:
            winners = entry["winner"] if isinstance(entry["winner"], list) else [entry["winner"]]
            return {w["address"]: w["nVotes"] for w in winners if w["nVotes"] > 0}
    return {}


def ping_block(node):
    """The hash of the block 12 below the tip, as a masternode's ping names it."""
    return node.rpc("getblockhash", node.rpc("getblockcount") - 12)


def announce_enabled(nodes, mns, now):
    """Broadcasts of the masternodes sent to the first node by a wire peer, signed a minute
    after the later of now and its tip's time, their pings 600 s later, the clocks set to
    then; returns once every node counts them all enabled, with the new time."""
    from daemon import handshaken_peer, wait_until  # daemon imports nothing of this module
    tip_time = nodes[0].rpc("getblock", nodes[0].rpc("getbestblockhash"))["time"]
    signed = max(now, tip_time) + 60
    now = signed + 600
    set_mock_time(nodes, now)
    block = ping_block(nodes[0])
    with handshaken_peer(nodes[0]) as peer:
        for mn in mns:
            peer.send_message("mnb", mn.broadcast(block, signed))
        for node in nodes:
            wait_until(lambda: node.rpc("getmasternodecount")["enabled"] == len(mns),
                       what="node%d to list the %d masternodes enabled" % (node.index, len(mns)))
    return now
