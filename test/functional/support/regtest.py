"""What the daemon tests compute themselves, standard library only: the fixed test keys,
secp256k1 public keys and compact message signatures, base58-check, and the network
serialization of transactions and proof-of-work blocks of the regression-test network.

Written from the public standards (SEC 2 for the curve, RFC 6979 for the nonce) and the
node's own formats, so that the node's answers are checked against an independent
computation.
"""

import hashlib
import hmac
import os
import re
import struct

# --- Test keys --------------------------------------------------------------------------

SECRET_KEY_VERSION = 193  # the test and regression-test networks' secret-key prefix

KEYS_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "src", "test", "data",
                           "regtestkeys.h")


def test_secrets():
    """The 32-byte secrets of the tree's test keys, in the order the header lists them."""
    with open(KEYS_HEADER, encoding="ascii") as f:
        text = f.read()
    return [bytes.fromhex(h) for h in re.findall(r'"([0-9a-f]{64})"', text)]


# --- Hashes and encodings ---------------------------------------------------------------

def sha256(data):
    return hashlib.sha256(data).digest()


def hash256(data):
    return sha256(sha256(data))


def compact_size(n):
    if n < 253:
        return bytes([n])
    if n <= 0xffff:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xffffffff:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


def ser_string(data):
    return compact_size(len(data)) + data


B58_ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def base58check(payload):
    data = payload + hash256(payload)[:4]
    n = int.from_bytes(data, "big")
    text = ""
    while n:
        n, r = divmod(n, 58)
        text = B58_ALPHABET[r] + text
    return "1" * (len(data) - len(data.lstrip(b"\0"))) + text


def unbase58check(text):
    n = 0
    for c in text:
        n = n * 58 + B58_ALPHABET.index(c)
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    data = b"\0" * (len(text) - len(text.lstrip("1"))) + body
    if hash256(data[:-4])[:4] != data[-4:]:
        raise ValueError("bad check value")
    return data[:-4]


def regtest_secret_text(secret, version_byte):
    """The base58-check private key (compressed) with the network's secret-key version byte."""
    return base58check(bytes([version_byte]) + secret + b"\x01")


# --- secp256k1 ---------------------------------------------------------------------------

P = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F
N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
G = (0x79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798,
     0x483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8)


def _add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    if a[0] == b[0] and (a[1] + b[1]) % P == 0:
        return None
    if a == b:
        lam = 3 * a[0] * a[0] * pow(2 * a[1], -1, P) % P
    else:
        lam = (b[1] - a[1]) * pow(b[0] - a[0], -1, P) % P
    x = (lam * lam - a[0] - b[0]) % P
    return (x, (lam * (a[0] - x) - a[1]) % P)


def _mul(k, point=G):
    result = None
    while k:
        if k & 1:
            result = _add(result, point)
        point = _add(point, point)
        k >>= 1
    return result


def public_key(secret, compressed=True):
    x, y = _mul(int.from_bytes(secret, "big"))
    if compressed:
        return bytes([2 + (y & 1)]) + x.to_bytes(32, "big")
    return b"\x04" + x.to_bytes(32, "big") + y.to_bytes(32, "big")


def _rfc6979_nonce(secret, digest):
    """The deterministic nonce of RFC 6979 section 3.2 with HMAC-SHA256."""
    x = secret
    h1 = (int.from_bytes(digest, "big") % N).to_bytes(32, "big")
    v = b"\x01" * 32
    k = b"\x00" * 32
    k = hmac.new(k, v + b"\x00" + x + h1, hashlib.sha256).digest()
    v = hmac.new(k, v, hashlib.sha256).digest()
    k = hmac.new(k, v + b"\x01" + x + h1, hashlib.sha256).digest()
    v = hmac.new(k, v, hashlib.sha256).digest()
    while True:
        v = hmac.new(k, v, hashlib.sha256).digest()
        candidate = int.from_bytes(v, "big")
        if 1 <= candidate < N:
            return candidate
        k = hmac.new(k, v + b"\x00", hashlib.sha256).digest()
        v = hmac.new(k, v, hashlib.sha256).digest()


def _sign(secret, digest):
    """(r, s, recovery id) with the low s and the RFC 6979 nonce."""
    d = int.from_bytes(secret, "big")
    z = int.from_bytes(digest, "big")
    k = _rfc6979_nonce(secret, digest)
    rx, ry = _mul(k)
    r = rx % N
    s = pow(k, -1, N) * (z + r * d) % N
    recid = (ry & 1) | (2 if rx >= N else 0)
    if s > N // 2:
        s = N - s
        recid ^= 1
    return r, s, recid


def sign_compact(secret, digest, compressed=True):
    """A 65-byte recoverable signature: header 27 + recovery id (+ 4 for a compressed key), r, s."""
    r, s, recid = _sign(secret, digest)
    return bytes([27 + recid + (4 if compressed else 0)]) + r.to_bytes(32, "big") + s.to_bytes(32, "big")


def sign_der(secret, digest):
    """A DER signature (SEQUENCE of the INTEGERs r and s, each in its shortest form)."""
    def der_int(n):
        body = n.to_bytes((n.bit_length() + 7) // 8 or 1, "big")
        if body[0] & 0x80:
            body = b"\x00" + body
        return b"\x02" + bytes([len(body)]) + body
    r, s, _ = _sign(secret, digest)
    seq = der_int(r) + der_int(s)
    return b"\x30" + bytes([len(seq)]) + seq


MESSAGE_MAGIC = b"Nelvoid Signed Message:\n"


def message_digest(message):
    """What a signed message is signed over: the magic text and the message, each with its length."""
    return hash256(ser_string(MESSAGE_MAGIC) + ser_string(message.encode()))


def write_spork_key(datadir, secret=None):
    """Gives the node of datadir the spork key (the secret of test key 1, the network's own,
    unless another is named) in its zelquent.conf, read at its next start."""
    if secret is None:
        secret = test_secrets()[1]
    with open(os.path.join(datadir, "zelquent.conf"), "a", encoding="utf-8") as conf:
        conf.write("sporkkey=%s\n" % base58check(bytes([SECRET_KEY_VERSION]) + secret))


def spork_payload(spork_id, value, signed_time, secret):
    """A "spork" message signed with secret: id, value and signing time, then the signature."""
    text = "%d%d%d" % (spork_id, value, signed_time)
    signature = sign_compact(secret, message_digest(text), compressed=False)
    return struct.pack("<iqq", spork_id, value, signed_time) + ser_string(signature)


# --- Transactions and blocks -------------------------------------------------------------

COIN = 100000000


def pay_to_key_script(pubkey):
    """The script paying to a public key itself: the key pushed, then OP_CHECKSIG."""
    return bytes([len(pubkey)]) + pubkey + b"\xac"


def txid_of(tx_bytes):
    return hash256(tx_bytes)[::-1].hex()


def script_num(n):
    """A number pushed as the script engine's minimal encoding (OP_0, OP_1..OP_16 or a push)."""
    if n == 0:
        return b"\x00"
    if 1 <= n <= 16:
        return bytes([0x50 + n])
    data = b""
    m = abs(n)
    while m:
        data += bytes([m & 0xff])
        m >>= 8
    if data[-1] & 0x80:
        data += b"\x80" if n < 0 else b"\x00"
    elif n < 0:
        data = data[:-1] + bytes([data[-1] | 0x80])
    return bytes([len(data)]) + data


def coinbase_tx(height, value, script_pubkey, extra_nonce=0):
    """A coinbase whose script pushes the height and an extra nonce, paying value to script_pubkey."""
    script_sig = script_num(height) + script_num(extra_nonce)
    tx = struct.pack("<i", 1) + compact_size(1)
    tx += b"\x00" * 32 + struct.pack("<I", 0xffffffff) + ser_string(script_sig) + struct.pack("<I", 0xffffffff)
    tx += compact_size(1) + struct.pack("<q", value) + ser_string(script_pubkey)
    tx += struct.pack("<I", 0)
    return tx


def merkle_root(txids_internal):
    layer = list(txids_internal)
    while len(layer) > 1:
        if len(layer) % 2:
            layer.append(layer[-1])
        layer = [hash256(layer[i] + layer[i + 1]) for i in range(0, len(layer), 2)]
    return layer[0]


def block_bytes(prev_hash_hex, time, bits, acc_checkpoint_hex, txs):
    """A version-5 proof-of-work block (112-byte header, double SHA-256) over txs, the
    coinbase first, and its hash. Nonce 0: the regression-test network checks no proof of
    work."""
    root = merkle_root([hash256(tx) for tx in txs])
    header = (struct.pack("<i", 5) + bytes.fromhex(prev_hash_hex)[::-1] + root +
              struct.pack("<III", time, bits, 0) + bytes.fromhex(acc_checkpoint_hex)[::-1])
    return header + compact_size(len(txs)) + b"".join(txs), hash256(header)[::-1].hex()


def stake_block_bytes(prev_hash_hex, time, bits, acc_checkpoint_hex, height, stake_outpoint, stake_script_sig,
                      secret, value, signature=None):
    """A version-5 proof-of-stake block and its hash: an empty coinbase, then a coin-stake
    whose one input spends stake_outpoint ((txid text, index)) with stake_script_sig and
    whose second output pays value to the key of secret, which signs the block (a DER
    signature of the block hash, or the given signature bytes). The kernel is whatever the
    times make of it."""
    coinbase = coinbase_tx(height, 0, b"")
    txid, index = stake_outpoint
    coinstake = (struct.pack("<i", 1) + compact_size(1) + bytes.fromhex(txid)[::-1] + struct.pack("<I", index) +
                 ser_string(stake_script_sig) + struct.pack("<I", 0xffffffff))
    coinstake += (compact_size(2) + struct.pack("<q", 0) + ser_string(b"") + struct.pack("<q", value) +
                  ser_string(pay_to_key_script(public_key(secret))) + struct.pack("<I", 0))
    block, block_hash = block_bytes(prev_hash_hex, time, bits, acc_checkpoint_hex, [coinbase, coinstake])
    if signature is None:
        signature = sign_der(secret, bytes.fromhex(block_hash)[::-1])
    return block + ser_string(signature), block_hash
