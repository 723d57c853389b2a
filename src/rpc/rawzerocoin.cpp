/*
 * Looks up one input of a known transaction and reports the value of the zerocoin it spends. The
 * call goes from argument checks to the transaction lookup, then to the spend parser, whose
 * denomination is turned into an amount and printed as a money string.
 */
#include "rpc/rawzerocoin.h"

#include "blockrecords.h"
#include "chainstate.h"
#include "primitives/transaction.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "uint256.h"
#include "utilmoneystr.h"
#include "zerocoin/denominations.h"
#include "zzelq/zerocoinchain.h"

#include <stdexcept>

UniValue getspentzerocoinamount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 2)
        throw std::runtime_error(
            "getspentzerocoinamount hash index\n"
            "\nReturns value of spent zerocoin output designated by transaction hash and input index.\n"
            "\nArguments:\n"
            "1. hash          (hash, required) Transaction hash\n"
            "2. index         (int, required) Input index\n"
            "\nResult:\n"
            "\"value\"        (string) Spent output value, -1 if error\n"
            "\nExamples:\n" +
            HelpExampleCli("getspentzerocoinamount", "78021ebf92a80dfccef1413067f1222e37535399797cce029bb40ad981131706 0") +
            HelpExampleRpc("getspentzerocoinamount", "\"78021ebf92a80dfccef1413067f1222e37535399797cce029bb40ad981131706\", 0"));

    LOCK(cs_main);
    const uint256 txHash = ParseHashV(params[0], "parameter 1");
    const int nInput = params[1].get_int();
    // Refused before the lookup, so the cast to size_t further down only sees values of zero or
    // more.
    if (nInput < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter for transaction input");

    CTransaction tx;
    uint256 hashBlock;
    if (!GetTransaction(txHash, tx, hashBlock, true))
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "No information available about transaction");
    // The bound is known only once the transaction is loaded: with two inputs, 0 and 1 pass and 2
    // is refused.
    if (static_cast<size_t>(nInput) >= tx.vin.size())
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter for transaction input");

    const CTxIn& txin = tx.vin[nInput];
    // An ordinary input is an answer, not a thrown error: the caller gets the JSON number -1,
    // while a spend gives a string.
    if (!txin.IsZerocoinSpend())
        return -1;
    CParsedCoinSpend spend;
    if (!TxInToZerocoinSpend(txin, chainActive.Height(), spend))
        throw JSONRPCError(RPC_INTERNAL_ERROR, "zerocoin spend parse failed");
    return FormatAmount(ZerocoinDenominationToAmount(spend.denomination));
}
