#include "rpc/mining.h"

#include "amount.h"
#include "blockaccept.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "core_io.h"
#include "feerate.h"
#include "miner.h"
#include "pow.h"
#include "rpc/blockchainjson.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "rpc/warmup.h"
#include "txmempool.h"
#include "util.h"
#include "utiltime.h"
#include "validationstate.h"
#include "wallet/walletinterface.h"
#include "warnings.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

/** -28 with the warm-up text while start-up loads the wallet; -32601 without one. */
void ThrowUnlessWalletLoaded()
{
    const CWalletInterface& wallet = GetWalletInterface();
    if (wallet.IsWalletLoaded())
        return;
    if (wallet.IsWalletLoading())
        throw JSONRPCWarmupError();
    throw JSONRPCError(RPC_METHOD_NOT_FOUND, "Method not found (disabled)");
}

/** How often generate builds a template again after the tip moved while it was built. */
const int GENERATE_TEMPLATE_TRIES = 10;

/**
 * A template of key on the active tip. A block that arrives while it is built (the
 * staking thread's, or a peer's) makes it stale, and assembly gives none: it is built
 * again on the new tip.
 */
std::unique_ptr<CNewBlockTemplate> CreateTemplateOnTip(CBlockKeyReservation& key, bool fProofOfStake)
{
    for (int nTry = 0; nTry < GENERATE_TEMPLATE_TRIES; nTry++) {
        const CBlockIndex* pindexTip = nullptr;
        {
            LOCK(cs_main);
            pindexTip = chainActive.Tip();
        }
        std::unique_ptr<CNewBlockTemplate> pblocktemplate = key.CreateNewBlock(fProofOfStake);
        if (pblocktemplate)
            return pblocktemplate;
        LOCK(cs_main);
        if (chainActive.Tip() == pindexTip)
            return nullptr;
    }
    return nullptr;
}

/** generate's answer when no block could be built: why, where the wallet stands in the
 *  way of a stake. */
std::string NoBlockMessage(CBlockKeyReservation& key, bool fProofOfStake)
{
    const std::string strReason = fProofOfStake ? key.WhyNoStake() : std::string();
    return strReason.empty() ? "Couldn't create new block" : "Couldn't create new block: " + strReason;
}

/** The block count of the fee estimates; a count below 1 asks for 1. */
int EstimateBlocksParam(const UniValue& params)
{
    RPCTypeCheck(params, {UniValue::VNUM});
    return std::max(1, params[0].get_int());
}

} // namespace

int64_t EstimateNetworkHashRate(int lookup, int height)
{
    AssertLockHeld(cs_main);
    const CBlockIndex* pb = chainActive.Tip();
    if (height >= 0 && height < chainActive.Height())
        pb = chainActive[height];
    if (pb == nullptr || pb->nHeight == 0)
        return 0;

    if (lookup <= 0)
        lookup = pb->nHeight % 2016 + 1;
    if (lookup > pb->nHeight)
        lookup = pb->nHeight;

    const CBlockIndex* pb0 = pb;
    int64_t nMinTime = pb0->GetBlockTime();
    int64_t nMaxTime = nMinTime;
    for (int i = 0; i < lookup; i++) {
        pb0 = pb0->pprev;
        const int64_t nTime = pb0->GetBlockTime();
        nMinTime = std::min(nTime, nMinTime);
        nMaxTime = std::max(nTime, nMaxTime);
    }
    if (nMinTime == nMaxTime)
        return 0;

    const double dWorkDiff = (pb->nChainWork - pb0->nChainWork).GetDouble();
    return static_cast<int64_t>(dWorkDiff / static_cast<double>(nMaxTime - nMinTime));
}

UniValue getnetworkhashps(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 2)
        throw std::runtime_error(
            "getnetworkhashps ( blocks height )\n"
            "\nReturns the estimated network hashes per second based on the last n blocks.\n"
            "Pass in [blocks] to override # of blocks, -1 specifies since last difficulty change.\n"
            "Pass in [height] to estimate the network speed at the time when a certain block was found.\n"
            "\nArguments:\n"
            "1. blocks     (numeric, optional, default=120) The number of blocks, or -1 for blocks since last "
            "difficulty change.\n"
            "2. height     (numeric, optional, default=-1) To estimate at the time of the given height.\n"
            "\nResult:\n"
            "x             (numeric) Hashes per second estimated\n"
            "\nExamples:\n" +
            HelpExampleCli("getnetworkhashps", "") + HelpExampleRpc("getnetworkhashps", ""));

    LOCK(cs_main);
    const int nLookup = params.size() > 0 ? params[0].get_int() : 120;
    const int nHeight = params.size() > 1 ? params[1].get_int() : -1;
    return EstimateNetworkHashRate(nLookup, nHeight);
}

UniValue getmininginfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getmininginfo\n"
            "\nReturns a json object containing mining-related information."
            "\nResult:\n"
            "{\n"
            "  \"blocks\": nnn,             (numeric) The current block\n"
            "  \"currentblocksize\": nnn,   (numeric) The last block size\n"
            "  \"currentblocktx\": nnn,     (numeric) The last block transaction\n"
            "  \"difficulty\": xxx.xxxxx    (numeric) The current difficulty\n"
            "  \"errors\": \"...\"          (string) Current errors\n"
            "  \"genproclimit\": n          (numeric) The processor limit for generation. -1 if no generation. "
            "(see getgenerate or setgenerate calls)\n"
            "  \"networkhashps\": nnn,      (numeric) The network hashes per second\n"
            "  \"pooledtx\": n              (numeric) The size of the mem pool\n"
            "  \"testnet\": true|false      (boolean) If using testnet or not\n"
            "  \"chain\": \"xxxx\",         (string) current network name (main, test, regtest)\n"
            "  \"generate\": true|false     (boolean) If the generation is on or off (see getgenerate or "
            "setgenerate calls)\n"
            "  \"hashespersec\": n          (numeric) The hashes per second of the generation, or 0 if no "
            "generation.\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getmininginfo", "") + HelpExampleRpc("getmininginfo", ""));

    LOCK(cs_main);
    const UniValue noParams(UniValue::VARR);
    UniValue result(UniValue::VOBJ);
    result.pushKV("blocks", chainActive.Height());
    result.pushKV("currentblocksize", static_cast<uint64_t>(nLastTemplateSize));
    result.pushKV("currentblocktx", static_cast<uint64_t>(nLastTemplateTxCount));
    result.pushKV("difficulty", GetBlockDifficulty());
    result.pushKV("errors", GetWarnings("statusbar"));
    result.pushKV("genproclimit", GetArgInt64("-genproclimit", -1));
    result.pushKV("networkhashps", getnetworkhashps(noParams, false));
    result.pushKV("pooledtx", static_cast<uint64_t>(mempool.Size()));
    result.pushKV("testnet", Params().TestnetFieldInRpc());
    result.pushKV("chain", Params().NetworkIDString());
    result.pushKV("generate", getgenerate(noParams, false));
    result.pushKV("hashespersec", gethashespersec(noParams, false));
    return result;
}

UniValue prioritisetransaction(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 3)
        throw std::runtime_error(
            "prioritisetransaction <txid> <priority delta> <fee delta>\n"
            "Accepts the transaction into mined blocks at a higher (or lower) priority\n"
            "\nArguments:\n"
            "1. \"txid\"       (string, required) The transaction id.\n"
            "2. priority delta (numeric, required) The priority to add or subtract.\n"
            "                  The transaction selection algorithm considers the tx as it would have a higher "
            "priority.\n"
            "                  (priority of a transaction is calculated: coinage * value_in_base_units / txsize) \n"
            "3. fee delta      (numeric, required) The fee value (in base units) to add (or subtract, if negative).\n"
            "                  The fee is not actually paid, only the algorithm for selecting transactions into a "
            "block\n"
            "                  considers the transaction as it would have paid a higher (or lower) fee.\n"
            "\nResult\n"
            "true              (boolean) Returns true\n"
            "\nExamples:\n" +
            HelpExampleCli("prioritisetransaction", "\"txid\" 0.0 10000") +
            HelpExampleRpc("prioritisetransaction", "\"txid\", 0.0, 10000"));

    LOCK(cs_main);
    const std::string strTxid = params[0].get_str();
    const uint256 hash = ParseHashText(strTxid, "txid");
    const CAmount nFeeDelta = params[2].get_int64();
    mempool.PrioritiseTransaction(hash, strTxid, params[1].get_real(), nFeeDelta);
    return true;
}

UniValue getgenerate(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getgenerate\n"
            "\nReturn if the server is set to generate coins or not. The default is false.\n"
            "It is set with the command line argument -gen (or zelquent.conf setting gen)\n"
            "It can also be set with the setgenerate call.\n"
            "\nResult\n"
            "true|false      (boolean) If the server is set to generate coins or not\n"
            "\nExamples:\n" +
            HelpExampleCli("getgenerate", "") + HelpExampleRpc("getgenerate", ""));

    LOCK(cs_main);
    return GetArgBool("-gen", false);
}

UniValue gethashespersec(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "gethashespersec\n"
            "\nReturns a recent hashes per second performance measurement while generating.\n"
            "See the getgenerate and setgenerate calls to turn generation on and off.\n"
            "\nResult:\n"
            "n            (numeric) The recent hashes per second when generation is on (will return 0 if "
            "generation is off)\n"
            "\nExamples:\n" +
            HelpExampleCli("gethashespersec", "") + HelpExampleRpc("gethashespersec", ""));

    // A meter that no miner restarted for 8 s measures nothing any more.
    if (GetTimeMilliseconds() - nHashMeterStart > 8000)
        return static_cast<int64_t>(0);
    return static_cast<int64_t>(dHashesPerSec);
}

UniValue setgenerate(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "setgenerate generate ( genproclimit )\n"
            "\nSet 'generate' true or false to turn generation on or off.\n"
            "Generation is limited to 'genproclimit' processors, -1 is unlimited.\n"
            "See the getgenerate call for the current setting.\n"
            "\nArguments:\n"
            "1. generate         (boolean, required) Set to true to turn on generation, false to turn off.\n"
            "2. genproclimit     (numeric, optional) Set the processor limit for when generation is on. Can be -1 "
            "for unlimited.\n"
            "\nExamples:\n"
            "\nSet the generation on with a limit of one processor\n" +
            HelpExampleCli("setgenerate", "true 1") + "\nCheck the setting\n" + HelpExampleCli("getgenerate", "") +
            "\nTurn off generation\n" + HelpExampleCli("setgenerate", "false") + "\nUsing json rpc\n" +
            HelpExampleRpc("setgenerate", "true, 1"));

    ThrowUnlessWalletLoaded();
    if (Params().MineBlocksOnDemand())
        throw JSONRPCError(RPC_METHOD_NOT_FOUND, "Use the generate method instead of setgenerate on this network");
    bool fGenerate = params[0].get_bool();
    const int nGenProcLimit = params.size() > 1 ? params[1].get_int() : -1;
    if (nGenProcLimit == 0)
        fGenerate = false;
    SetArgValue("-gen", fGenerate ? "1" : "0");
    SetArgValue("-genproclimit", std::to_string(nGenProcLimit));
    GetWalletInterface().GenerateCoins(fGenerate, nGenProcLimit);
    return NullUniValue;
}

UniValue generate(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "generate numblocks\n"
            "\nMine blocks immediately (before the RPC call returns)\n"
            "\nNote: this function can only be used on the regtest network\n"
            "\nArguments:\n"
            "1. numblocks    (numeric, required) How many blocks are generated immediately.\n"
            "\nResult\n"
            "[ blockhashes ]     (array) hashes of blocks generated\n"
            "\nExamples:\n"
            "\nGenerate 11 blocks\n" +
            HelpExampleCli("generate", "11"));

    if (!Params().MineBlocksOnDemand())
        throw JSONRPCError(RPC_METHOD_NOT_FOUND, "This method can only be used on regtest");
    ThrowUnlessWalletLoaded();
    const int nGenerate = params[0].get_int();
    UniValue blockHashes(UniValue::VARR);
    if (nGenerate <= 0)
        return blockHashes;

    // One key pays every block of the call. Once a block paying it is accepted the key
    // holds coins: given back to the pool, it would be handed out as a new address.
    const std::unique_ptr<CBlockKeyReservation> pkey = GetWalletInterface().ReserveBlockKey();
    if (!pkey)
        throw JSONRPCError(RPC_INTERNAL_ERROR, "Couldn't create new block");
    struct CKeepPaidKey {
        CBlockKeyReservation& key;
        bool fPaid;
        ~CKeepPaidKey()
        {
            if (fPaid)
                key.KeepKey();
        }
    } keepPaid{*pkey, false};
    int nHeight;
    {
        LOCK(cs_main);
        nHeight = chainActive.Height();
    }
    const int nHeightEnd = nHeight + nGenerate;
    unsigned int nExtraNonce = 0;
    while (nHeight < nHeightEnd) {
        const bool fProofOfStake = nHeight >= Params().LastProofOfWorkHeight();
        const std::unique_ptr<CNewBlockTemplate> pblocktemplate = CreateTemplateOnTip(*pkey, fProofOfStake);
        if (!pblocktemplate)
            throw JSONRPCError(RPC_INTERNAL_ERROR, NoBlockMessage(*pkey, fProofOfStake));
        CBlock* pblock = &pblocktemplate->block;
        if (!fProofOfStake) {
            LOCK(cs_main);
            IncrementExtraNonce(pblock, chainActive.Tip(), nExtraNonce);
        }
        while (!CheckProofOfWork(pblock->GetHash(), pblock->nBits))
            ++pblock->nNonce;
        CValidationState state;
        if (!ProcessNewBlock(state, nullptr, pblock))
            throw JSONRPCError(RPC_INTERNAL_ERROR, "ProcessNewBlock, block not accepted");
        // A staked block's coinbase pays nothing.
        if (!fProofOfStake)
            keepPaid.fPaid = true;
        ++nHeight;
        blockHashes.push_back(pblock->GetHash().GetHex());
    }
    return blockHashes;
}

UniValue estimatefee(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "estimatefee nblocks\n"
            "\nEstimates the approximate fee per kilobyte\n"
            "needed for a transaction to begin confirmation\n"
            "within nblocks blocks.\n"
            "\nArguments:\n"
            "1. nblocks     (numeric)\n"
            "\nResult:\n"
            "n :    (numeric) estimated fee-per-kilobyte\n"
            "\n"
            "-1.0 is returned if not enough transactions and\n"
            "blocks have been observed to make an estimate.\n"
            "\nExample:\n" +
            HelpExampleCli("estimatefee", "6"));

    const CFeeRate feeRate = mempool.EstimateFee(EstimateBlocksParam(params));
    if (feeRate == CFeeRate(0))
        return -1.0;
    return ValueFromAmount(feeRate.GetFeePerK());
}

UniValue estimatepriority(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "estimatepriority nblocks\n"
            "\nEstimates the approximate priority\n"
            "a zero-fee transaction needs to begin confirmation\n"
            "within nblocks blocks.\n"
            "\nArguments:\n"
            "1. nblocks     (numeric)\n"
            "\nResult:\n"
            "n :    (numeric) estimated priority\n"
            "\n"
            "-1.0 is returned if not enough transactions and\n"
            "blocks have been observed to make an estimate.\n"
            "\nExample:\n" +
            HelpExampleCli("estimatepriority", "6"));

    return mempool.EstimatePriority(EstimateBlocksParam(params));
}
