/*
 * Appends transaction and signing error fields to JSON values owned by the caller, the transaction
 * fields coming first and the block's hash, depth and time after them, as far as the block index
 * knows the block.
 */
#include "rpc/txjson.h"

#include "chain.h"
#include "chainstate.h"
#include "core_io.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "sync.h"
#include "uint256.h"
#include "utilstrencodings.h"

#include <cstdint>

void TxToJSON(const CTransaction& tx, const uint256& hashBlock, UniValue& entry)
{
    AssertLockHeld(cs_main);
    // The transaction writer is given no block: "blockhash" belongs after "hex" here.
    TxFieldsToJSON(tx, uint256(), entry);
    if (hashBlock == 0)
        return;
    entry.pushKV("blockhash", hashBlock.GetHex());

    const CBlockIndex* pindex = LookupBlockIndex(hashBlock);
    if (pindex == nullptr)
        return;
    if (chainActive.Contains(pindex)) {
        // The block itself counts as one confirmation: with the tip at height 100, a block at
        // height 98 gives 100 + 1 - 98 = 3, and the tip gives 1.
        entry.pushKV("confirmations", static_cast<int64_t>(chainActive.Height()) + 1 - pindex->nHeight);
        entry.pushKV("time", pindex->GetBlockTime());
        entry.pushKV("blocktime", pindex->GetBlockTime());
    } else {
        entry.pushKV("confirmations", 0);
    }
}

void InputErrorToJSON(const CTxIn& txin, UniValue& errors, const std::string& strMessage)
{
    UniValue entry(UniValue::VOBJ);
    entry.pushKV("txid", txin.prevout.hash.GetHex());
    entry.pushKV("vout", static_cast<uint64_t>(txin.prevout.n));
    entry.pushKV("scriptSig", BytesToHex(txin.scriptSig.begin(), txin.scriptSig.end()));
    entry.pushKV("sequence", static_cast<uint64_t>(txin.nSequence));
    entry.pushKV("error", strMessage);
    errors.push_back(entry);
}
