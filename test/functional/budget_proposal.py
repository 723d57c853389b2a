#!/usr/bin/env python3
"""A budget proposal through the commands of one regtest daemon with a wallet: preparebudget
pays the 50-ZELQ fee, submitbudget refuses it until the fee has three confirmations and then
stores it, getbudgetinfo and getbudgetvotes show it, getnextsuperblock names the cycle
start; the parameter checks and the voting commands of a node that is no masternode."""

from decimal import Decimal

from daemon import RPCError, TestFailure, check, check_equal, main


def expect_error(node, code, text, method, *params):
    try:
        node.rpc(method, *params)
    except RPCError as e:
        check_equal(e.code, code, "%s error code (%s)" % (method, e.message))
        check(e.message.startswith(text), "%s: %r starts with %r" % (method, e.message, text))
        return
    raise TestFailure("%s did not fail" % method)


def run(env):
    node = env.add_node()
    node.rpc("generate", 120)
    check_equal(node.rpc("getnextsuperblock"), 144, "the next superblock on a 144-block cycle")
    address = node.rpc("getnewaddress")
    args = ["dev-fund", "https://example.org/dev-fund", 2, 144, address, 10]

    expect_error(node, -1, "Invalid block start - must be a budget cycle block. Next valid block: 144",
                 "preparebudget", *args[:3], 145, *args[4:])
    expect_error(node, -1, "Invalid payment count, must be more than zero.", "preparebudget", args[0], args[1], 0,
                 *args[3:])
    expect_error(node, -5, "Invalid ZELQuent address", "preparebudget", *args[:4], "nonsense", args[5])

    balance = Decimal(str(node.rpc("getbalance")))
    fee_txid = node.rpc("preparebudget", *args)
    check(balance - Decimal(str(node.rpc("getbalance"))) >= 50, "the fee is paid from the wallet")
    node.rpc("generate", 1)
    expect_error(node, -1, "Proposal FeeTX is not valid - %s - Collateral requires at least 3 confirmations" % fee_txid,
                 "submitbudget", *args, fee_txid)
    node.rpc("generate", 2)
    proposal_hash = node.rpc("submitbudget", *args, fee_txid)
    check_equal(len(proposal_hash), 64, "the proposal hash")

    (info,) = node.rpc("getbudgetinfo")
    check_equal((info["Name"], info["Hash"], info["FeeHash"], info["BlockStart"], info["TotalPaymentCount"],
                 info["PaymentAddress"], info["IsValid"], info["fValid"]),
                ("dev-fund", proposal_hash, fee_txid, 144, 2, address, True, True), "getbudgetinfo")
    check_equal(node.rpc("getbudgetinfo", "dev-fund"), [info], "getbudgetinfo by name")
    check_equal(node.rpc("getbudgetvotes", "dev-fund"), [], "no votes yet")
    expect_error(node, -1, "Unknown proposal name", "getbudgetvotes", "nothing")
    expect_error(node, -1, "Invalid proposal, see debug.log for details.", "submitbudget", *args, fee_txid)

    # Not a masternode: the local vote has no key; masternode.conf lists nothing.
    local = node.rpc("mnbudgetvote", "local", proposal_hash, "yes")
    check_equal(local["overall"], "Voted successfully 0 time(s) and failed 1 time(s).", "local vote")
    check_equal(node.rpc("mnbudgetvote", "local", proposal_hash, "YES"), "You can only vote 'yes' or 'no'",
                "vote text")
    check_equal(node.rpc("mnfinalbudget", "show"), {}, "no finalized budget")
    check_equal(node.rpc("mnfinalbudget", "vote", "00" * 32), "Error upon calling SetKey", "final vote")
    check_equal(node.rpc("checkbudgets"), None, "checkbudgets")
    check_equal(node.rpc("getbudgetprojection"), [], "nothing passes without votes")
    check_equal(len(node.rpc("getbudgetinfo")), 1, "the proposal survives the check")
    node.stop()


if __name__ == "__main__":
    main(run)
