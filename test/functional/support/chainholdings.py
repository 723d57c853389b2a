"""What the active chain holds for a wallet's keys, read from the node's chain commands alone
(getblock and getrawtransaction, so the node needs -txindex=1): the unspent outputs that pay
the wallet, each with its kind (a plain output, a coinbase's, a coin-stake's) and whether it
is mature.

A test compares this with getbalance, getwalletinfo's immature_balance and listunspent: a
wallet that kept a transaction of a block the chain no longer has, or counted a coin twice,
differs from it. The wallet's rules: listunspent lists mature outputs only; the immature
balance holds the immature coinbase and coin-stake outputs; getbalance holds the mature
outputs and, as the wallet counts a coin-stake's credit at once, the immature coin-stake
outputs too.
"""

from decimal import Decimal

from daemon import check, check_equal

# Blocks a coinbase or coin-stake output waits before it can be spent (regtest's maturity
# of 20 and the block itself).
MATURITY_DEPTH = 21

SATOSHI = Decimal("0.00000001")


def amount(value):
    """An RPC amount as an exact decimal."""
    return Decimal(repr(value)).quantize(SATOSHI)


def is_coinstake(tx, index):
    """The second transaction of a block whose first output is the empty marker."""
    vout = tx["vout"]
    return (index == 1 and len(vout) >= 2 and amount(vout[0]["value"]) == 0 and
            vout[0]["scriptPubKey"]["hex"] == "")


class ChainHoldings:
    def __init__(self, node):
        self.node = node
        self.mine_cache = {}

    def mine(self, address):
        if address not in self.mine_cache:
            self.mine_cache[address] = self.node.rpc("validateaddress", address)["ismine"]
        return self.mine_cache[address]

    def unspent(self):
        """{(txid, vout): (amount, kind, mature)} of the active chain's unspent outputs that
        pay the wallet; kind is "plain", "coinbase" or "coinstake"."""
        height = self.node.rpc("getblockcount")
        utxos = {}
        for h in range(1, height + 1):
            block = self.node.rpc("getblock", self.node.rpc("getblockhash", h))
            for index, txid in enumerate(block["tx"]):
                tx = self.node.rpc("getrawtransaction", txid, 1)
                for vin in tx["vin"]:
                    if "txid" in vin:
                        utxos.pop((vin["txid"], vin["vout"]), None)
                kind = "coinbase" if index == 0 else "coinstake" if is_coinstake(tx, index) else "plain"
                mature = kind == "plain" or height - h + 1 >= MATURITY_DEPTH
                for out in tx["vout"]:
                    addresses = out["scriptPubKey"].get("addresses", [])
                    if addresses and all(self.mine(a) for a in addresses):
                        utxos[(txid, out["n"])] = (amount(out["value"]), kind, mature)
        return utxos


def wallet_view(node):
    """(getbalance, immature_balance, {(txid, vout): amount} of listunspent)."""
    balance = amount(node.rpc("getbalance"))
    immature = amount(node.rpc("getwalletinfo")["immature_balance"])
    unspent = {(u["txid"], u["vout"]): amount(u["amount"]) for u in node.rpc("listunspent", 0, 9999999)}
    return balance, immature, unspent


def compare_with_chain(node):
    """Differences between the wallet's balances and the chain's holdings, as texts (none
    when they agree); the wallet must have no unconfirmed transaction of its own."""
    chain = ChainHoldings(node).unspent()
    balance, immature, unspent = wallet_view(node)
    chain_balance = sum((a for a, kind, mature in chain.values() if mature or kind == "coinstake"), Decimal(0))
    chain_immature = sum((a for a, _, mature in chain.values() if not mature), Decimal(0))
    chain_spendable = {k: a for k, (a, _, mature) in chain.items() if mature}
    differences = []
    if balance != chain_balance:
        differences.append("getbalance %s, the chain's mature and coin-stake outputs %s" % (balance, chain_balance))
    if immature != chain_immature:
        differences.append("immature_balance %s, the chain's immature outputs %s" % (immature, chain_immature))
    if unspent != chain_spendable:
        extra = sorted(set(unspent) - set(chain_spendable))
        missing = sorted(set(chain_spendable) - set(unspent))
        differences.append("listunspent lists %d outputs the chain does not hold as spendable (%s) and misses %d "
                           "(%s)" % (len(extra), extra[:3], len(missing), missing[:3]))
    return differences


def check_wallet_kept(node, what, addresses, balance=None):
    """Fails unless every address is still the wallet's, the balance is the one given (when
    one is) and the wallet agrees with the chain."""
    for address in addresses:
        check(node.rpc("validateaddress", address)["ismine"], "%s: %s is still the wallet's" % (what, address))
    if balance is not None:
        check_equal(amount(node.rpc("getbalance")), balance, "%s: the balance" % what)
    differences = compare_with_chain(node)
    check(not differences, "%s: the wallet differs from the chain: %s" % (what, "; ".join(differences)))
