/*
 * Converts transactions and scripts between hex and JSON, builds unsigned transactions, looks them
 * up by id and submits them to the memory pool and the peers. Each handler runs in the same order:
 * help or a wrong parameter count throws a runtime_error with the usage text, then cs_main is
 * taken and held to the return, then the parameters are read and the work is done. The handlers
 * keep nothing between calls; what links them is the hex a caller carries from one to the next,
 * from building through signing to sending.
 */
#include "rpc/rawtransaction.h"

#include "base58.h"
#include "blockrecords.h"
#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "core_io.h"
#include "masternode/lockrequests.h"
#include "mempoolaccept.h"
#include "peernetwork.h"
#include "primitives/transaction.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"
#include "rpc/txjson.h"
#include "rpc/valuehelpers.h"
#include "script/script.h"
#include "script/standard.h"
#include "serialize.h"
#include "sync.h"
#include "textformat.h"
#include "txmempool.h"
#include "uint256.h"
#include "utilmoneystr.h"
#include "validationstate.h"
#include "version.h"

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The draft is built from the parameters alone: whether an input exists, is unspent or covers the
// outputs is not looked up, and what the inputs hold beyond the outputs counts as the fee once it
// is sent. The lock time is read ahead of the inputs because their default sequence number depends
// on it.
UniValue createrawtransaction(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 3)
        throw std::runtime_error(
            "createrawtransaction [{\"txid\":\"id\",\"vout\":n},...] {\"address\":amount,...} ( locktime )\n"
            "\nCreate a transaction spending the given inputs and sending to the given addresses.\n"
            "Returns hex-encoded raw transaction.\n"
            "Note that the transaction's inputs are not signed, and\n"
            "it is not stored in the wallet or transmitted to the network.\n"
            "\nArguments:\n"
            "1. \"transactions\"        (string, required) A json array of json objects\n"
            "     [\n"
            "       {\n"
            "         \"txid\":\"id\",  (string, required) The transaction id\n"
            "         \"vout\":n,       (numeric, required) The output number\n"
            "         \"sequence\":n    (numeric, optional) The sequence number\n"
            "       }\n"
            "       ,...\n"
            "     ]\n"
            "2. \"addresses\"           (string, required) a json object with addresses as keys and amounts as values\n"
            "    {\n"
            "      \"address\": x.xxx   (numeric, required) The key is the ZELQ address, the value is the ZELQ amount\n"
            "      ,...\n"
            "    }\n"
            "3. locktime                (numeric, optional, default=0) Raw locktime. Non-0 value also locktime-activates inputs\n"
            "\nResult:\n"
            "\"transaction\"            (string) hex string of the transaction\n"
            "\nExamples:\n" +
            HelpExampleCli("createrawtransaction",
                           "\"[{\\\"txid\\\":\\\"myid\\\",\\\"vout\\\":0}]\" \"{\\\"address\\\":0.01}\"") +
            HelpExampleRpc("createrawtransaction",
                           "\"[{\\\"txid\\\":\\\"myid\\\",\\\"vout\\\":0}]\", \"{\\\"address\\\":0.01}\""));

    LOCK(cs_main);
    RPCTypeCheck(params, {UniValue::VARR, UniValue::VOBJ, UniValue::VNUM});

    const UniValue& inputs = params[0];
    const UniValue& sendTo = params[1];

    CMutableTransaction rawTx;
    if (params.size() > 2) {
        const int64_t nLockTime = params[2].get_int64();
        // The value is read as 64 bits and checked before narrowing, so that an oversized one is
        // refused instead of wrapping: 4294967295 passes, while 4294967296, which would turn into
        // 0, and -1 both throw.
        if (nLockTime < 0 || nLockTime > 0xffffffffLL)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, locktime out of range");
        rawTx.nLockTime = static_cast<uint32_t>(nLockTime);
    }

    for (size_t idx = 0; idx < inputs.size(); idx++) {
        const UniValue& o = inputs[idx].get_obj();
        const uint256 txid = ParseHashO(o, "txid");

        const UniValue& voutValue = find_value(o, "vout");
        // find_value gives a null value for a missing key, and null is not a number, so an absent
        // vout and one of the wrong type end in the same message.
        if (!voutValue.isNum())
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, missing vout key");
        const int nOutput = voutValue.get_int();
        // Output numbers start at 0, so 0 passes in spite of the word positive. Refusing negatives
        // also keeps the later cast to uint32_t from turning -1 into 4294967295.
        if (nOutput < 0)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, vout must be positive");

        // A lock time only binds while some input is not final.
        uint32_t nSequence = rawTx.nLockTime != 0 ? 0xfffffffe : 0xffffffff;
        const UniValue& sequenceValue = find_value(o, "sequence");
        // A given number replaces the default chosen above, even against the lock time: with
        // locktime 500000 and sequence 4294967295 on each input, all inputs are final and the lock
        // time does not bind. Without the key, such an input would get 4294967294.
        if (sequenceValue.isNum()) {
            const int64_t nSeq = sequenceValue.get_int64();
            if (nSeq < 0 || nSeq > 0xffffffffLL)
                throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, sequence number is out of range");
            nSequence = static_cast<uint32_t>(nSeq);
        }
        rawTx.vin.emplace_back(COutPoint(txid, static_cast<uint32_t>(nOutput)), CScript(), nSequence);
    }

    std::set<CBase58Address> setAddress;
    // An object read from JSON may name a key twice; each occurrence is looked at.
    const std::vector<std::string>& vKeys = sendTo.getKeys();
    // Keys and values are parallel lists, so index i joins an address to its own amount. Looking
    // the amount up by name instead would give both occurrences of a repeated key the same one.
    const std::vector<UniValue>& vValues = sendTo.getValues();
    for (size_t i = 0; i < vKeys.size(); i++) {
        const std::string& strAddress = vKeys[i];
        const CBase58Address address(strAddress);
        if (!address.IsValid())
            throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address: " + strAddress);
        // insert reports false in second when the address is already in the set. A repeated
        // address is refused rather than summed or overwritten: {"A":1,"A":2} with a valid address
        // A throws at the second A, and no transaction comes out.
        if (!setAddress.insert(address).second)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, duplicated address: " + strAddress);
        const CScript scriptPubKey = GetScriptForDestination(address.Get());
        // Outputs are appended in the object's key order, so the first address becomes output 0.
        // No change output is added; a caller who wants change back names an address for it.
        rawTx.vout.emplace_back(AmountFromValue(vValues[i]), scriptPubKey);
    }

    return EncodeHexTx(CTransaction(rawTx));
}

UniValue decoderawtransaction(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "decoderawtransaction \"hexstring\"\n"
            "\nReturn a JSON object representing the serialized, hex-encoded transaction.\n"
            "\nArguments:\n"
            "1. \"hexstring\"      (string, required) The transaction hex string\n"
            "\nResult:\n"
            "{\n"
            "  \"txid\" : \"id\",        (string) The transaction id\n"
            "  \"version\" : n,          (numeric) The version\n"
            "  \"size\" : n,             (numeric) The serialized size in bytes\n"
            "  \"locktime\" : ttt,       (numeric) The lock time\n"
            "  \"vin\" : [               (array of json objects)\n"
            "     {\n"
            "       \"txid\": \"id\",    (string) The transaction id\n"
            "       \"vout\": n,         (numeric) The output number\n"
            "       \"scriptSig\": {     (json object) The script\n"
            "         \"asm\": \"asm\",  (string) asm\n"
            "         \"hex\": \"hex\"   (string) hex\n"
            "       },\n"
            "       \"sequence\": n     (numeric) The script sequence number\n"
            "     }\n"
            "     ,...\n"
            "  ],\n"
            "  \"vout\" : [             (array of json objects)\n"
            "     {\n"
            "       \"value\" : x.xxx,            (numeric) The value in ZELQ\n"
            "       \"n\" : n,                    (numeric) index\n"
            "       \"scriptPubKey\" : {          (json object)\n"
            "         \"asm\" : \"asm\",          (string) the asm\n"
            "         \"hex\" : \"hex\",          (string) the hex\n"
            "         \"reqSigs\" : n,            (numeric) The required sigs\n"
            "         \"type\" : \"pubkeyhash\",  (string) The type, eg 'pubkeyhash'\n"
            "         \"addresses\" : [           (json array of string)\n"
            "           \"address\"               (string) ZELQ address\n"
            "           ,...\n"
            "         ]\n"
            "       }\n"
            "     }\n"
            "     ,...\n"
            "  ],\n"
            "  \"hex\" : \"data\"        (string) The serialized, hex-encoded data for 'txid'\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("decoderawtransaction", "\"hexstring\"") +
            HelpExampleRpc("decoderawtransaction", "\"hexstring\""));

    LOCK(cs_main);
    RPCTypeCheck(params, {UniValue::VSTR});

    CTransaction tx;
    if (!DecodeHexTx(tx, params[0].get_str()))
        throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "TX decode failed");

    UniValue result(UniValue::VOBJ);
    // The null block hash stands for no known block, as the transaction came from the caller.
    // getrawtransaction hands the same function the hash its lookup found.
    TxToJSON(tx, uint256(), result);
    return result;
}

UniValue decodescript(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "decodescript \"hex\"\n"
            "\nDecode a hex-encoded script.\n"
            "\nArguments:\n"
            "1. \"hex\"     (string) the hex encoded script\n"
            "\nResult:\n"
            "{\n"
            "  \"asm\":\"asm\",   (string) Script public key\n"
            "  \"reqSigs\": n,    (numeric) The required signatures\n"
            "  \"type\":\"type\", (string) The output type\n"
            "  \"addresses\": [   (json array of string)\n"
            "     \"address\"     (string) ZELQ address\n"
            "     ,...\n"
            "  ],\n"
            "  \"p2sh\",\"address\" (string) script address\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("decodescript", "\"hexstring\"") + HelpExampleRpc("decodescript", "\"hexstring\""));

    LOCK(cs_main);
    RPCTypeCheck(params, {UniValue::VSTR});

    CScript script;
    // An empty string stands for the empty script and goes past the hex parser; script keeps its
    // default, zero bytes long, and still gets an address below.
    if (!params[0].get_str().empty()) {
        const std::vector<unsigned char> vchScript = ParseHexV(params[0], "argument");
        script = CScript(vchScript.begin(), vchScript.end());
    }
    UniValue result(UniValue::VOBJ);
    ScriptPubKeyFieldsToJSON(script, result, false);
    // The address comes from the hash of the script itself, whatever its type. For a script that
    // is already pay-to-script-hash this is therefore not the address it pays to, but the one that
    // would take it as its redeem script.
    result.pushKV("p2sh", CBase58Address(CScriptID(script)).ToString());
    return result;
}

// The form of the result, bare hex or an object, is chosen only after the lookup, so a transaction
// that is not found gives the same errors with and without verbose.
UniValue getrawtransaction(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 3)
        throw std::runtime_error(
            "getrawtransaction \"txid\" ( verbose \"blockhash\" )\n"
            "\nReturn the raw transaction data.\n"
            "\nBy default this works only for transactions in the memory pool. With -txindex it finds every\n"
            "transaction of the chain; without it, only those with an unspent output. When a block hash is\n"
            "given, only that block is searched.\n"
            "\nIf verbose is 'true', returns an Object with information about 'txid'.\n"
            "If verbose is 'false' or omitted, returns a string that is serialized, hex-encoded data for 'txid'.\n"
            "\nArguments:\n"
            "1. \"txid\"      (string, required) The transaction id\n"
            "2. verbose       (bool, optional, default=false) If false, return a string, otherwise return a json object\n"
            "3. \"blockhash\" (string, optional) The block in which to look for the transaction\n"
            "\nResult (if verbose is not set or set to false):\n"
            "\"data\"      (string) The serialized, hex-encoded data for 'txid'\n"
            "\nResult (if verbose is set to true):\n"
            "{\n"
            "  \"in_active_chain\": b, (bool) Whether the given block is in the active chain (only with a blockhash)\n"
            "  \"txid\" : \"id\",        (string) The transaction id (same as provided)\n"
            "  \"version\" : n,          (numeric) The version\n"
            "  \"size\" : n,             (numeric) The serialized size in bytes\n"
            "  \"locktime\" : ttt,       (numeric) The lock time\n"
            "  \"vin\" : [ ... ],        (array of json objects) As decoderawtransaction shows them\n"
            "  \"vout\" : [ ... ],       (array of json objects) As decoderawtransaction shows them\n"
            "  \"hex\" : \"data\",       (string) The serialized, hex-encoded data for 'txid'\n"
            "  \"blockhash\" : \"hash\", (string) the block hash\n"
            "  \"confirmations\" : n,    (numeric) The confirmations\n"
            "  \"time\" : ttt,           (numeric) The block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"blocktime\" : ttt       (numeric) The block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getrawtransaction", "\"mytxid\"") + HelpExampleCli("getrawtransaction", "\"mytxid\" true") +
            HelpExampleRpc("getrawtransaction", "\"mytxid\", true"));

    LOCK(cs_main);
    const uint256 hash = ParseHashV(params[0], "parameter 1");

    bool fVerbose = false;
    // Numbers are taken as well as booleans: 0 and false ask for hex, 1 and true for the object,
    // and any other type makes get_bool throw. A null counts as left out, so a block hash can be
    // given without choosing a form.
    if (params.size() > 1 && !params[1].isNull())
        fVerbose = params[1].isNum() ? params[1].get_int() != 0 : params[1].get_bool();

    // Stays null unless a block hash is given, and is tested for that again below: it narrows the
    // lookup, selects the error text and decides whether in_active_chain is reported.
    const CBlockIndex* pindexBlock = nullptr;
    bool fInActiveChain = false;
    if (params.size() > 2 && !params[2].isNull()) {
        const uint256 hashBlockGiven = ParseHashV(params[2], "parameter 3");
        pindexBlock = LookupBlockIndex(hashBlockGiven);
        // An unknown hash is an error at once; going on with a null pointer would quietly widen
        // the search beyond the block the caller named.
        if (pindexBlock == nullptr)
            throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Block hash not found");
        // A known block may lie on a branch that is not the active chain. It is still searched,
        // and the flag tells the caller which case it is.
        fInActiveChain = chainActive.Contains(pindexBlock);
    }

    RequireCoinsTip();
    CTransaction tx;
    uint256 hashBlock;
    if (!GetTransaction(hash, tx, hashBlock, true, pindexBlock)) {
        std::string strText;
        if (pindexBlock != nullptr) {
            // When the block's data is not stored here, not finding the transaction proves nothing
            // about the block, so this case gets its own text and code -1 instead of -5.
            if (!(pindexBlock->nStatus & BLOCK_HAVE_DATA))
                throw JSONRPCError(RPC_MISC_ERROR, "Block not available");
            strText = "No such transaction found in the provided block";
        } else {
            strText = fTxIndex ? "No such mempool or blockchain transaction"
                               : "No such mempool transaction. Use -txindex to enable blockchain transaction queries";
        }
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, strText + ". Use gettransaction for wallet transactions.");
    }

    if (!fVerbose)
        return EncodeHexTx(tx);

    UniValue result(UniValue::VOBJ);
    // Pushed before the transaction's own fields, so it leads the object; without a given block
    // the key is absent, not false.
    if (pindexBlock != nullptr)
        result.pushKV("in_active_chain", fInActiveChain);
    TxToJSON(tx, hashBlock, result);
    return result;
}

// Submitting a transaction already in the pool is not an error: acceptance is skipped and it is
// relayed again, so a repeated call serves as a rebroadcast. One found in the chain is refused
// with -27, and one the pool refuses does not reach the relay, because each refusal throws.
// cs_main is held across the checks, the acceptance and the relay.
UniValue sendrawtransaction(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 3)
        throw std::runtime_error(
            "sendrawtransaction \"hexstring\" ( allowhighfees vexlix )\n"
            "\nSubmits raw transaction (serialized, hex-encoded) to local node and network.\n"
            "\nAlso see createrawtransaction and signrawtransaction calls.\n"
            "\nArguments:\n"
            "1. \"hexstring\"    (string, required) The hex string of the raw transaction)\n"
            "2. allowhighfees    (boolean, optional, default=false) Allow high fees\n"
            "3. vexlix           (boolean, optional, default=false) Also send it as an instant-lock request\n"
            "\nResult:\n"
            "\"hex\"             (string) The transaction hash in hex\n"
            "\nExamples:\n"
            "\nCreate a transaction\n" +
            HelpExampleCli("createrawtransaction",
                           "\"[{\\\"txid\\\" : \\\"mytxid\\\",\\\"vout\\\":0}]\" \"{\\\"myaddress\\\":0.01}\"") +
            "Sign the transaction, and get back the hex\n" + HelpExampleCli("signrawtransaction", "\"myhex\"") +
            "\nSend the transaction (signed hex)\n" + HelpExampleCli("sendrawtransaction", "\"signedhex\"") +
            "\nAs a json rpc call\n" + HelpExampleRpc("sendrawtransaction", "\"signedhex\""));

    LOCK(cs_main);
    RPCTypeCheck(params, {UniValue::VSTR, UniValue::VBOOL});

    CTransaction tx;
    if (!DecodeHexTx(tx, params[0].get_str()))
        throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "TX decode failed");
    const uint256 hashTx = tx.GetHash();

    const bool fOverrideFees = params.size() > 1 && params[1].get_bool();
    // The type list above ends at the second parameter; for this one get_bool itself throws when
    // it is not a boolean.
    const bool fInstantLock = params.size() > 2 && params[2].get_bool();

    // The coins view knows a transaction only while one of its outputs is unspent. A mined
    // transaction whose outputs are all spent is therefore not caught here and goes on to the
    // pool's own checks.
    const CCoins* pexistingCoins = RequireCoinsTip().AccessCoins(hashTx);
    const bool fHaveChain = pexistingCoins != nullptr && pexistingCoins->nHeight < 1000000000;
    const bool fHaveMempool = mempool.Exists(hashTx);
    if (fHaveChain)
        throw JSONRPCError(RPC_TRANSACTION_ALREADY_IN_CHAIN, "transaction already in block chain");

    if (!fHaveMempool) {
        CValidationState state;
        bool fMissingInputs = false;
        // The last argument turns on the refusal of very high fees, so allowhighfees=true reaches
        // the pool as false.
        if (!AcceptToMemoryPool(mempool, state, tx, false, &fMissingInputs, !fOverrideFees)) {
            // An outright invalid transaction gives -26, with the reject code before the reason:
            // code 64 with reason dust reads "64: dust". The refusals below give -25.
            if (state.IsInvalid())
                throw JSONRPCError(RPC_TRANSACTION_REJECTED,
                                   textformat::FormatToString("%i: %s", static_cast<int>(state.GetRejectCode()),
                                                              state.GetRejectReason()));
            // Reported through a flag of its own, apart from state: an input that cannot be found
            // may belong to a parent that has not arrived yet, so the transaction is not called
            // invalid.
            if (fMissingInputs)
                throw JSONRPCError(RPC_TRANSACTION_ERROR, "Missing inputs");
            // This refusal is known by its reason text alone, so whoever sets the reason and this
            // test must keep using the same constant.
            if (state.GetRejectReason() == ABSURD_FEE_REASON) {
                const unsigned int nSize =
                    static_cast<unsigned int>(::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
                throw JSONRPCError(RPC_TRANSACTION_ERROR,
                                   textformat::FormatToString("%s: the fee is above %s ZELQ, the limit for %u bytes "
                                                              "(allowhighfees=true sends it anyway)",
                                                              ABSURD_FEE_REASON,
                                                              FormatAmount(GetAbsurdFeeLimit(nSize)), nSize));
            }
            throw JSONRPCError(RPC_TRANSACTION_ERROR, state.GetRejectReason());
        }
        // Only a transaction the pool took is offered for an instant lock: a lock
        // request for one it refused would reach peers as if it were valid.
        if (fInstantLock) {
            AddLockRequest(tx);
            CreateNewLock(tx);
            RelayTransactionLockReq(tx, true);
        }
    }
    // Reached by a transaction just accepted and by one that was in the pool before; an
    // instant-lock request does not replace this plain relay.
    RelayTransaction(tx);
    return hashTx.GetHex();
}
