"""importprivkey of the chain tool's fixed test keys on a node that imported the tool's chain:
the wallet's balance is what a reader of the import file computes, the mature unspent
outputs paying the keys.
"""

from daemon import check, check_equal, main
from support.chainfile import outputs_and_spends, regtest_chain, start_with_chain
from support.regtest import SECRET_KEY_VERSION, hash256, public_key, regtest_secret_text, test_secrets

LENGTH = 60
MATURITY = 20


def expected_balance(blocks, scripts):
    """The mature unspent outputs of the chain paying one of the scripts, in base units."""
    unspent = {}
    for height, block in enumerate(blocks, start=1):
        for index, tx in enumerate(block.txs):
            spends, outputs = outputs_and_spends(tx)
            for outpoint in spends:
                unspent.pop(outpoint, None)
            txid = hash256(tx)
            for n, (value, script) in enumerate(outputs):
                if script in scripts:
                    unspent[(txid, n)] = (value, height if index == 0 else None)
    tip = len(blocks)
    # A coinbase matures once MATURITY + 1 blocks hold it.
    return sum(value for value, coinbase_height in unspent.values()
               if coinbase_height is None or tip - coinbase_height + 1 >= MATURITY + 1)


def run(env):
    blocks, magic = regtest_chain(env, LENGTH)
    node = start_with_chain(env, blocks, magic)
    secrets = test_secrets()
    for n, secret in enumerate(secrets):
        # One rescan, after the last key.
        node.rpc("importprivkey", regtest_secret_text(secret, SECRET_KEY_VERSION), "test key %d" % n,
                 n == len(secrets) - 1)

    # The keys' pay-to-key-hash scripts, each checked against the key's own public key.
    scripts = set()
    for n, secret in enumerate(secrets):
        (address,) = node.rpc("getaddressesbyaccount", "test key %d" % n)
        described = node.rpc("validateaddress", address)
        check_equal(described["pubkey"], public_key(secret).hex(), "the public key of test key %d" % n)
        scripts.add(bytes.fromhex(described["scriptPubKey"]))
    balance = expected_balance(blocks, scripts)
    check(balance > 0, "the chain pays the test keys")
    info = node.rpc("getwalletinfo")
    check_equal(round(info["balance"] * 100000000), balance, "the balance of the imported keys")
    check_equal(node.rpc("getaccount", node.rpc("getaddressesbyaccount", "test key 0")[0]), "test key 0",
                "the label of an imported key")
    node.stop()


if __name__ == "__main__":
    main(run)
