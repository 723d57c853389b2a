"""Budget objects the daemon tests build themselves, standard library only: the hashes of a
proposal and of a finalized budget, the "fbs" wire form, the fee commitment script and a
fee transaction paying it from a node's coins, and coinbases with several outputs for
superblocks built here.

Wire forms, integers little endian, hashes in internal order:

    proposal hash     double SHA-256 of name, URL (each compact size and bytes), 4-byte
                      start, 4-byte end, 8-byte amount, payee script (compact size and bytes)
    payment           payee script, 8-byte amount, 32-byte proposal hash
    finalized budget  name, 4-byte start, payments (compact size count, each as above);
                      its hash is the double SHA-256 of these bytes
    "mprop"           name, URL, 8-byte time, 4-byte start, 4-byte end, 8-byte amount,
                      payee script, 32-byte fee transaction id
    "fbs"             the finalized budget's bytes and the 32-byte fee transaction id
    "fbvote"          the voter's collateral input, the 32-byte budget hash, 8-byte time, the
                      compact signature of "<txid>-<index>" + budget hash hex + time by the
                      voter's operating key
    commitment        OP_RETURN, a 32-byte push of the committed hash (internal order)

A proposal of n payments from start ends at start - start % C + n * (C + 1), C the cycle.
"""

import struct
from decimal import Decimal

from support import regtest

PROPOSAL_FEE = 50 * regtest.COIN
BUDGET_FEE = 5 * regtest.COIN
TX_FEE = regtest.COIN // 100
OP_RETURN = 0x6a


def internal(hash_hex):
    return bytes.fromhex(hash_hex)[::-1]


def p2pkh_script(address):
    """The pay-to-key-hash script of a base58-check address."""
    return b"\x76\xa9\x14" + regtest.unbase58check(address)[1:] + b"\x88\xac"


def proposal_end(start, count, cycle):
    return start - start % cycle + count * (cycle + 1)


def proposal_hash(name, url, start, end, amount, payee_script):
    body = (regtest.ser_string(name.encode()) + regtest.ser_string(url.encode()) + struct.pack("<iiq", start, end,
                                                                                              amount) +
            regtest.ser_string(payee_script))
    return regtest.hash256(body)[::-1].hex()


def proposal_broadcast(name, url, time, start, end, amount, payee_script, fee_txid):
    """The "mprop" payload."""
    return (regtest.ser_string(name.encode()) + regtest.ser_string(url.encode()) +
            struct.pack("<qiiq", time, start, end, amount) + regtest.ser_string(payee_script) + internal(fee_txid))


def payment_bytes(payee_script, amount, proposal_hash_hex):
    return regtest.ser_string(payee_script) + struct.pack("<q", amount) + internal(proposal_hash_hex)


def finalized_budget_bytes(name, start, payments):
    """payments: (payee script, amount, proposal hash) in block order from start."""
    return (regtest.ser_string(name.encode()) + struct.pack("<i", start) + regtest.compact_size(len(payments)) +
            b"".join(payment_bytes(*p) for p in payments))


def finalized_budget_hash(name, start, payments):
    return regtest.hash256(finalized_budget_bytes(name, start, payments))[::-1].hex()


def finalized_budget_broadcast(name, start, payments, fee_txid):
    """The "fbs" payload."""
    return finalized_budget_bytes(name, start, payments) + internal(fee_txid)


def finalized_budget_vote(keys, txid_hex, index, budget_hash_hex, time):
    """The "fbvote" payload of the masternode of collateral (txid, index) for the budget."""
    from support import masternodes  # it imports nothing of this module
    text = "%s-%d%s%d" % (txid_hex, index, budget_hash_hex, time)
    signature = regtest.sign_compact(keys.operator_secret, regtest.message_digest(text))
    return (masternodes.ser_txin(txid_hex, index) + internal(budget_hash_hex) + struct.pack("<q", time) +
            regtest.ser_string(signature))


def commitment_script(hash_hex):
    return bytes([OP_RETURN, 32]) + internal(hash_hex)


def ser_tx(inputs, outputs, lock_time=0):
    """A version-1 transaction: inputs (txid, index) with empty scripts, outputs (value, script)."""
    tx = struct.pack("<i", 1) + regtest.compact_size(len(inputs))
    for txid, index in inputs:
        tx += internal(txid) + struct.pack("<I", index) + regtest.ser_string(b"") + struct.pack("<I", 0xffffffff)
    tx += regtest.compact_size(len(outputs))
    for value, script in outputs:
        tx += struct.pack("<q", value) + regtest.ser_string(script)
    return tx + struct.pack("<I", lock_time)


def pay_fee(node, committed_hash, amount):
    """A fee transaction built here, committing amount to the hash, its change to a new
    address of the node (pay-to-key-hash: a fee transaction holds no other kind of output),
    signed by the node's wallet with signrawtransaction and sent; its txid. A masternode
    collateral (5,000 ZELQ exactly) is never spent."""
    coin = next(c for c in node.rpc("listunspent")
                if Decimal(str(c["amount"])) * regtest.COIN >= amount + TX_FEE and Decimal(str(c["amount"])) != 5000)
    change = int(Decimal(str(coin["amount"])) * regtest.COIN) - amount - TX_FEE
    raw = ser_tx([(coin["txid"], coin["vout"])], [(amount, commitment_script(committed_hash)),
                                                  (change, p2pkh_script(node.rpc("getnewaddress")))])
    signed = node.rpc("signrawtransaction", raw.hex())
    if not signed["complete"]:
        raise AssertionError("the fee transaction is not signed: %r" % signed)
    return node.rpc("sendrawtransaction", signed["hex"])


def coinbase_tx(height, outputs, extra_nonce=0):
    """A coinbase pushing the height and an extra nonce, paying outputs (value, script)."""
    script_sig = regtest.script_num(height) + regtest.script_num(extra_nonce)
    tx = struct.pack("<i", 1) + regtest.compact_size(1) + b"\x00" * 32 + struct.pack("<I", 0xffffffff)
    tx += regtest.ser_string(script_sig) + struct.pack("<I", 0xffffffff) + regtest.compact_size(len(outputs))
    for value, script in outputs:
        tx += struct.pack("<q", value) + regtest.ser_string(script)
    return tx + struct.pack("<I", 0)
