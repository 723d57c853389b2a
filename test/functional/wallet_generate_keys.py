#!/usr/bin/env python3
"""The key a `generate` call pays its coinbases to leaves the key pool for good: no later
getnewaddress or getrawchangeaddress hands out an address that holds mined coins, after a
second call and after a restart alike. A call that produces no block (a count of 0)
takes no key."""

from daemon import check, check_equal, main, require_chain

# More addresses than generate calls: a key given back to the pool is the next one handed out.
ADDRESSES_ASKED = 5


def coinbase_addresses(node, block_hashes):
    addresses = set()
    for block_hash in block_hashes:
        coinbase = node.rpc("getrawtransaction", node.rpc("getblock", block_hash)["tx"][0], 1)
        for out in coinbase["vout"]:
            addresses.update(out["scriptPubKey"].get("addresses", []))
    return addresses


def check_new_addresses(node, mined, what):
    handed_out = [node.rpc("getnewaddress") for _ in range(ADDRESSES_ASKED)]
    handed_out.append(node.rpc("getrawchangeaddress"))
    reused = mined.intersection(handed_out)
    check(not reused, "%s: addresses that hold mined coins handed out as new: %s" % (what, sorted(reused)))
    return handed_out


def test(env):
    node = env.add_node()
    require_chain(node)
    pool_before = node.rpc("getwalletinfo")["keypoolsize"]
    check_equal(node.rpc("generate", 0), [], "a count of 0 makes no block")
    check_equal(node.rpc("getwalletinfo")["keypoolsize"], pool_before, "nor takes a key")

    mined = coinbase_addresses(node, node.rpc("generate", 3))
    check_equal(len(mined), 1, "one key pays every block of a call")
    for address in mined:
        check(node.rpc("validateaddress", address)["ismine"], "the coinbases pay the wallet")
    check_new_addresses(node, mined, "after the first call")

    mined |= coinbase_addresses(node, node.rpc("generate", 2))
    check_equal(len(mined), 2, "a second call pays a key of its own")
    check_new_addresses(node, mined, "after the second call")

    node.stop()
    node.start()
    check_new_addresses(node, mined, "after a restart")
    node.stop()


if __name__ == "__main__":
    main(test)
