/*
 * Answers the wallet RPC commands that report on zerocoin mints and spends, repair their records
 * and switch automint addresses. A command throws its usage text as an exception when help is
 * asked for or the parameter count is wrong; otherwise it does its work and returns JSON. Most of
 * them fetch the wallet, take cs_main before cs_wallet, then read mint metadata through the
 * tracker or stored records through CWalletDB. The two reset commands compare those records with
 * the chain and write the corrected state back. clearspendcache works differently: it drops both
 * main locks before it tries for the witness cache's own lock.
 */
#include "wallet/rpczerocoinlists.h"

#include "base58.h"
#include "blockrecords.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "hash.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "utilmoneystr.h"
#include "utiltime.h"
#include "wallet/deterministicmint.h"
#include "wallet/precompute.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"
#include "wallet/walletsettings.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zerocoinspendrecord.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/denominations.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinlookups.h"

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

/** Tries of clearspendcache to get the witness cache's lock, 100 ms apart. */
const int SPEND_CACHE_TRIES = 100;

// Turns an unloaded tracker into an RPC error, so callers can use the reference without a null
// check of their own. The reference is to the wallet's own tracker, not a copy, so changes made
// through it act on the live wallet. Callers in this file hold cs_main and cs_wallet when they
// call it.
CzZELQTracker& RPCTracker(CWallet& wallet)
{
    if (wallet.zzelqTracker == nullptr)
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: the zerocoin wallet is not loaded");
    return *wallet.zzelqTracker;
}

/** Empties the witness cache when its lock is free; false when it is busy. */
bool TryClearSpendCache(CzZELQTracker& tracker, bool& fCleared) NO_THREAD_SAFETY_ANALYSIS
{
    // Tried, never waited for: the spend builders may hold it for long.
    TRY_LOCK(tracker.cs_spendcache, lockCache);
    // The flag is raised on each failed try, and the caller sleeps before the next one, which
    // leaves the holder time to notice it and give the lock up.
    if (!lockCache) {
        // Asks the precomputer to let go of it.
        fReleaseSpendCacheLock = true;
        return false;
    }
    // The result goes out through fCleared, apart from the return value, which only tells whether
    // the lock was obtained.
    fCleared = tracker.ClearWitnessCache();
    // The stored precomputes are erased only after the cache in memory reports that it was
    // cleared, and while its lock is still held, so that memory and database are emptied together.
    // If nothing was cleared, the database is left alone.
    if (fCleared) {
        fSpendCacheClearRequested = true;
        CWalletDB("precomputes.dat", "cr+").EraseAllPrecomputes();
    }
    // True even when fCleared is false. The scoped lock is released on return.
    return true;
}

} // namespace

// Reports four figures from one moment: both locks stay held across the calls, so no block or
// wallet change can slip in between them and make the parts disagree.
UniValue getzerocoinbalance(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getzerocoinbalance\n"
            "\nReturn the wallet's total zZELQ balance.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nResult:\n"
            "amount         (numeric) Total zZELQ balance.\n"
            "\nExamples:\n" +
            HelpExampleCli("getzerocoinbalance", "") + HelpExampleRpc("getzerocoinbalance", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked(true);
    UniValue ret(UniValue::VOBJ);
    // The flag picks the figure: false gives the total, true restricts it to mature mints.
    ret.pushKV("Total", ValueFromAmount(wallet.GetZerocoinBalance(false)));
    ret.pushKV("Mature", ValueFromAmount(wallet.GetZerocoinBalance(true)));
    ret.pushKV("Unconfirmed", ValueFromAmount(wallet.GetUnconfirmedZerocoinBalance()));
    ret.pushKV("Immature", ValueFromAmount(wallet.GetImmatureZerocoinBalance()));
    return ret;
}

// Lists mints either as bare pubcoin hashes or, when verbose, as objects with metadata. The
// verbose form is not purely a read: it fills in stake hashes that are still unset and saves them
// through the tracker.
UniValue listmintedzerocoins(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 2)
        throw std::runtime_error(
            "listmintedzerocoins (fVerbose) (fMatureOnly)\n"
            "\nList all zZELQ mints in the wallet.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. fVerbose      (boolean, optional, default=false) Output mints metadata.\n"
            "2. fMatureOnly   (boolean, optional, default=false) List only mature mints.\n"
            "\nResult (with fVerbose=false):\n"
            "[\n"
            "  \"xxx\"      (string) Pubcoin in hex format.\n"
            "  ,...\n"
            "]\n"
            "\nResult (with fVerbose=true):\n"
            "[\n"
            "  {\n"
            "    \"serial hash\": \"xxx\",   (string) Mint serial hash in hex format.\n"
            "    \"version\": n,   (numeric) Zerocoin version number.\n"
            "    \"zZELQ ID\": \"xxx\",   (string) Pubcoin in hex format.\n"
            "    \"denomination\": n,   (numeric) Coin denomination.\n"
            "    \"mint height\": n     (numeric) Height of the block containing this mint.\n"
            "    \"confirmations\": n   (numeric) Number of confirmations.\n"
            "    \"hash stake\": \"xxx\",   (string) Mint stake hash in hex format.\n"
            "  }\n"
            "  ,..."
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listmintedzerocoins", "") + HelpExampleRpc("listmintedzerocoins", "") +
            HelpExampleCli("listmintedzerocoins", "true") + HelpExampleRpc("listmintedzerocoins", "true") +
            HelpExampleCli("listmintedzerocoins", "true true") +
            HelpExampleRpc("listmintedzerocoins", "true, true"));

    // Omitted parameters fall back to false. get_bool throws for a value that is not a JSON
    // boolean, so the string "true" is refused, not converted.
    const bool fVerbose = params.size() > 0 ? params[0].get_bool() : false;
    const bool fMatureOnly = params.size() > 1 ? params[1].get_bool() : false;
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked(true);
    CzZELQTracker& tracker = RPCTracker(wallet);
    // The set is a local copy, so the UpdateState calls made during the loop cannot disturb the
    // iteration.
    const std::set<CMintMeta> setMints = tracker.ListMints(true, fMatureOnly, true);
    // Read once under cs_main, so that confirmations in one reply are counted from the same tip.
    const int nHeightTip = chainActive.Height();

    UniValue jsonList(UniValue::VARR);
    for (const CMintMeta& constMeta : setMints) {
        if (!fVerbose) {
            jsonList.push_back(constMeta.hashPubcoin.GetHex());
            continue;
        }
        // Elements of a std::set are const, so the stake hash is filled in on a copy, which is
        // then handed to the tracker.
        CMintMeta meta = constMeta;
        // An all-zero stake hash means it has not been computed yet. It is derived from the serial
        // number, which needs the full mint and not just its metadata. If GetMint fails, the mint
        // is still listed, with the zero hash.
        if (meta.hashStake == uint256()) {
            CZerocoinMint mint;
            if (wallet.GetMint(meta.hashSerial, mint)) {
                meta.hashStake = SerialStakeHash(mint.GetSerialNumber());
                // Stores the derived hash, so that a later verbose listing can skip the GetMint
                // call for this mint.
                tracker.UpdateState(meta);
            }
        }
        // Counts the blocks on top of the mint's block, not the block itself. With the tip at
        // 1000, a mint at height 990 shows 10 and one at height 1000 shows 0. An unset height of 0
        // also gives 0, not the whole chain length.
        const int nConfirmations =
            meta.nHeight > 0 && meta.nHeight < nHeightTip ? nHeightTip - meta.nHeight : 0;
        UniValue objMint(UniValue::VOBJ);
        objMint.pushKV("serial hash", meta.hashSerial.GetHex());
        objMint.pushKV("version", meta.nVersion);
        objMint.pushKV("zZELQ ID", meta.hashPubcoin.GetHex());
        objMint.pushKV("denomination", ZerocoinDenominationToInt(meta.denom));
        objMint.pushKV("mint height", meta.nHeight);
        objMint.pushKV("confirmations", nConfirmations);
        objMint.pushKV("hash stake", meta.hashStake.GetHex());
        jsonList.push_back(objMint);
    }
    return jsonList;
}

// Counts mature mints by denomination. The reply has one row for each entry of zerocoinDenomList,
// in that list's order, including rows whose count is zero.
UniValue listzerocoinamounts(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "listzerocoinamounts\n"
            "\nGet information about your zerocoin amounts.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"denomination\": n,   (numeric) Denomination Value.\n"
            "    \"mints\": n           (numeric) Number of mints.\n"
            "  }\n"
            "  ,..."
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listzerocoinamounts", "") + HelpExampleRpc("listzerocoinamounts", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked(true);
    const std::set<CMintMeta> setMints = RPCTracker(wallet).ListMints(true, true, true);
    // Seeding the map with zeros makes the known denominations its only keys. With two ZQ_ONE
    // mints and nothing else, the ZQ_ONE row shows 2 and the others 0.
    std::map<ZerocoinDenomination, int64_t> mapCounts;
    for (ZerocoinDenomination denom : zerocoinDenomList)
        mapCounts[denom] = 0;
    // at() does not insert: a mint whose denomination is outside the list throws std::out_of_range
    // and ends the command, where operator[] would add a key that the output loop never prints.
    for (const CMintMeta& meta : setMints)
        mapCounts.at(meta.denom)++;

    UniValue ret(UniValue::VARR);
    for (ZerocoinDenomination denom : zerocoinDenomList) {
        UniValue val(UniValue::VOBJ);
        val.pushKV("denomination", ZerocoinDenominationToInt(denom));
        val.pushKV("mints", mapCounts[denom]);
        ret.push_back(val);
    }
    return ret;
}

// Reads the spent serials straight from the wallet database, without going through the tracker.
// The strings returned are serial numbers in hex.
UniValue listspentzerocoins(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "listspentzerocoins\n"
            "\nList all the spent zZELQ mints in the wallet.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nResult:\n"
            "[\n"
            "  \"xxx\"      (string) Pubcoin in hex format.\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listspentzerocoins", "") + HelpExampleRpc("listspentzerocoins", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked(true);
    UniValue jsonList(UniValue::VARR);
    for (const CBigNum& bnSerial : CWalletDB(wallet.strWalletFile).ListSpentSerials())
        jsonList.push_back(bnSerial.GetHex());
    return jsonList;
}

// Lists archived mints from two stores in one array. The two kinds of entry have different fields,
// so a reader of the reply has to look at which keys are present.
UniValue getarchivedzerocoin(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getarchivedzerocoin\n"
            "\nDisplay zerocoins that were archived because they were believed to be orphans.\n"
            "Provides enough information to recover mint if it was incorrectly archived.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"txid\": \"xxx\",           (string) Transaction ID for archived mint.\n"
            "    \"denomination\": amount,  (numeric) Denomination value.\n"
            "    \"serial\": \"xxx\",         (string) Serial number in hex format.\n"
            "    \"randomness\": \"xxx\",     (string) Hex encoded randomness.\n"
            "    \"pubcoin\": \"xxx\"         (string) Pubcoin in hex format.\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getarchivedzerocoin", "") + HelpExampleRpc("getarchivedzerocoin", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    // Passes false where the listing commands above pass true: this reply includes serial numbers
    // and randomness, the secret values of a mint.
    EnsureWalletIsUnlocked(false);
    CWalletDB walletdb(wallet.strWalletFile);
    UniValue arrRet(UniValue::VARR);
    // These records hold the mint's values themselves, so serial, randomness and pubcoin can be
    // given in full.
    for (const CZerocoinMint& mint : walletdb.ListArchivedZerocoins()) {
        UniValue objMint(UniValue::VOBJ);
        objMint.pushKV("txid", mint.GetTxHash().GetHex());
        // The denomination is scaled to base units and then formatted back as a coin amount, so a
        // denomination of 10 reads as 10 coins. listmintedzerocoins gives the plain integer
        // instead.
        objMint.pushKV("denomination", ValueFromAmount(ZerocoinDenominationToAmount(mint.GetDenomination())));
        objMint.pushKV("serial", mint.GetSerialNumber().GetHex());
        objMint.pushKV("randomness", mint.GetRandomness().GetHex());
        objMint.pushKV("pubcoin", mint.GetValue().GetHex());
        arrRet.push_back(objMint);
    }
    // Deterministic records are reported through hashes, plus the seed hash and count that tell
    // which mint of which seed it is. No serial or randomness appears in these entries.
    for (const CDeterministicMint& dMint : walletdb.ListArchivedDeterministicMints()) {
        UniValue objDMint(UniValue::VOBJ);
        objDMint.pushKV("txid", dMint.GetTxHash().GetHex());
        objDMint.pushKV("denomination", ValueFromAmount(ZerocoinDenominationToAmount(dMint.GetDenomination())));
        objDMint.pushKV("serialhash", dMint.GetSerialHash().GetHex());
        objDMint.pushKV("pubcoinhash", dMint.GetPubcoinHash().GetHex());
        objDMint.pushKV("seedhash", dMint.GetSeedHash().GetHex());
        objDMint.pushKV("count", static_cast<int64_t>(dMint.GetCount()));
        arrRet.push_back(objDMint);
    }
    return arrRet;
}

// Checks the tracker's mints against the chain. FindMints sorts them into those whose metadata
// needs correcting and those it could not find; the first group is updated, the second archived. A
// mint that lands in neither group is left as it is and not reported.
UniValue resetmintzerocoin(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "resetmintzerocoin ( fullscan )\n"
            "\nScan the blockchain for all of the zerocoins that are held in the wallet.dat.\n"
            "Update any meta-data that is incorrect. Archive any mints that are not able to be found.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. fullscan          (boolean, optional) Rescan each block of the blockchain.\n"
            "                       WARNING - may take 30+ minutes!\n"
            "\nResult:\n"
            "{\n"
            "  \"updated\": [       (array) JSON array of updated mints.\n"
            "    \"xxx\"            (string) Hex encoded mint.\n"
            "    ,...\n"
            "  ],\n"
            "  \"archived\": [      (array) JSON array of archived mints.\n"
            "    \"xxx\"            (string) Hex encoded mint.\n"
            "    ,...\n"
            "  ]\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("resetmintzerocoin", "true") + HelpExampleRpc("resetmintzerocoin", "true"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    CzZELQTracker& tracker = RPCTracker(wallet);
    // Immature mints are included, since the mature filter is off: a mint with wrong metadata has
    // to be looked at whatever its maturity.
    const std::set<CMintMeta> setMints = tracker.ListMints(false, false, true);
    std::vector<CMintMeta> vMintsToFind(setMints.begin(), setMints.end());
    std::vector<CMintMeta> vMintsMissing;
    std::vector<CMintMeta> vMintsToUpdate;
    // The sorting is finished before the tracker is changed, so updates and archiving work from
    // fixed lists and not from a set that shifts under them.
    zzelq::FindMints(vMintsToFind, vMintsToUpdate, vMintsMissing);

    UniValue arrUpdated(UniValue::VARR);
    for (const CMintMeta& meta : vMintsToUpdate) {
        tracker.UpdateState(meta);
        arrUpdated.push_back(meta.hashPubcoin.GetHex());
    }
    UniValue arrArchived(UniValue::VARR);
    // Archived mints leave the active set but can be brought back: getarchivedzerocoin shows them
    // and reconsiderzerocoins looks for them on the chain again.
    for (CMintMeta& meta : vMintsMissing) {
        tracker.Archive(meta);
        arrArchived.push_back(meta.hashPubcoin.GetHex());
    }
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("updated", arrUpdated);
    obj.pushKV("archived", arrArchived);
    return obj;
}

// Makes mints spendable again when the transaction that spent them never took hold. It walks the
// wallet's own spend records, drops those still backed by the chain or the memory pool, and for
// the rest frees the matching mint and erases the spend record.
UniValue resetspentzerocoin(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "resetspentzerocoin\n"
            "\nScan the blockchain for all of the zerocoins that are held in the wallet.dat.\n"
            "Reset mints that are considered spent that did not make it into the blockchain.\n"
            "\nResult:\n"
            "{\n"
            "  \"restored\": [        (array) JSON array of restored objects.\n"
            "    {\n"
            "      \"serial\": \"xxx\"  (string) Serial in hex format.\n"
            "    }\n"
            "    ,...\n"
            "  ]\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("resetspentzerocoin", "") + HelpExampleRpc("resetspentzerocoin", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    CzZELQTracker& tracker = RPCTracker(wallet);
    const std::set<CMintMeta> setMints = tracker.ListMints(false, false, false);
    CWalletDB walletdb(wallet.strWalletFile);
    // The records are read into a list first, so erasing database entries inside the loop does not
    // affect the walk.
    const std::list<CZerocoinSpendRecord> listSpends = walletdb.ListSpentCoins<CZerocoinSpendRecord>();

    UniValue arrRestored(UniValue::VARR);
    for (const CZerocoinSpendRecord& spend : listSpends) {
        // The tracker and the zerocoin database know a serial by its hash, while the spend record
        // holds the number itself, so it is hashed once for both lookups.
        const uint256 hashSerial = ZerocoinValueHash(spend.bnSerial);
        // Only a spend of ours that neither the chain (through the zerocoin database, so
        // without a transaction index too) nor the memory pool holds is reset: a confirmed
        // spend taken for unconfirmed would make its mint spendable twice.
        int nHeightSpend = 0;
        // Filled by the lookup but not used afterwards; only the yes or no answer matters here.
        uint256 txidChain;
        if (zerocoinDB != nullptr && zzelq::IsSerialInBlockchain(hashSerial, nHeightSpend, txidChain))
            continue;
        // A spend still waiting in the memory pool may yet be mined, so its mint has to stay
        // marked as used.
        CTransaction txPool;
        if (GetMempoolTxSource().Lookup(spend.hashSpendTx, txPool))
            continue;
        // A spend record with no matching mint in the tracker is left untouched and does not
        // appear in the reply.
        for (const CMintMeta& meta : setMints) {
            if (meta.hashSerial != hashSerial)
                continue;
            // Example: the record names transaction T, and neither the chain nor the pool holds
            // that spend. The mint is marked unused, the wallet's spend entry is erased, and the
            // serial is listed under "restored". Were the mint freed without erasing the entry,
            // listspentzerocoins would go on reporting it as spent.
            tracker.SetPubcoinNotUsed(meta.hashPubcoin);
            walletdb.EraseZerocoinSpendSerialEntry(spend.bnSerial);
            // The chain's record is erased only when it names this refused transaction.
            uint256 txidRecorded;
            if (zerocoinDB != nullptr && zerocoinDB->ReadCoinSpend(hashSerial, txidRecorded) &&
                txidRecorded == spend.hashSpendTx)
                zzelq::RemoveSerialFromDB(spend.bnSerial);
            UniValue obj(UniValue::VOBJ);
            obj.pushKV("serial", spend.bnSerial.GetHex());
            arrRestored.push_back(obj);
        }
    }
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("restored", arrRestored);
    return obj;
}

// Gives archived mints another chance: the wallet does the search and fills two lists, one for
// each kind of mint, and this command turns them into JSON.
UniValue reconsiderzerocoins(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "reconsiderzerocoins\n"
            "\nCheck archived zZELQ list to see if any mints were added to the blockchain.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"txid\" : \"xxx\",           (string) the mint's zerocoin transaction hash\n"
            "    \"denomination\" : amount,  (numeric) the mint's zerocoin denomination\n"
            "    \"pubcoin\" : \"xxx\",        (string) the mint's pubcoin\n"
            "    \"height\" : n              (numeric) the height the mint was added to the blockchain\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("reconsiderzerocoins", "") + HelpExampleRpc("reconsiderzerocoins", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked(true);
    std::list<CZerocoinMint> listMints;
    std::list<CDeterministicMint> listDMints;
    // Both lists start empty and are filled by this call. If it puts nothing in them, the reply is
    // an empty array.
    wallet.ReconsiderZerocoins(listMints, listDMints);

    UniValue arrRet(UniValue::VARR);
    for (const CZerocoinMint& mint : listMints) {
        UniValue objMint(UniValue::VOBJ);
        objMint.pushKV("txid", mint.GetTxHash().GetHex());
        objMint.pushKV("denomination", ValueFromAmount(ZerocoinDenominationToAmount(mint.GetDenomination())));
        objMint.pushKV("pubcoin", mint.GetValue().GetHex());
        objMint.pushKV("height", mint.GetHeight());
        arrRet.push_back(objMint);
    }
    // These entries carry "pubcoinhash" in place of "pubcoin", because a deterministic record is
    // described here by hash.
    for (const CDeterministicMint& dMint : listDMints) {
        UniValue objMint(UniValue::VOBJ);
        objMint.pushKV("txid", dMint.GetTxHash().GetHex());
        objMint.pushKV("denomination", FormatAmount(ZerocoinDenominationToAmount(dMint.GetDenomination())));
        objMint.pushKV("pubcoinhash", dMint.GetPubcoinHash().GetHex());
        objMint.pushKV("height", dMint.GetHeight());
        arrRet.push_back(objMint);
    }
    return arrRet;
}

// Retries until the cache lock is obtained or the tries run out. With 100 tries and a 100 ms pause
// after each failure, a busy cache holds the caller for about 10 seconds before the error is
// thrown.
UniValue clearspendcache(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "clearspendcache\n"
            "\nClear the pre-computed zZELQ spend cache, and database.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nExamples:\n" +
            HelpExampleCli("clearspendcache", "") + HelpExampleRpc("clearspendcache", ""));

    CWallet& wallet = RPCWallet();
    EnsureWalletIsUnlocked(false);
    CzZELQTracker* ptracker;
    {
        // The main locks cover only the tracker lookup. Keeping them through the retry loop would
        // stall block processing and other wallet calls for as long as the cache stays busy.
        LOCK2(cs_main, wallet.cs_wallet);
        ptracker = &RPCTracker(wallet);
    }
    // An empty cache with its lock taken counts as cleared: there is nothing to wait for.
    for (int nTry = 0; nTry < SPEND_CACHE_TRIES; nTry++) {
        // Required by the helper's signature; the reply depends only on whether the lock was
        // obtained.
        bool fCleared = false;
        if (TryClearSpendCache(*ptracker, fCleared))
            return "Successfully Cleared the Precompute Spend Cache and Database";
        SleepMillis(100);
    }
    throw JSONRPCError(RPC_WALLET_ERROR, "Error: Spend cache not cleared!");
}

// Flips a process-wide flag and returns null. It needs neither the wallet nor a lock, and nothing
// in this command writes the setting to disk.
UniValue enableautomintaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "enableautomintaddress enable\n"
            "\nEnables or disables automint address functionality\n"
            "\nArguments\n"
            "1. enable     (boolean, required) Enable or disable automint address functionality\n"
            "\nExamples:\n" +
            HelpExampleCli("enableautomintaddress", "true") + HelpExampleRpc("enableautomintaddress", "false"));

    fEnableAutoConvertAddress = params[0].get_bool();
    return NullUniValue;
}

// Asks the wallet for a new automint address and returns it in text form.
UniValue createautomintaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "createautomintaddress\n"
            "\nGenerates new auto mint address\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nResult\n"
            "\"address\"     (string) ZELQ address for auto minting\n"
            "\nExamples:\n" +
            HelpExampleCli("createautomintaddress", "") + HelpExampleRpc("createautomintaddress", ""));

    CWallet& wallet = RPCWallet();
    EnsureWalletIsUnlocked(false);
    // Only the wallet lock is taken, as this command reads no chain state itself.
    LOCK(wallet.cs_wallet);
    return wallet.CreateAutoMintAddress().ToString();
}
