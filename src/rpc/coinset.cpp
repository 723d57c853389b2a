/*
 * Answers questions about unspent outputs and the memory pool. The two coin queries hold cs_main
 * for their whole run and reach the coins cache through RequireCoinsTip, so they fail with the
 * warm-up error until it exists. gettxout looks up one transaction, optionally through a view that
 * adds the pool, while gettxoutsetinfo flushes first and then computes totals over the whole set.
 * The two pool queries leave the work to the shared JSON helpers. Every handler checks its
 * argument count first and throws its help text when it is wrong.
 */
#include "rpc/coinset.h"

#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "coinsviewmempool.h"
#include "core_io.h"
#include "flushstate.h"
#include "rpc/blockchainjson.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "rpc/warmup.h"
#include "txmempool.h"

#include <stdexcept>

// Finds the transaction's coins, checks that output n is still unspent, and reports it relative to
// the best block of the coins cache. An unknown transaction, an index out of range and a spent
// output all give the same JSON null rather than an error.
UniValue gettxout(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 3)
        throw std::runtime_error(
            "gettxout \"txid\" n ( includemempool )\n"
            "\nReturns details about an unspent transaction output.\n"
            "\nArguments:\n"
            "1. \"txid\"       (string, required) The transaction id\n"
            "2. n              (numeric, required) vout value\n"
            "3. includemempool  (boolean, optional) Whether to included the mem pool\n"
            "\nResult:\n"
            "{\n"
            "  \"bestblock\" : \"hash\",    (string) the block hash\n"
            "  \"confirmations\" : n,       (numeric) The number of confirmations\n"
            "  \"value\" : x.xxx,           (numeric) The transaction value in ZELQ\n"
            "  \"scriptPubKey\" : {         (json object)\n"
            "     \"asm\" : \"code\",       (string) \n"
            "     \"hex\" : \"hex\",        (string) \n"
            "     \"reqSigs\" : n,          (numeric) Number of required signatures\n"
            "     \"type\" : \"pubkeyhash\", (string) The type, eg pubkeyhash\n"
            "     \"addresses\" : [          (array of string) array of ZELQuent addresses\n"
            "        \"zelquentaddress\"     (string) ZELQuent address\n"
            "        ,...\n"
            "     ]\n"
            "  },\n"
            "  \"version\" : n,            (numeric) The version\n"
            "  \"coinbase\" : true|false   (boolean) Coinbase or not\n"
            "}\n"
            "\nExamples:\n"
            "\nGet unspent transactions\n" +
            HelpExampleCli("listunspent", "") + "\nView the details\n" + HelpExampleCli("gettxout", "\"txid\" 1") +
            "\nAs a json rpc call\n" + HelpExampleRpc("gettxout", "\"txid\", 1"));

    // Taken before the pool's lock further down; the two must keep this order. Holding it
    // throughout also keeps the coins and the best block read below consistent with each other.
    LOCK(cs_main);
    CCoinsViewCache& coinsTip = RequireCoinsTip();

    uint256 hash;
    hash.SetHex(params[0].get_str());
    const int n = params[1].get_int();
    // The pool is included unless the caller passes false.
    const bool fMempool = params.size() > 2 ? params[2].get_bool() : true;

    // A local copy of the transaction's coins, which is why it can still be read after the pool's
    // lock is released.
    CCoins coins;
    if (fMempool) {
        // Covers both the lookup and the pruning, so the pool cannot change between them.
        LOCK(mempool.cs);
        // Layers the pool over the coins cache, so outputs of transactions that are not yet in a
        // block are found too.
        CCoinsViewMemPool view(&coinsTip, mempool);
        if (!view.GetCoins(hash, coins))
            return NullUniValue;
        // The view finds a transaction's outputs even if a pool transaction already spends them.
        // This step nulls those outputs in the local copy, so the test below reports them as
        // spent; without it they would appear as available.
        mempool.PruneSpent(hash, coins);
    } else if (!coinsTip.GetCoins(hash, coins)) {
        // Without the pool only the chain counts: an output that just a pool transaction spends is
        // still reported, and one that a pool transaction creates is not found.
        return NullUniValue;
    }
    // The order of the tests matters: the bounds are checked before vout[n] is read. With two
    // outputs, n = 2 and n = -1 both stop here, while n = 1 goes on to IsNull, which is true for a
    // spent output.
    if (n < 0 || static_cast<size_t>(n) >= coins.vout.size() || coins.vout[n].IsNull())
        return NullUniValue;

    // The block comes from the coins cache itself rather than from the active chain, so the hash
    // and the confirmations describe the very set that was searched.
    const CBlockIndex* pindexBest = LookupBlockIndex(coinsTip.GetBestBlock());
    if (pindexBest == nullptr)
        throw JSONRPCWarmupError();

    UniValue result(UniValue::VOBJ);
    result.pushKV("bestblock", pindexBest->GetBlockHash().GetHex());
    // Coins that exist only in the pool carry the marker MEMPOOL_HEIGHT instead of a real height,
    // so they must not reach the subtraction. For the others the containing block counts as one
    // confirmation: with the best block at 100, a coin from 100 has 1 and a coin from 91 has 10.
    if (static_cast<unsigned int>(coins.nHeight) == MEMPOOL_HEIGHT)
        result.pushKV("confirmations", 0);
    else
        result.pushKV("confirmations", pindexBest->nHeight - coins.nHeight + 1);
    result.pushKV("value", ValueFromAmount(coins.vout[n].nValue));
    UniValue scriptPubKey(UniValue::VOBJ);
    ScriptPubKeyFieldsToJSON(coins.vout[n].scriptPubKey, scriptPubKey, true);
    result.pushKV("scriptPubKey", scriptPubKey);
    result.pushKV("version", coins.nVersion);
    result.pushKV("coinbase", coins.fCoinBase);
    return result;
}

// Computes the totals anew on each call, so its running time grows with the size of the set, and
// cs_main is held all that time.
UniValue gettxoutsetinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "gettxoutsetinfo\n"
            "\nReturns statistics about the unspent transaction output set.\n"
            "Note this call may take some time.\n"
            "\nResult:\n"
            "{\n"
            "  \"height\":n,     (numeric) The current block height (index)\n"
            "  \"bestblock\": \"hex\",   (string) the best block hash hex\n"
            "  \"transactions\": n,      (numeric) The number of transactions\n"
            "  \"txouts\": n,            (numeric) The number of output transactions\n"
            "  \"bytes_serialized\": n,  (numeric) The serialized size\n"
            "  \"hash_serialized\": \"hash\",   (string) The serialized hash\n"
            "  \"total_amount\": x.xxx          (numeric) The total amount\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("gettxoutsetinfo", "") + HelpExampleRpc("gettxoutsetinfo", ""));

    LOCK(cs_main);
    CCoinsViewCache& coinsTip = RequireCoinsTip();
    // The statistics walk the database: it must hold the whole set first.
    FlushStateToDiskAlways();
    CCoinsStats stats;
    // Totals are reported only after a complete walk. A failed one ends in an exception, -9 during
    // a shutdown and a database error otherwise, so partial sums do not reach the client.
    if (!coinsTip.GetStats(stats)) {
        // The walk also stops, unfinished, when a shutdown is requested.
        ThrowIfShuttingDown();
        throw JSONRPCError(RPC_DATABASE_ERROR, "Unable to read UTXO set");
    }

    UniValue result(UniValue::VOBJ);
    // Height and block hash are taken from the statistics, not from the active chain, so they name
    // the block to which the totals belong.
    result.pushKV("height", static_cast<int64_t>(stats.nHeight));
    result.pushKV("bestblock", stats.hashBlock.GetHex());
    result.pushKV("transactions", stats.nTransactions);
    result.pushKV("txouts", stats.nTransactionOutputs);
    result.pushKV("bytes_serialized", stats.nSerializedSize);
    result.pushKV("hash_serialized", stats.hashSerialized.GetHex());
    result.pushKV("total_amount", ValueFromAmount(stats.nTotalAmount));
    return result;
}

// Takes no lock here and does not need the chain state, so it has no warm-up check.
UniValue getmempoolinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getmempoolinfo\n"
            "\nReturns details on the active state of the TX memory pool.\n"
            "\nResult:\n"
            "{\n"
            "  \"size\": xxxxx                (numeric) Current tx count\n"
            "  \"bytes\": xxxxx               (numeric) Sum of all tx sizes\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getmempoolinfo", "") + HelpExampleRpc("getmempoolinfo", ""));

    return MempoolInfoToJSON();
}

// The flag only selects the form of the reply; both forms come from the same helper.
UniValue getrawmempool(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "getrawmempool ( verbose )\n"
            "\nReturns all transaction ids in memory pool as a json array of string transaction ids.\n"
            "\nArguments:\n"
            "1. verbose           (boolean, optional, default=false) true for a json object, false for array of "
            "transaction ids\n"
            "\nResult: (for verbose = false):\n"
            "[                     (json array of string)\n"
            "  \"transactionid\"     (string) The transaction id\n"
            "  ,...\n"
            "]\n"
            "\nResult: (for verbose = true):\n"
            "{                           (json object)\n"
            "  \"transactionid\" : {       (json object)\n"
            "    \"size\" : n,             (numeric) transaction size in bytes\n"
            "    \"fee\" : n,              (numeric) transaction fee in ZELQ\n"
            "    \"time\" : n,             (numeric) local time transaction entered pool in seconds since 1 Jan "
            "1970 GMT\n"
            "    \"height\" : n,           (numeric) block height when transaction entered pool\n"
            "    \"startingpriority\" : n, (numeric) priority when transaction entered pool\n"
            "    \"currentpriority\" : n,  (numeric) transaction priority now\n"
            "    \"depends\" : [           (array) unconfirmed transactions used as inputs for this transaction\n"
            "        \"transactionid\",    (string) parent transaction id\n"
            "       ... ]\n"
            "  }, ...\n"
            "}\n"
            "\nExamples\n" +
            HelpExampleCli("getrawmempool", "true") + HelpExampleRpc("getrawmempool", "true"));

    // Read before the lock is taken, so an argument that is not a boolean throws without waiting
    // for cs_main.
    const bool fVerbose = params.size() > 0 ? params[0].get_bool() : false;
    // Taken here for both forms, before the helper reads the pool, which keeps cs_main ahead of
    // the pool's lock.
    LOCK(cs_main);
    return MempoolToJSON(fVerbose);
}
