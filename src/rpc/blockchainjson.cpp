/*
 * Builds the JSON for blocks, headers and the memory pool, along with the difficulty and
 * confirmation figures in it. The block and header forms share those two helpers and
 * PushChainLinks, so common fields agree. Apart from MempoolInfoToJSON, the public functions
 * assert that the caller holds cs_main, because they read the active chain; the pool functions
 * lock the pool themselves. Keys appear in the order they are pushed.
 */
#include "rpc/blockchainjson.h"

#include "blockchecks.h"
#include "chain.h"
#include "chainstate.h"
#include "primitives/block.h"
#include "rpc/txjson.h"
#include "rpc/valuehelpers.h"
#include "serialize.h"
#include "textformat.h"
#include "txmempool.h"
#include "zerocoin/denominations.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using textformat::FormatToString;

// The compact target of 0x1d00ffff gives 1.0, and 0x1c00ffff, one exponent step lower, gives
// 256.0: the smaller the target, the higher the difficulty.
double GetBlockDifficulty(const CBlockIndex* pindex)
{
    AssertLockHeld(cs_main);
    if (pindex == nullptr) {
        pindex = chainActive.Tip();
        if (pindex == nullptr)
            return 1.0;
    }
    return ConvertBitsToDifficulty(pindex->nBits);
}

int GetBlockConfirmations(const CBlockIndex* pindex)
{
    AssertLockHeld(cs_main);
    // Without this test a block on a side branch would get a believable count from its height
    // alone. With the tip at 1000, the tip itself has 1 confirmation and block 990 has 11.
    if (!chainActive.Contains(pindex))
        return -1;
    return chainActive.Height() - pindex->nHeight + 1;
}

namespace {

/** The links both block forms end their header part with. */
void PushChainLinks(const CBlockIndex* pindex, UniValue& result) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // The genesis block has no parent; the key is then left out instead of being written as null.
    if (pindex->pprev != nullptr)
        result.pushKV("previousblockhash", pindex->pprev->GetBlockHash().GetHex());
    // Null for the tip and for an entry off the active chain, so neither gets "nextblockhash".
    const CBlockIndex* pnext = chainActive.Next(pindex);
    if (pnext != nullptr)
        result.pushKV("nextblockhash", pnext->GetBlockHash().GetHex());
}

/** Every denomination of the list is written; a count missing from the entry counts 0. */
UniValue ZerocoinSupplyToJSON(const CBlockIndex* pindex)
{
    UniValue supply(UniValue::VOBJ);
    CAmount nTotal = 0;
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        // find leaves the entry's map unchanged, where operator[] would insert the missing key and
        // does not compile on a const map.
        const auto it = pindex->mapZerocoinSupply.find(denomination);
        const int64_t nCount = it != pindex->mapZerocoinSupply.end() ? it->second : 0;
        // Coins times value: 3 coins of denomination 5000 add 15000. The total is summed in whole
        // base units and converted at the end, so it gathers no rounding error.
        const CAmount nValue = ZerocoinDenominationToAmount(denomination) * nCount;
        supply.pushKV(std::to_string(ZerocoinDenominationToInt(denomination)), ValueFromAmount(nValue));
        nTotal += nValue;
    }
    supply.pushKV("total", ValueFromAmount(nTotal));
    return supply;
}

} // namespace

// Mixes two sources: the header fields, size and transactions come from block; height, median
// time, work and supply come from pindex. A pindex of another block would give a mixed result
// without any error.
UniValue BlockToJSON(const CBlock& block, const CBlockIndex* pindex, bool txDetails)
{
    AssertLockHeld(cs_main);
    UniValue result(UniValue::VOBJ);
    result.pushKV("hash", block.GetHash().GetHex());
    result.pushKV("confirmations", GetBlockConfirmations(pindex));
    // The network serialization's length: the header (80 or 112 bytes), the transactions
    // and, for a proof-of-stake block only, the signature.
    result.pushKV("size", static_cast<int64_t>(block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION)));
    result.pushKV("height", pindex->nHeight);
    result.pushKV("version", block.nVersion);
    result.pushKV("merkleroot", block.hashMerkleRoot.GetHex());
    result.pushKV("acc_checkpoint", block.nAccumulatorCheckpoint.GetHex());
    UniValue txs(UniValue::VARR);
    txs.reserve(block.vtx.size());
    for (const CTransaction& tx : block.vtx) {
        if (txDetails) {
            UniValue objTx(UniValue::VOBJ);
            // The null block hash keeps the block fields out of each transaction; the enclosing
            // object already states them.
            TxToJSON(tx, uint256(), objTx);
            txs.push_back(objTx);
        } else {
            txs.push_back(tx.GetHash().GetHex());
        }
    }
    result.pushKV("tx", txs);
    result.pushKV("time", static_cast<int64_t>(block.nTime));
    result.pushKV("mediantime", pindex->GetPastMedianTime());
    // Widened as unsigned, so a nonce above 2147483647 is not printed as a negative number.
    result.pushKV("nonce", static_cast<uint64_t>(block.nNonce));
    result.pushKV("bits", FormatToString("%08x", block.nBits));
    result.pushKV("difficulty", GetBlockDifficulty(pindex));
    result.pushKV("chainwork", pindex->nChainWork.GetHex());
    PushChainLinks(pindex, result);
    // Padded with leading zeros to a fixed width: a modifier of 0xab reads "00000000000000ab".
    result.pushKV("modifier", FormatToString("%016x", pindex->nStakeModifier));
    result.pushKV("moneysupply", ValueFromAmount(pindex->nMoneySupply));
    result.pushKV("zZELQsupply", ZerocoinSupplyToJSON(pindex));
    return result;
}

// Needs nothing but the index entry, so it also works when the block's data is not on disk.
UniValue BlockHeaderToJSON(const CBlockIndex* pindex)
{
    AssertLockHeld(cs_main);
    UniValue result(UniValue::VOBJ);
    result.pushKV("hash", pindex->GetBlockHash().GetHex());
    result.pushKV("confirmations", GetBlockConfirmations(pindex));
    result.pushKV("height", pindex->nHeight);
    result.pushKV("version", pindex->nVersion);
    result.pushKV("merkleroot", pindex->hashMerkleRoot.GetHex());
    result.pushKV("time", pindex->GetBlockTime());
    result.pushKV("mediantime", pindex->GetPastMedianTime());
    result.pushKV("nonce", static_cast<uint64_t>(pindex->nNonce));
    result.pushKV("bits", FormatToString("%08x", pindex->nBits));
    result.pushKV("difficulty", GetBlockDifficulty(pindex));
    result.pushKV("chainwork", pindex->nChainWork.GetHex());
    result.pushKV("acc_checkpoint", pindex->nAccumulatorCheckpoint.GetHex());
    PushChainLinks(pindex, result);
    return result;
}

UniValue MempoolInfoToJSON()
{
    UniValue result(UniValue::VOBJ);
    // Held over both reads, so the count and the byte total belong to the same state of the pool.
    LOCK(mempool.cs);
    result.pushKV("size", static_cast<uint64_t>(mempool.Size()));
    result.pushKV("bytes", mempool.GetTotalTxSize());
    return result;
}

UniValue MempoolToJSON(bool fVerbose)
{
    AssertLockHeld(cs_main);
    // The short form returns before the lock below, which covers the verbose walk alone.
    if (!fVerbose) {
        std::vector<uint256> vtxid;
        mempool.QueryHashes(vtxid);
        UniValue result(UniValue::VARR);
        result.reserve(vtxid.size());
        for (const uint256& txid : vtxid)
            result.push_back(txid.GetHex());
        return result;
    }

    // No chain yet (start-up): the entries' own heights stand in, so no age goes negative.
    const int nChainHeight = chainActive.Height();
    UniValue result(UniValue::VOBJ);
    LOCK(mempool.cs);
    for (const auto& entry : mempool.mapTx) {
        const uint256& txid = entry.first;
        const CTxMemPoolEntry& e = entry.second;
        const unsigned int nCurrentHeight = nChainHeight >= 0 ? static_cast<unsigned int>(nChainHeight) : e.GetHeight();
        UniValue info(UniValue::VOBJ);
        info.pushKV("size", static_cast<uint64_t>(e.GetTxSize()));
        info.pushKV("fee", ValueFromAmount(e.GetFee()));
        info.pushKV("time", e.GetTime());
        info.pushKV("height", static_cast<uint64_t>(e.GetHeight()));
        // Priority at the height of entry, then at the current height. With no chain both use the
        // entry's height and come out equal.
        info.pushKV("startingpriority", e.GetPriority(e.GetHeight()));
        info.pushKV("currentpriority", e.GetPriority(nCurrentHeight));
        // A transaction spending two outputs of one pool parent names it once, and the set also
        // sorts the ids. Inputs whose parent is not in the pool, such as confirmed ones, are left
        // out.
        std::set<std::string> setDepends;
        for (const CTxIn& txin : e.GetTx().vin) {
            if (mempool.Exists(txin.prevout.hash))
                setDepends.insert(txin.prevout.hash.GetHex());
        }
        UniValue depends(UniValue::VARR);
        for (const std::string& strParent : setDepends)
            depends.push_back(strParent);
        info.pushKV("depends", depends);
        // Keys are distinct txids: no duplicate search needed.
        result.__pushKV(txid.GetHex(), info);
    }
    return result;
}
