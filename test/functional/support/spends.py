"""Signed spends for tests and benchmarks: blocks submitted on a node's tip, a coinbase
fanned out into equal outputs, and one signed spend of each output."""

import struct

from daemon import check, check_equal
from support import regtest

FEE = 10000


def submit_block(node, txs, extra_nonce, pay_script, what="submitblock"):
    """A proof-of-work block on the node's tip: a coinbase of one coin to pay_script, then
    txs (bytes). Its hash and the coinbase's txid."""
    tip = node.rpc("getblock", node.rpc("getbestblockhash"))
    coinbase = regtest.coinbase_tx(tip["height"] + 1, regtest.COIN, pay_script, extra_nonce)
    block, block_hash = regtest.block_bytes(tip["hash"], tip["time"] + 60, int(tip["bits"], 16),
                                            tip["acc_checkpoint"], [coinbase] + list(txs))
    check_equal(node.rpc("submitblock", block.hex()), None, what)
    return block_hash, regtest.txid_of(coinbase)


def fan_out(node, coinbase_txid, value, pay_script, count, secret_text):
    """A transaction spending the coinbase into count equal outputs to pay_script, signed
    (hex), and the value of each output."""
    each = (value - regtest.COIN // 100) // count
    tx = struct.pack("<i", 1) + regtest.compact_size(1) + bytes.fromhex(coinbase_txid)[::-1] + struct.pack("<I", 0)
    tx += regtest.ser_string(b"") + struct.pack("<I", 0xffffffff) + regtest.compact_size(count)
    tx += (struct.pack("<q", each) + regtest.ser_string(pay_script)) * count + struct.pack("<I", 0)
    signed = node.rpc("signrawtransaction", tx.hex(), None, [secret_text])
    check(signed["complete"], "the fan-out is signed")
    return signed["hex"], each


def spends_of_outputs(node, fan_txid, count, each, address, secret_text):
    """One signed spend (hex) of each of the first count outputs of fan_txid, paying
    address the output's value less FEE."""
    conn = node.connection(timeout=60)
    spends = []
    for i in range(count):
        raw = conn.call("createrawtransaction", [{"txid": fan_txid, "vout": i}], {address: (each - FEE) / regtest.COIN})
        spends.append(conn.call("signrawtransaction", raw, None, [secret_text])["hex"])
    conn.close()
    return spends


def confirmed_spends(node, count, payee_address):
    """count signed spends, each paying payee_address, of a fan-out confirmed on the
    node's chain (which must be below the end of proof of work minus 23 blocks)."""
    funder = regtest.test_secrets()[0]
    funder_text = regtest.regtest_secret_text(funder, regtest.SECRET_KEY_VERSION)
    funder_script = regtest.pay_to_key_script(regtest.public_key(funder))
    _, coinbase_txid = submit_block(node, [], 1, funder_script)
    for n in range(21):
        submit_block(node, [], 2 + n, funder_script, "a maturing block")
    fan, each = fan_out(node, coinbase_txid, regtest.COIN, funder_script, count, funder_text)
    submit_block(node, [bytes.fromhex(fan)], 100, funder_script, "the fan-out's block")
    return spends_of_outputs(node, regtest.txid_of(bytes.fromhex(fan)), count, each, payee_address, funder_text)
