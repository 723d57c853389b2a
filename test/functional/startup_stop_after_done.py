"""A stop asked for once start-up has announced "Done loading" is an ordinary shutdown:
the node exits with status 0, even while the wallet is still putting its unconfirmed
transactions back into the memory pool (the last step of start-up, here made long by
1,000 of them)."""

from daemon import check_equal, main
from support import chainfile, spends

TXS = 1000
RESTARTS = 3


def test(env):
    chain, magic = chainfile.regtest_chain(env, 200)
    node = chainfile.start_with_chain(env, chain, magic)
    address = node.rpc("getnewaddress")
    conn = node.connection(timeout=60)
    for tx in spends.confirmed_spends(node, TXS, address):
        conn.call("sendrawtransaction", tx)
    conn.close()
    check_equal(node.rpc("getwalletinfo")["txcount"], TXS, "unconfirmed transactions in the wallet")
    node.stop()
    node.extra_args = []
    for n in range(RESTARTS):
        node.start(wait=False)
        node.wait_for_log("init message: Done loading", what="the end of start-up")
        check_equal(node.terminate(), 0, "exit status of a stop after Done loading (restart %d)" % (n + 1))


if __name__ == "__main__":
    main(test)
