/*
 * Converts transparent coins into zerocoin mints and reports what was created. The request passes
 * the network check, then type, maintenance and unlock checks, before the wallet is asked to build
 * anything. The wallet either picks the inputs itself or is held to the outputs the caller named.
 * It fills a transaction and a list of deterministic mints, which become one JSON entry for each
 * mint.
 */
#include "wallet/rpczerocoinmint.h"

#include "amount.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "primitives/transaction.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "utiltime.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"
#include "zerocoin/denominations.h"

#include <stdexcept>
#include <string>
#include <vector>

// The wallet methods report failure through a returned string, which is turned into an RPC error
// here, so the caller gets either the full list of mints or an exception.
UniValue mintzerocoin(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "mintzerocoin amount ( utxos )\n"
            "\nMint the specified zZELQ amount\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. amount      (numeric, required) Enter an amount of ZELQ to convert to zZELQ\n"
            "2. utxos       (string, optional) A json array of objects.\n"
            "                   Each object needs the txid (string) and vout (numeric)\n"
            "  [\n"
            "    {\n"
            "      \"txid\":\"txid\",    (string) The transaction id\n"
            "      \"vout\": n         (numeric) The output number\n"
            "    }\n"
            "    ,...\n"
            "  ]\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"txid\": \"xxx\",         (string) Transaction ID.\n"
            "    \"value\": amount,       (numeric) Minted amount.\n"
            "    \"pubcoinhash\": \"xxx\",  (string) Pubcoin hash.\n"
            "    \"serialhash\": \"xxx\",   (string) Serial hash.\n"
            "    \"seedhash\": \"xxx\",     (string) Seed hash.\n"
            "    \"count\": n,            (numeric) Series count.\n"
            "    \"time\": n              (numeric) Time to mint this transaction.\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n"
            "\nMint 50 from anywhere\n" +
            HelpExampleCli("mintzerocoin", "50") +
            "\nMint 13 from a specific output\n" +
            HelpExampleCli("mintzerocoin", "13 \"[{\\\"txid\\\":\\\"a08e6269e3e7e4e3a2d2e0d4e9e3e2d1\\\",\\\"vout\\\":1}]\"") +
            "\nAs a json rpc call\n" + HelpExampleRpc("mintzerocoin", "13, \"[{\\\"txid\\\":\\\"a08e6269e3e7e4e3a2d2e0d4e9e3e2d1\\\",\\\"vout\\\":1}]\""));

    // Minting stays a test of the regression-test network.
    if (Params().NetworkID() != CBaseChainParams::REGTEST)
        throw JSONRPCError(RPC_WALLET_ERROR, "zZELQ minting is DISABLED");

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    // The expected type list follows the number of parameters given, so the second one is checked
    // only when present, and must then be a JSON array.
    if (params.size() == 1)
        RPCTypeCheck(params, {UniValue::VNUM});
    else
        RPCTypeCheck(params, {UniValue::VNUM, UniValue::VARR});

    // Taken after the locks are held, so the reported time leaves out the wait for them.
    const int64_t nTimeStart = GetTimeMilliseconds();
    EnsureZerocoinNotInMaintenance();
    EnsureWalletIsUnlocked(true);

    // Only whole coins can be minted: get_int throws for a fraction such as 13.5. The cast comes
    // before the multiplication so that it is done in the wide CAmount type; 50 becomes 50 * COIN
    // base units, which could overflow a 32-bit int.
    const CAmount nAmount = static_cast<CAmount>(params[0].get_int()) * COIN;
    CWalletTx wtx;
    std::vector<CDeterministicMint> vDMints;
    std::string strError;
    // With explicit outputs the coins come from those outpoints; otherwise the wallet selects
    // them. Both paths fill the same wtx and vDMints, so the reporting below does not care which
    // one ran.
    if (params.size() == 2) {
        const UniValue& arrUtxos = params[1].get_array();
        std::vector<COutPoint> vOutpts;
        for (size_t i = 0; i < arrUtxos.size(); i++)
            vOutpts.push_back(OutPointFromObject(arrUtxos[i]));
        strError = wallet.MintZerocoinFromOutputs(nAmount, wtx, vDMints, vOutpts);
    } else {
        strError = wallet.MintZerocoin(nAmount, wtx, vDMints);
    }
    // An empty string means success. wtx and vDMints are read only after this check.
    if (!strError.empty())
        throw JSONRPCError(RPC_WALLET_ERROR, strError);

    UniValue arrMints(UniValue::VARR);
    // One transaction can carry several mints, so entries repeat the same txid and differ in value
    // and hashes.
    for (const CDeterministicMint& dMint : vDMints) {
        UniValue m(UniValue::VOBJ);
        m.pushKV("txid", wtx.GetHash().ToString());
        m.pushKV("value", ValueFromAmount(ZerocoinDenominationToAmount(dMint.GetDenomination())));
        m.pushKV("pubcoinhash", dMint.GetPubcoinHash().GetHex());
        m.pushKV("serialhash", dMint.GetSerialHash().GetHex());
        m.pushKV("seedhash", dMint.GetSeedHash().GetHex());
        m.pushKV("count", static_cast<int64_t>(dMint.GetCount()));
        // Milliseconds since the start, measured anew for each entry, so later entries can show a
        // slightly larger number.
        m.pushKV("time", GetTimeMilliseconds() - nTimeStart);
        arrMints.push_back(m);
    }
    return arrMints;
}
