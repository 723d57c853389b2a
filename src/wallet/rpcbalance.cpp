#include "wallet/rpcbalance.h"

#include "base58.h"
#include "chainlocks.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "sync.h"
#include "txchecks.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"

#include <set>
#include <stdexcept>
#include <string>

namespace {

/** Whether a transaction's outputs count as received: not a coinbase, and final. */
bool CountsAsReceived(const CWalletTx& wtx)
{
    return !wtx.IsCoinBase() && IsFinalTx(wtx);
}

} // namespace

UniValue getbalance(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 3)
        throw std::runtime_error(
            "getbalance ( \"account\" minconf includeWatchonly )\n"
            "\nIf account is not specified, returns the server's total available balance (excluding zerocoins).\n"
            "If account is specified, returns the balance in the account.\n"
            "Note that the account \"\" is not the same as leaving the parameter out.\n"
            "The server total may be different to the balance in the default \"\" account.\n"
            "\nArguments:\n"
            "1. \"account\"      (string, optional) The selected account, or \"*\" for entire wallet. It may be the "
            "default account using \"\".\n"
            "2. minconf          (numeric, optional, default=1) Only include transactions confirmed at least this "
            "many times.\n"
            "3. includeWatchonly (bool, optional, default=false) Also include balance in watchonly addresses (see "
            "'importaddress')\n"
            "\nResult:\n"
            "amount              (numeric) The total amount in ZELQ received for this account.\n"
            "\nExamples:\n"
            "\nThe total amount in the server across all accounts\n" +
            HelpExampleCli("getbalance", "") +
            "\nThe total amount in the server across all accounts, with at least 5 confirmations\n" +
            HelpExampleCli("getbalance", "\"*\" 6") + "\nThe total amount in the default account with at least 1 "
                                                     "confirmation\n" +
            HelpExampleCli("getbalance", "\"\"") +
            "\nThe total amount in the account named tabby with at least 6 confirmations\n" +
            HelpExampleCli("getbalance", "\"tabby\" 6") + "\nAs a json rpc call\n" +
            HelpExampleRpc("getbalance", "\"tabby\", 6"));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    if (params.empty())
        return ValueFromAmount(wallet.GetBalance());
    int nMinDepth = 1;
    IsMineFilter filter = ISMINE_SPENDABLE;
    if (params.size() >= 2) {
        nMinDepth = params[1].get_int();
        if (params.size() == 3 && params[2].get_bool())
            filter = filter | ISMINE_WATCH_ONLY;
    }
    if (params[0].get_str() == "*")
        return ValueFromAmount(wallet.GetWalletWideBalance(nMinDepth, filter));
    const std::string strAccount = AccountFromValue(params[0]);
    return ValueFromAmount(GetAccountBalance(strAccount, nMinDepth, filter));
}

UniValue getunconfirmedbalance(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 0)
        throw std::runtime_error("getunconfirmedbalance\n"
                                 "Returns the server's total unconfirmed balance\n");
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    return ValueFromAmount(wallet.GetUnconfirmedBalance());
}

UniValue getreceivedbyaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "getreceivedbyaddress \"zelquentaddress\" ( minconf )\n"
            "\nReturns the total amount received by the given zelquentaddress in transactions with at least minconf "
            "confirmations.\n"
            "\nArguments:\n"
            "1. \"zelquentaddress\"  (string, required) The zelquent address for transactions.\n"
            "2. minconf             (numeric, optional, default=1) Only include transactions confirmed at least "
            "this many times.\n"
            "\nResult:\n"
            "amount   (numeric) The total amount in ZELQ received at this address.\n"
            "\nExamples:\n"
            "\nThe amount from transactions with at least 1 confirmation\n" +
            HelpExampleCli("getreceivedbyaddress", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\"") +
            "\nThe amount including unconfirmed transactions, zero confirmations\n" +
            HelpExampleCli("getreceivedbyaddress", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" 0") +
            "\nThe amount with at least 6 confirmation, very safe\n" +
            HelpExampleCli("getreceivedbyaddress", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" 6") +
            "\nAs a json rpc call\n" + HelpExampleRpc("getreceivedbyaddress", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\", 6"));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const CBase58Address address(params[0].get_str());
    if (!address.IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address");
    const CScript scriptPubKey = GetScriptForDestination(address.Get());
    if (wallet.IsMine(CTxOut(0, scriptPubKey)) == ISMINE_NO)
        throw JSONRPCError(RPC_WALLET_ERROR, "Address not found in wallet");
    const int nMinDepth = MinConfParam(params, 1);
    CAmount nAmount = 0;
    for (const auto& item : wallet.mapWallet) {
        const CWalletTx& wtx = item.second;
        if (!CountsAsReceived(wtx))
            continue;
        for (const CTxOut& txout : wtx.vout) {
            if (txout.scriptPubKey == scriptPubKey && wtx.GetDepthInMainChain(true) >= nMinDepth)
                nAmount = AddToBalance(nAmount, txout.nValue, "getreceivedbyaddress");
        }
    }
    return ValueFromAmount(nAmount);
}

UniValue getreceivedbyaccount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "getreceivedbyaccount \"account\" ( minconf )\n"
            "\nReturns the total amount received by addresses with <account> in transactions with at least "
            "[minconf] confirmations.\n"
            "\nArguments:\n"
            "1. \"account\"      (string, required) The selected account, may be the default account using \"\".\n"
            "2. minconf          (numeric, optional, default=1) Only include transactions confirmed at least this "
            "many times.\n"
            "\nResult:\n"
            "amount              (numeric) The total amount in ZELQ received for this account.\n"
            "\nExamples:\n"
            "\nAmount received by the default account with at least 1 confirmation\n" +
            HelpExampleCli("getreceivedbyaccount", "\"\"") +
            "\nAmount received at the tabby account including unconfirmed amounts with zero confirmations\n" +
            HelpExampleCli("getreceivedbyaccount", "\"tabby\" 0") +
            "\nThe amount with at least 6 confirmation, very safe\n" +
            HelpExampleCli("getreceivedbyaccount", "\"tabby\" 6") + "\nAs a json rpc call\n" +
            HelpExampleRpc("getreceivedbyaccount", "\"tabby\", 6"));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const int nMinDepth = MinConfParam(params, 1);
    const std::string strAccount = AccountFromValue(params[0]);
    const std::set<CDestination> setAddress = wallet.GetAccountAddresses(strAccount);
    CAmount nAmount = 0;
    for (const auto& item : wallet.mapWallet) {
        const CWalletTx& wtx = item.second;
        if (!CountsAsReceived(wtx))
            continue;
        for (const CTxOut& txout : wtx.vout) {
            CDestination address;
            if (ExtractDestination(txout.scriptPubKey, address) && IsMine(wallet, address) != ISMINE_NO &&
                setAddress.count(address) > 0 && wtx.GetDepthInMainChain(true) >= nMinDepth)
                nAmount = AddToBalance(nAmount, txout.nValue, "getreceivedbyaccount");
        }
    }
    return static_cast<double>(nAmount) / static_cast<double>(COIN);
}
