#!/usr/bin/env python3
"""Raw transactions on a regtest chain: create -> decode -> sign with given keys (a
pay-to-key-hash coin, then a 2-of-3 multisig output signed in two steps and merged) ->
send -> in the memory pool -> in a block submitted with submitblock -> found by
getrawtransaction (-txindex) with its confirmations.

The blocks are built here from the test keys, on whatever chain the node starts with."""

from daemon import check, check_equal, main, require_chain
from support import regtest

COINBASE_MATURITY = 20  # regression-test network
COINBASE_VALUE = 100 * regtest.COIN  # below every block value of the proof-of-work heights


class BlockMaker:
    """Proof-of-work blocks on the node's tip, their coinbases paying to one script."""

    def __init__(self, node, pay_script):
        self.node = node
        self.pay_script = pay_script
        self.count = 0

    def mine(self, txs_hex=()):
        tip = self.node.rpc("getblock", self.node.rpc("getbestblockhash"))
        height = tip["height"] + 1
        self.count += 1
        coinbase = regtest.coinbase_tx(height, COINBASE_VALUE, self.pay_script, self.count)
        txs = [coinbase] + [bytes.fromhex(t) for t in txs_hex]
        block, block_hash = regtest.block_bytes(tip["hash"], tip["time"] + 60, int(tip["bits"], 16),
                                                tip["acc_checkpoint"], txs)
        check_equal(self.node.rpc("submitblock", block.hex()), None, "submitblock at height %d" % height)
        check_equal(self.node.rpc("getbestblockhash"), block_hash, "tip after block %d" % height)
        return block_hash, regtest.txid_of(coinbase)


def key_address(node, pubkey):
    (address,) = node.rpc("decodescript", regtest.pay_to_key_script(pubkey).hex())["addresses"]
    return address


def sign(node, hex_tx, prevtxs, secrets):
    keys = [regtest.regtest_secret_text(s, regtest.SECRET_KEY_VERSION) for s in secrets]
    return node.rpc("signrawtransaction", hex_tx, prevtxs, keys)


def test(env):
    node = env.add_node(extra_args=["-txindex"])
    require_chain(node)

    secrets = regtest.test_secrets()[:3]
    pubkeys = [regtest.public_key(s) for s in secrets]
    addresses = [key_address(node, k) for k in pubkeys]
    pay_script = bytes.fromhex(node.rpc("validateaddress", addresses[0])["scriptPubKey"])
    maker = BlockMaker(node, pay_script)

    # Coinbases to key 0, the first of them mature.
    _, coinbase_txid = maker.mine()
    for _ in range(COINBASE_MATURITY + 1):
        maker.mine()

    # 1. Pay-to-key-hash: create, decode, sign with the given key, send.
    multisig = node.rpc("createmultisig", 2, [k.hex() for k in pubkeys])
    decoded_script = node.rpc("decodescript", multisig["redeemScript"])
    check_equal((decoded_script["type"], decoded_script["reqSigs"], decoded_script["addresses"],
                 decoded_script["p2sh"]), ("multisig", 2, addresses, multisig["address"]), "decodescript of the multisig")
    p2sh_script = node.rpc("validateaddress", multisig["address"])["scriptPubKey"]

    unsigned1 = node.rpc("createrawtransaction", [{"txid": coinbase_txid, "vout": 0}],
                         {multisig["address"]: 60, addresses[1]: 39.99})
    decoded = node.rpc("decoderawtransaction", unsigned1)
    check_equal(decoded["vin"][0]["txid"], coinbase_txid, "spent coinbase")
    check_equal([o["scriptPubKey"]["hex"] for o in decoded["vout"]],
                [p2sh_script, node.rpc("validateaddress", addresses[1])["scriptPubKey"]], "output scripts")

    without_keys = sign(node, unsigned1, None, [])
    check_equal(without_keys["complete"], False, "no key given")
    check_equal([e["txid"] for e in without_keys["errors"]], [coinbase_txid], "the unsigned input")
    signed1 = sign(node, unsigned1, None, [secrets[0]])
    check_equal(signed1, {"hex": signed1["hex"], "complete": True}, "signed with key 0")
    txid1 = node.rpc("sendrawtransaction", signed1["hex"])
    check_equal(txid1, regtest.txid_of(bytes.fromhex(signed1["hex"])), "sent txid")
    check(txid1 in node.rpc("getrawmempool"), "the payment is in the memory pool")
    pooled = node.rpc("getrawtransaction", txid1, True)
    check("blockhash" not in pooled and "confirmations" not in pooled, "a pool transaction has no block fields")

    # 2. The multisig output, signed by keys 0 and 2 apart and merged without keys.
    unsigned2 = node.rpc("createrawtransaction", [{"txid": txid1, "vout": 0}], {addresses[2]: 59.99})
    prevtxs = [{"txid": txid1, "vout": 0, "scriptPubKey": p2sh_script, "redeemScript": multisig["redeemScript"]}]
    halves = []
    for i in (0, 2):
        half = sign(node, unsigned2, prevtxs, [secrets[i]])
        check_equal(half["complete"], False, "one signature of two")
        halves.append(half["hex"])
    merged = node.rpc("signrawtransaction", halves[0] + halves[1], None, [])
    check_equal(merged["complete"], True, "both signatures merged")
    txid2 = node.rpc("sendrawtransaction", merged["hex"])
    check_equal(sorted(node.rpc("getrawmempool")), sorted([txid1, txid2]), "both in the memory pool")

    # 3. A block holding both; then they are found in it, with confirmations.
    block_hash, _ = maker.mine([signed1["hex"], merged["hex"]])
    check_equal(node.rpc("getrawmempool"), [], "the block emptied the memory pool")
    found = node.rpc("getrawtransaction", txid1, 1)
    check_equal((found["hex"], found["blockhash"], found["confirmations"]), (signed1["hex"], block_hash, 1),
                "in the block")
    check_equal(found["time"], found["blocktime"], "time and blocktime")
    maker.mine()
    check_equal(node.rpc("getrawtransaction", txid1, True)["confirmations"], 2, "one block later")
    in_block = node.rpc("getrawtransaction", txid2, True, block_hash)
    check_equal(list(in_block)[:2], ["in_active_chain", "txid"], "first keys with a block hash")
    check_equal(in_block["in_active_chain"], True, "in the active chain")
    check_equal(node.rpc("getrawtransaction", txid2), merged["hex"], "hex form")
    node.rpc_error(-27, "transaction already in block chain", "sendrawtransaction", signed1["hex"])
    node.stop()


if __name__ == "__main__":
    main(test)
