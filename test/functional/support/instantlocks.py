"""Instant-lock messages the daemon tests make themselves, standard library only: the lock
request "lq" (inventory type 4) and the lock vote "txlvote" (inventory type 5), a vote
signed with the operating key of a masternode the test holds (support/masternodes.py).

Wire forms, integers little endian:

    lq       a transaction in its standard form
    txlvote  32-byte transaction hash (internal order), the voter's collateral input
             (32-byte outpoint hash, 4-byte index, script as compact size and bytes,
             4-byte sequence), signature (compact size and bytes), 4-byte signed lock height

Signed text of a vote: the transaction hash as 64 lowercase hex digits (most significant
byte first) followed by the lock height in decimal, no separator; signed as a message
(the signed-message magic in front) by the masternode's operating key.

Vote hash (the key of stored votes and the hash of its inventory item): not a digest but
the sum modulo 2**256 of the collateral outpoint's hash, its index and the transaction
hash, each read as a 256-bit number.
"""

import struct

from support import regtest
from support.masternodes import ser_txin

MSG_TX_LOCK_REQUEST = 4
MSG_TX_LOCK_VOTE = 5


def lq_bytes(tx_hex):
    """The payload of an "lq" request for the raw transaction."""
    return bytes.fromhex(tx_hex)


def vote_text(txid_hex, height):
    return txid_hex.lower() + str(height)


def vote_hash(txid_hex, voter_txid_hex, voter_index):
    """The vote hash in the usual hex form of a 256-bit hash."""
    total = (int(voter_txid_hex, 16) + voter_index + int(txid_hex, 16)) % (1 << 256)
    return "%064x" % total


def vote_signature(keys, txid_hex, height):
    """The compact signature of the vote text by the operating key."""
    return regtest.sign_compact(keys.operator_secret, regtest.message_digest(vote_text(txid_hex, height)))


def vote_bytes(keys, txid_hex, voter_txid_hex, voter_index, height, signature=None):
    """A "txlvote" of the masternode of that collateral (signed by keys, or with the given
    signature bytes)."""
    if signature is None:
        signature = vote_signature(keys, txid_hex, height)
    return (bytes.fromhex(txid_hex)[::-1] + ser_txin(voter_txid_hex, voter_index) + regtest.ser_string(signature) +
            struct.pack("<i", height))


def inventory(inv_type, hash_hex):
    """One inventory item: 4-byte type and the 32-byte hash in internal order."""
    return struct.pack("<I", inv_type) + bytes.fromhex(hash_hex)[::-1]


# Golden values of the forms above for fixed fields, shared with the daemon's unit test of
# the vote forms (src/test/lockvoteforms_tests.cpp): a change on either side fails.
GOLDEN_SECRET = bytes(31) + b"\x07"
GOLDEN_TXID = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
GOLDEN_VOTER_TXID = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff01"
GOLDEN_VOTER_INDEX = 3
GOLDEN_HEIGHT = 277
GOLDEN_VOTE_HASH = "00112233445566778899aabbccddeeff00112233445566778899aabbccddee03"
GOLDEN_VOTE = ("ffeeddccbbaa99887766554433221100ffeeddccbbaa9988776655443322110001ffffffffffffffffffffffffffffffffff"
               "ffffffffffffffffffffffffffff0300000000ffffffff4120861c75f088e80b47f2ddd5387d991524e2f0c65ecd53572608"
               "54e128c0454a947ee636539c7b861ce7c242bf54bb8edb20e64ee4dfbec70d3d9eaac223122cc915010000")


def check_golden():
    """Fails when the forms above no longer give the golden vote."""
    from support.masternodes import MasternodeKeys
    keys = MasternodeKeys(operator_secret=GOLDEN_SECRET)
    got = (vote_hash(GOLDEN_TXID, GOLDEN_VOTER_TXID, GOLDEN_VOTER_INDEX),
           vote_bytes(keys, GOLDEN_TXID, GOLDEN_VOTER_TXID, GOLDEN_VOTER_INDEX, GOLDEN_HEIGHT).hex())
    if got != (GOLDEN_VOTE_HASH, GOLDEN_VOTE):
        raise AssertionError("the harness's lock vote differs from the golden vote: %s" % (got,))
