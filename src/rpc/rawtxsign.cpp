/*
 * Signs a transaction's inputs with the keys given or the wallet's, merges in signatures from
 * other copies of it and reports, input by input, what still fails. The signing loop at the end
 * works mainly from three things prepared before it: the list of copies, a private view of the
 * previous outputs and a key store. The view is filled under cs_main and the pool's lock; the
 * caller's own outputs go in afterwards, so that they can be compared with the real ones.
 * Malformed parameters throw, while an input that cannot be completed is only listed in the
 * result.
 */
#include "rpc/rawtransaction.h"

#include "base58.h"
#include "blockrecords.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "coins.h"
#include "coinsviewmempool.h"
#include "core_io.h"
#include "inputchecks.h"
#include "key.h"
#include "keystore.h"
#include "primitives/transaction.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"
#include "rpc/txjson.h"
#include "rpc/valuehelpers.h"
#include "script/interpreter.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/sign.h"
#include "serialize.h"
#include "streams.h"
#include "sync.h"
#include "textformat.h"
#include "txchecks.h"
#include "txmempool.h"
#include "uint256.h"
#include "version.h"
#include "wallet/walletinterface.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Bounds on what one call merges: every variant is merged into every input, so the work
// grows with their product. A valid transaction is never larger than MAX_TRANSACTION_SIZE,
// and 64 copies are far more than any signing round passes around.
const size_t MAX_SIGN_VARIANTS = 64;
// Every output takes at least 9 bytes (the value and the script length), so no valid
// transaction has an output at this index or beyond.
const int MAX_PREVOUT_INDEX = static_cast<int>(MAX_TRANSACTION_SIZE / 9);

// Reads until the data runs out, since nothing in it says how many transactions there are; bytes
// left after the last one are read as the start of another.
std::vector<CMutableTransaction> ReadTransactionVariants(const UniValue& hexValue)
{
    // Two hex digits make a byte, so this is the longest text that 64 transactions of full size
    // can need. Checking the text first refuses a longer one before it is decoded into memory.
    if (hexValue.isStr() && hexValue.get_str().size() > 2 * MAX_SIGN_VARIANTS * MAX_TRANSACTION_SIZE)
        throw JSONRPCError(RPC_INVALID_PARAMETER,
                           textformat::FormatToString("Invalid parameter, at most %u transactions of at most %u bytes",
                                                      MAX_SIGN_VARIANTS, MAX_TRANSACTION_SIZE));
    const std::vector<unsigned char> vchData = ParseHexV(hexValue, "argument 1");
    CDataStream ssData(vchData, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    std::vector<CMutableTransaction> vVariants;
    while (!ssData.empty()) {
        // Needed beside the length check, since many small transactions fit in the same length. It
        // runs before the next read, so 64 pass and a 65th throws.
        if (vVariants.size() == MAX_SIGN_VARIANTS)
            throw JSONRPCError(RPC_INVALID_PARAMETER,
                               textformat::FormatToString("Invalid parameter, at most %u transactions", MAX_SIGN_VARIANTS));
        const size_t nBefore = ssData.size();
        CMutableTransaction tx;
        try {
            ssData >> tx;
        } catch (const std::exception&) {
            throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "TX decode failed");
        }
        // The size is what the read took from the stream: 1000 bytes before and 750 after make
        // 250. The overall length check alone would let one huge transaction use the room of all
        // 64.
        if (nBefore - ssData.size() > MAX_TRANSACTION_SIZE)
            throw JSONRPCError(RPC_INVALID_PARAMETER,
                               textformat::FormatToString("Invalid parameter, transaction larger than %u bytes",
                                                          MAX_TRANSACTION_SIZE));
        vVariants.push_back(tx);
    }
    return vVariants;
}

// Names match exactly, including case and the order around the bar: "all" and "ANYONECANPAY|ALL"
// are both refused. No default is chosen here; the caller starts from SIGHASH_ALL when the
// parameter is left out.
int SigHashTypeFromName(const std::string& strName)
{
    static const std::map<std::string, int> mapSigHashValues = {
        {"ALL", SIGHASH_ALL},
        {"ALL|ANYONECANPAY", SIGHASH_ALL | SIGHASH_ANYONECANPAY},
        {"NONE", SIGHASH_NONE},
        {"NONE|ANYONECANPAY", SIGHASH_NONE | SIGHASH_ANYONECANPAY},
        {"SINGLE", SIGHASH_SINGLE},
        {"SINGLE|ANYONECANPAY", SIGHASH_SINGLE | SIGHASH_ANYONECANPAY},
    };
    const std::map<std::string, int>::const_iterator it = mapSigHashValues.find(strName);
    if (it == mapSigHashValues.end())
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid sighash param");
    return it->second;
}

// Enters the caller's previous outputs into view (scripts only; values do not take part in
// signing) and, with keys given, their redeem scripts into the key store.
void AddGivenPreviousOutputs(const UniValue& prevTxs, bool fGivenKeys, CCoinsViewCache& view,
                             CBasicKeyStore& keystore)
{
    for (size_t idx = 0; idx < prevTxs.size(); idx++) {
        const UniValue& p = prevTxs[idx];
        if (!p.isObject())
            throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "expected object with {\"txid'\",\"vout\",\"scriptPubKey\"}");
        RPCTypeCheckObj(p, {{"txid", UniValue::VSTR}, {"vout", UniValue::VNUM}, {"scriptPubKey", UniValue::VSTR}});

        const uint256 txid = ParseHashO(p, "txid");
        const int nOut = find_value(p, "vout").get_int();
        if (nOut < 0)
            throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "vout must be positive");
        // The index decides how far vout is grown below, so without this bound one entry naming
        // output 2000000000 would ask for that many outputs in memory.
        if (nOut >= MAX_PREVOUT_INDEX)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, vout out of range");
        const std::vector<unsigned char> vchScript = ParseHexO(p, "scriptPubKey");
        const CScript scriptPubKey(vchScript.begin(), vchScript.end());

        {
            // The modifier writes its change back to the view when it is destroyed, and the view
            // allows only one at a time. The inner block ends it before the next entry asks for
            // another.
            CCoinsModifier coins = view.ModifyCoins(txid);
            const unsigned int nPos = static_cast<unsigned int>(nOut);
            // An output already known as unspent must carry the script the caller states, so a
            // wrong one is reported here and not as a puzzling signature failure later. An unknown
            // or spent output has nothing to compare with and is entered as given.
            if (coins->IsAvailable(nPos) && coins->vout[nPos].scriptPubKey != scriptPubKey)
                throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "Previous output scriptPubKey mismatch:\n" +
                                                                  coins->vout[nPos].scriptPubKey.ToString() +
                                                                  "\nvs:\n" + scriptPubKey.ToString());
            // Slots added in between stay null and so unavailable: naming output 3 of an unknown
            // transaction makes four slots, of which only the last can be signed for.
            if (nPos >= coins->vout.size())
                coins->vout.resize(nPos + 1);
            coins->vout[nPos].scriptPubKey = scriptPubKey;
            // A null output is marked by the value -1; setting 0 is what makes IsAvailable true
            // for this one in the signing loop.
            coins->vout[nPos].nValue = 0;
        }

        // The temporary store signs for given keys, so redeemScript is demanded only with them. It
        // is stored under its own hash: one that does not match this output is not found at
        // signing and adds no signature.
        if (fGivenKeys && scriptPubKey.IsPayToScriptHash()) {
            RPCTypeCheckObj(p, {{"txid", UniValue::VSTR}, {"vout", UniValue::VNUM},
                                {"scriptPubKey", UniValue::VSTR}, {"redeemScript", UniValue::VSTR}});
            const std::vector<unsigned char> vchRedeem = ParseHexV(find_value(p, "redeemScript"), "redeemScript");
            keystore.AddCScript(CScript(vchRedeem.begin(), vchRedeem.end()));
        }
    }
}

} // namespace

// Can be called in rounds: each holder of keys passes on the returned hex, or all sign separately
// and one call merges the copies laid end to end. A call that adds no signature of its own still
// merges and verifies.
UniValue signrawtransaction(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 4)
        throw std::runtime_error(
            "signrawtransaction \"hexstring\" ( [{\"txid\":\"id\",\"vout\":n,\"scriptPubKey\":\"hex\",\"redeemScript\":\"hex\"},...] "
            "[\"privatekey1\",...] sighashtype )\n"
            "\nSign inputs for raw transaction (serialized, hex-encoded).\n"
            "The second optional argument (may be null) is an array of previous transaction outputs that\n"
            "this transaction depends on but may not yet be in the block chain.\n"
            "The third optional argument (may be null) is an array of base58-encoded private\n"
            "keys that, if given, will be the only keys used to sign the transaction.\n"
            "\nArguments:\n"
            "1. \"hexstring\"     (string, required) The transaction hex string; several transactions back to back\n"
            "                     are signed as copies of one another and their signatures merged\n"
            "2. \"prevtxs\"       (string, optional) An json array of previous dependent transaction outputs\n"
            "     [               (json array of json objects, or 'null' if none provided)\n"
            "       {\n"
            "         \"txid\":\"id\",             (string, required) The transaction id\n"
            "         \"vout\":n,                  (numeric, required) The output number\n"
            "         \"scriptPubKey\": \"hex\",   (string, required) script key\n"
            "         \"redeemScript\": \"hex\"    (string, required for P2SH) redeem script\n"
            "       }\n"
            "       ,...\n"
            "    ]\n"
            "3. \"privatekeys\"     (string, optional) A json array of base58-encoded private keys for signing\n"
            "    [                  (json array of strings, or 'null' if none provided)\n"
            "      \"privatekey\"   (string) private key in base58-encoding\n"
            "      ,...\n"
            "    ]\n"
            "4. \"sighashtype\"     (string, optional, default=ALL) The signature hash type. Must be one of\n"
            "       \"ALL\"\n"
            "       \"NONE\"\n"
            "       \"SINGLE\"\n"
            "       \"ALL|ANYONECANPAY\"\n"
            "       \"NONE|ANYONECANPAY\"\n"
            "       \"SINGLE|ANYONECANPAY\"\n"
            "\nResult:\n"
            "{\n"
            "  \"hex\" : \"value\",           (string) The hex-encoded raw transaction with signature(s)\n"
            "  \"complete\" : true|false,   (boolean) If the transaction has a complete set of signatures\n"
            "  \"errors\" : [                 (json array of objects) Script verification errors (if there are any)\n"
            "    {\n"
            "      \"txid\" : \"hash\",           (string) The hash of the referenced, previous transaction\n"
            "      \"vout\" : n,                (numeric) The index of the output to spent and used as input\n"
            "      \"scriptSig\" : \"hex\",       (string) The hex-encoded signature script\n"
            "      \"sequence\" : n,            (numeric) Script sequence number\n"
            "      \"error\" : \"text\"           (string) Verification or signing error related to the input\n"
            "    }\n"
            "    ,...\n"
            "  ]\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("signrawtransaction", "\"myhex\"") + HelpExampleRpc("signrawtransaction", "\"myhex\""));

    RPCTypeCheck(params, {UniValue::VSTR, UniValue::VARR, UniValue::VARR, UniValue::VSTR}, true);

    const std::vector<CMutableTransaction> vVariants = ReadTransactionVariants(params[0]);
    // The first copy is the base; the others only contribute signatures.
    CMutableTransaction mergedTx(vVariants[0]);

    // A private view holding the coins of every input's previous transaction, copied out
    // of the tip's coins and the memory pool: signing and merging then run without cs_main.
    CCoinsView viewDummy;
    CCoinsViewCache view(&viewDummy);
    const bool fRegtest = Params().NetworkID() == CBaseChainParams::REGTEST;
    // On the regression-test network, outputs found by transaction lookup, spent ones too.
    std::map<COutPoint, CScript> mapPrevOut;
    {
        LOCK(cs_main);
        CCoinsViewCache& coinsTip = RequireCoinsTip();
        if (fRegtest) {
            for (const CTxIn& txin : mergedTx.vin) {
                CTransaction txPrev;
                uint256 hashBlock;
                // The bound on n matters because the input comes from the caller and may name an
                // output the found transaction does not have; it is then left out of the map.
                if (GetTransaction(txin.prevout.hash, txPrev, hashBlock, true) &&
                    txin.prevout.n < txPrev.vout.size())
                    mapPrevOut[txin.prevout] = txPrev.vout[txin.prevout.n].scriptPubKey;
            }
        }
        LOCK(mempool.cs);
        CCoinsViewMemPool viewMempool(&coinsTip, mempool);
        view.SetBackend(viewMempool);
        for (const CTxIn& txin : mergedTx.vin)
            view.AccessCoins(txin.prevout.hash);
        // viewMempool dies with this block, so the view must be pointed away from it; a later
        // lookup of something not cached then finds nothing instead of following a dangling
        // pointer.
        view.SetBackend(viewDummy);
    }

    // Without keys given here the wallet's keys sign; without a wallet only given keys do.
    // The wallet's lock is taken after cs_main was released, and held to the end.
    const std::unique_ptr<CWalletKeysView> pwallet = GetWalletInterface().ViewKeys();
    bool fGivenKeys = false;
    CBasicKeyStore tempKeystore;
    if (params.size() > 2 && !params[2].isNull()) {
        // Set even for an empty array: such a call signs with no key, not even the wallet's, and
        // just merges and verifies the copies.
        fGivenKeys = true;
        const UniValue& keys = params[2];
        for (size_t idx = 0; idx < keys.size(); idx++) {
            CBase58Secret secret;
            if (!secret.SetString(keys[idx].get_str()))
                throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid private key");
            const CKey key = secret.GetKey();
            if (!key.IsValid())
                throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Private key outside allowed range");
            tempKeystore.AddKey(key);
        }
    } else if (pwallet != nullptr) {
        // Reached only when the wallet is to sign, so a locked wallet does not hinder a call that
        // brings its own keys.
        pwallet->EnsureUnlocked();
    }

    if (params.size() > 1 && !params[1].isNull())
        AddGivenPreviousOutputs(params[1], fGivenKeys, view, tempKeystore);

    const CKeyStore& keystore = fGivenKeys || pwallet == nullptr ? tempKeystore : pwallet->KeyStore();

    int nHashType = SIGHASH_ALL;
    if (params.size() > 3 && !params[3].isNull())
        nHashType = SigHashTypeFromName(params[3].get_str());
    // ANYONECANPAY is a flag on top of the base type; masking it off makes SINGLE|ANYONECANPAY
    // count as SINGLE too.
    const bool fHashSingle = (nHashType & ~SIGHASH_ANYONECANPAY) == SIGHASH_SINGLE;

    UniValue vErrors(UniValue::VARR);
    // Signature hashes leave out every signature script, so one copy serves all merges.
    const CTransaction txConst(mergedTx);
    for (unsigned int i = 0; i < mergedTx.vin.size(); i++) {
        CTxIn& txin = mergedTx.vin[i];
        const CCoins* coins = view.AccessCoins(txin.prevout.hash);
        const bool fAvailable = coins != nullptr && coins->IsAvailable(txin.prevout.n);
        const std::map<COutPoint, CScript>::const_iterator itPrev = mapPrevOut.find(txin.prevout);
        if (fRegtest) {
            if (itPrev == mapPrevOut.end() && !fAvailable) {
                InputErrorToJSON(txin, vErrors, "Input not found");
                continue;
            }
        } else if (!fAvailable) {
            InputErrorToJSON(txin, vErrors, "Input not found or already spent");
            continue;
        }
        // coins can be dereferenced here: the map is filled on regtest only, and with no map entry
        // the checks above have made sure the output is available.
        const CScript prevPubKey =
            itPrev != mapPrevOut.end() ? itPrev->second : coins->vout[txin.prevout.n].scriptPubKey;

        // Nothing is lost by clearing: the first copy's own script is still in vVariants and is
        // merged back below with the others. What SignSignature produces is the starting point of
        // that merge.
        txin.scriptSig.clear();
        // SINGLE signs only inputs that have an output of their own.
        if (!fHashSingle || i < mergedTx.vout.size())
            SignSignature(keystore, prevPubKey, mergedTx, i, nHashType);

        // A copy with fewer inputs has nothing for this one.
        for (const CMutableTransaction& txv : vVariants) {
            if (i < txv.vin.size())
                txin.scriptSig = CombineSignatures(prevPubKey, txConst, i, txin.scriptSig, txv.vin[i].scriptSig);
        }
        ScriptError serror = SCRIPT_ERR_OK;
        // Judges the merged script, whichever key or copy a signature came from. With one of two
        // required signatures present the input is listed as an error, yet the merged script stays
        // in the transaction for the next signer.
        if (!VerifyScript(txin.scriptSig, prevPubKey, STANDARD_SCRIPT_VERIFY_FLAGS,
                          MutableTransactionSignatureChecker(&mergedTx, i), &serror))
            InputErrorToJSON(txin, vErrors, ScriptErrorString(serror));
    }

    UniValue result(UniValue::VOBJ);
    // Encoded even when inputs failed, so a partly signed transaction can be passed on; complete
    // is true exactly when no input was listed.
    result.pushKV("hex", EncodeHexTx(CTransaction(mergedTx)));
    result.pushKV("complete", vErrors.empty());
    if (!vErrors.empty())
        result.pushKV("errors", vErrors);
    return result;
}
