#!/usr/bin/env python3
"""Chain queries on an imported regression-test chain: counts and hashes, blocks and headers
in both forms, chain tips, difficulty, the coin set and its statistics, the memory pool,
verification, and invalidating and reconsidering the tip."""

from daemon import check, check_equal, main
from support.chainfile import regtest_chain, start_with_chain

IMPORTED = 100


def counts_and_hashes(node, blocks):
    tip = blocks[-1]
    check_equal(node.rpc("getblockcount"), IMPORTED, "getblockcount")
    check_equal(node.rpc("getbestblockhash"), tip.hash, "getbestblockhash")
    check_equal(node.rpc("getblockhash", IMPORTED), tip.hash, "getblockhash of the tip")
    check_equal(node.rpc("getblockhash", 1), blocks[0].hash, "getblockhash 1")
    genesis = node.rpc("getblockhash", 0)
    check_equal(blocks[0].prev_hash, genesis, "the genesis block is the first block's parent")
    for height in (-1, IMPORTED + 1):
        node.rpc_error(-8, "Block height out of range", "getblockhash", height)


def blocks_and_headers(node, blocks):
    genesis = node.rpc("getblockhash", 0)
    check("previousblockhash" not in node.rpc("getblock", genesis), "the genesis block has no previous block")
    for height in (1, 50, IMPORTED):
        block = blocks[height - 1]
        verbose = node.rpc("getblock", block.hash)
        check_equal(verbose["hash"], block.hash, "hash")
        check_equal(verbose["height"], height, "height")
        check_equal(verbose["confirmations"], IMPORTED - height + 1, "confirmations at %d" % height)
        check_equal(verbose["size"], len(block.raw), "size at %d" % height)
        check_equal(verbose["tx"], block.txids, "txids at %d" % height)
        check_equal(verbose["previousblockhash"], block.prev_hash, "previous block at %d" % height)
        if height < IMPORTED:
            check_equal(verbose["nextblockhash"], blocks[height].hash, "next block at %d" % height)
        else:
            check("nextblockhash" not in verbose, "the tip has no next block")
        raw = node.rpc("getblock", block.hash, False)
        check_equal(raw, block.hex(), "hex of block %d" % height)
        check_equal(len(raw), 2 * verbose["size"], "hex length is twice the size")

        header = node.rpc("getblockheader", block.hash)
        for key in ("hash", "confirmations", "height", "version", "merkleroot", "time", "mediantime", "nonce",
                    "bits", "difficulty", "chainwork", "acc_checkpoint"):
            check_equal(header[key], verbose[key], "header %s at %d" % (key, height))
        check_equal(node.rpc("getblockheader", block.hash, False), block.header.hex(), "header hex at %d" % height)
    node.rpc_error(-5, "Block not found", "getblock", "00" * 32)
    node.rpc_error(-5, "Block not found", "getblockheader", "nothex")
    check_equal(node.rpc("getdifficulty"), node.rpc("getblock", blocks[-1].hash)["difficulty"], "getdifficulty")

    info = node.rpc("getblockchaininfo")
    check_equal((info["chain"], info["blocks"], info["bestblockhash"]), ("regtest", IMPORTED, blocks[-1].hash),
                "getblockchaininfo")
    check_equal(node.rpc("getchaintips"),
                [{"height": IMPORTED, "hash": blocks[-1].hash, "branchlen": 0, "status": "active"}], "one tip")


def coin_set(node, blocks):
    tip = blocks[-1]
    coinbase = tip.txids[0]
    out = node.rpc("gettxout", coinbase, 0)
    check_equal((out["bestblock"], out["confirmations"], out["coinbase"]), (tip.hash, 1, True), "tip coinbase")
    check_equal(node.rpc("gettxout", coinbase, 0, False), out, "the same without the memory pool")
    check(out["value"] > 0 and out["scriptPubKey"]["hex"], "value and script")
    for n in (-1, 99):
        check_equal(node.rpc("gettxout", coinbase, n), None, "output %d" % n)
    check_equal(node.rpc("gettxout", "ab" * 32, 0), None, "an unknown transaction")
    # The coinbase of block 5 matured and was spent by the chain's spends.
    check_equal(node.rpc("gettxout", blocks[4].txids[0], 0), None, "a spent coinbase")

    stats = node.rpc("gettxoutsetinfo")
    check_equal((stats["height"], stats["bestblock"]), (IMPORTED, tip.hash), "statistics of the tip")
    check(stats["transactions"] >= IMPORTED and stats["txouts"] >= stats["transactions"], "counts %r" % stats)
    check(stats["total_amount"] > 0 and len(stats["hash_serialized"]) == 64, "amount and hash %r" % stats)
    check_equal(node.rpc("gettxoutsetinfo"), stats, "a second walk of the same set")


def memory_pool(node, next_block):
    check_equal(node.rpc("getrawmempool"), [], "empty pool")
    check_equal(node.rpc("getrawmempool", True), {}, "empty pool, verbose")
    check_equal(node.rpc("getmempoolinfo"), {"size": 0, "bytes": 0}, "empty pool info")
    if "sendrawtransaction" not in node.rpc("help"):
        print("memory pool with a transaction: not tested, sendrawtransaction is not built")
        return
    # The first spend of the next block, valid on the tip.
    tx, txid = next_block.txs[1], next_block.txids[1]
    check_equal(node.rpc("sendrawtransaction", tx.hex()), txid, "sendrawtransaction")
    check_equal(node.rpc("getrawmempool"), [txid], "the pool holds it")
    entry = node.rpc("getrawmempool", True)[txid]
    check_equal((entry["size"], entry["depends"]), (len(tx), []), "its entry")
    check_equal(node.rpc("getmempoolinfo"), {"size": 1, "bytes": len(tx)}, "pool info")
    # Its first input: the previous output right after the version and the input count.
    prev_txid, prev_n = tx[5:37][::-1].hex(), int.from_bytes(tx[37:41], "little")
    check_equal(node.rpc("gettxout", prev_txid, prev_n), None, "an output the pool spends")
    check(node.rpc("gettxout", prev_txid, prev_n, False) is not None, "is unspent in the chain")
    check_equal(node.rpc("gettxout", txid, 0)["confirmations"], 0, "an output of the pool")
    check_equal(node.rpc("gettxout", txid, 0, False), None, "is not in the chain")


def verification(node):
    for depth in range(0, 5):
        check_equal(node.rpc("verifychain", depth), True, "verifychain %d" % depth)
    check_equal(node.rpc("verifychain"), True, "verifychain")


def invalidate_and_reconsider(node, blocks):
    tip = blocks[-1]
    check_equal(node.rpc("invalidateblock", tip.hash), None, "invalidateblock")
    check_equal(node.rpc("getbestblockhash"), blocks[-2].hash, "the tip moved to its parent")
    check_equal(node.rpc("getblockcount"), IMPORTED - 1, "height after invalidateblock")
    tips = {t["hash"]: t for t in node.rpc("getchaintips")}
    check_equal(tips[tip.hash]["status"], "invalid", "the invalidated block is an invalid tip")
    check_equal(node.rpc("getblock", tip.hash)["confirmations"], -1, "off the active chain")
    check_equal(node.rpc("reconsiderblock", tip.hash), None, "reconsiderblock")
    check_equal(node.rpc("getbestblockhash"), tip.hash, "the tip is back")
    node.rpc_error(-5, "Block not found", "invalidateblock", "01" * 32)
    node.rpc_error(-5, "Block not found", "reconsiderblock", "01" * 32)


def test(env):
    chain, magic = regtest_chain(env, IMPORTED + 1)
    blocks = chain[:IMPORTED]
    node = start_with_chain(env, blocks, magic)
    counts_and_hashes(node, blocks)
    blocks_and_headers(node, blocks)
    coin_set(node, blocks)
    verification(node)
    invalidate_and_reconsider(node, blocks)
    memory_pool(node, chain[IMPORTED])
    node.stop()


if __name__ == "__main__":
    main(test)
