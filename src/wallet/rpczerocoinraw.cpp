/*
 * Builds zerocoin transactions from one mint chosen by its serial hash and returns them as hex,
 * without committing them to the wallet here. Both commands convert the parameter, demand a fully
 * unlocked wallet, and only then load the mint with its secrets. The stake command assembles the
 * transaction piece by piece, outputs first and the spend input last. The public spend command
 * leaves the assembly to the wallet and passes it the mint and an optional address.
 */
#include "wallet/rpczerocoinraw.h"

#include "base58.h"
#include "chainlocks.h"
#include "core_io.h"
#include "key.h"
#include "primitives/transaction.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "utilstrencodings.h"
#include "wallet/deterministicmint.h"
#include "wallet/rpczerocoinspend.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/coinspend.h"
#include "zerocoin/denominations.h"
#include "zzelq/zerocoinrecords.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Produces a coinstake with five outputs and one zerocoin input, along with the key needed to sign
// a block that uses it.
UniValue createrawzerocoinstake(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "createrawzerocoinstake mint_input\n"
            "\nCreates raw zZELQ coinstakes (without MN output).\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. mint_input      (hex string, required) serial hash of the mint used as input\n"
            "\nResult:\n"
            "{\n"
            "   \"hex\": \"xxx\",           (hex string) raw coinstake transaction\n"
            "   \"private-key\": \"xxx\"    (hex string) private key of the input mint [needed to\n"
            "                                sign a block with this stake]\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("createrawzerocoinstake", "0d8c16eee7737e3cc1e4e70dc006634182b175e039700931283b202715a0818f") +
            HelpExampleRpc("createrawzerocoinstake", "0d8c16eee7737e3cc1e4e70dc006634182b175e039700931283b202715a0818f"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureZerocoinNotInMaintenance();
    const std::string strSerialHash = SerialHashParam(params[0]);
    // The reply holds a private key: a wallet unlocked for staking only is not enough.
    EnsureWalletIsUnlocked();
    const CZerocoinMint mint = MintOfSerialHash(wallet, strSerialHash);

    CMutableTransaction txCoinStake;
    // Output 0 stays empty, which is what marks a transaction as a coinstake. The other four are
    // new mints.
    txCoinStake.vout.resize(5);
    txCoinStake.vout[0].SetEmpty();
    // The first new mint has the input's own denomination and the other three are ZQ_ONE.
    const ZerocoinDenomination denoms[] = {mint.GetDenomination(), ZQ_ONE, ZQ_ONE, ZQ_ONE};
    CDeterministicMint dMint;
    // The index is shifted by one to leave the empty marker alone: i = 0 fills vout[1] and i = 3
    // fills vout[4]. dMint is overwritten on each pass and not read here.
    for (size_t i = 0; i < 4; i++) {
        if (!wallet.CreateZZELQOutPut(denoms[i], txCoinStake.vout[i + 1], dMint))
            throw JSONRPCError(RPC_WALLET_ERROR, "failed to create new zzelq output");
    }

    // Taken when the outputs are complete and there is still no input. The spend proof is made
    // over this hash, so changing an output afterwards, or adding the input before hashing, would
    // leave the proof tied to a different value.
    const uint256 hashTxOut = txCoinStake.GetHash();
    CTxIn in;
    CZerocoinSpendReceipt receipt;
    if (!wallet.MintToTxIn(mint, hashTxOut, in, receipt, zerocoin::STAKE, nullptr, true))
        throw JSONRPCError(RPC_WALLET_ERROR, "failed to create zc-spend stake input");
    txCoinStake.vin.push_back(in);

    CKey key;
    // If the mint's key does not load, the reply still holds the transaction, with an empty
    // "private-key" string. Otherwise the key is given as its raw bytes in hex, not in wallet
    // import format.
    const bool fKey = key.SetPrivKey(mint.GetPrivKey(), true);
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("hex", EncodeHexTx(CTransaction(txCoinStake)));
    ret.pushKV("private-key", fKey ? BytesToHex(key.begin(), key.end()) : std::string());
    return ret;
}

// Spends one whole mint and returns the signed transaction in hex.
UniValue createrawzerocoinpublicspend(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "createrawzerocoinpublicspend mint_input ( \"address\" )\n"
            "\nCreates raw zZELQ public spend.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. mint_input      (hex string, required) serial hash of the mint used as input\n"
            "2. \"address\"     (string, optional, default=change) Send to specified address or to a new change address.\n"
            "\nResult:\n"
            "{\n"
            "   \"hex\"            (string) raw public spend signed transaction\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("createrawzerocoinpublicspend", "0d8c16eee7737e3cc1e4e70dc006634182b175e039700931283b202715a0818f") +
            HelpExampleRpc("createrawzerocoinpublicspend", "0d8c16eee7737e3cc1e4e70dc006634182b175e039700931283b202715a0818f"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strSerialHash = SerialHashParam(params[0]);
    // Stays null when no address is given, and that null is passed on to the wallet, which then
    // uses a new change address. The pointer keeps ownership until the function returns, so the
    // raw pointer from get() is valid during the call.
    std::unique_ptr<CBase58Address> addressTo;
    if (params.size() > 1) {
        addressTo.reset(new CBase58Address(params[1].get_str()));
        // Checked before the unlock and the mint lookup, so a mistyped address fails before any
        // secret is loaded.
        if (!addressTo->IsValid())
            throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address");
    }
    EnsureWalletIsUnlocked();
    const CZerocoinMint mint = MintOfSerialHash(wallet, strSerialHash);

    CWalletTx wtx;
    // Holds a key reserved from the key pool. Unless it is marked as kept, the key returns to the
    // pool when this object is destroyed, including when an exception is thrown.
    CReserveKey reserveKey(&wallet);
    CZerocoinSpendReceipt receipt;
    // Exactly one mint is offered, and the amount requested is its full denomination, so the
    // selection matches the amount with nothing left over.
    std::vector<CZerocoinMint> vMintsSelected(1, mint);
    std::vector<CDeterministicMint> vNewMints;
    // On failure the receipt carries the reason, which becomes the error message.
    if (!wallet.CreateZerocoinSpendTransaction(ZerocoinDenominationToAmount(mint.GetDenomination()), wtx, reserveKey,
                                               receipt, vMintsSelected, vNewMints, false, true, addressTo.get(), true))
        throw JSONRPCError(RPC_WALLET_ERROR, receipt.GetStatusMessage());
    return EncodeHexTx(wtx);
}
