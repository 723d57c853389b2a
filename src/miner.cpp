#include "miner.h"

#include "blockreward.h"
#include "blocksignature.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "blockconnect.h"
#include "feerate.h"
#include "inputchecks.h"
#include "invalid.h"
#include "key.h"
#include "logging.h"
#include "masternode/blockpayee.h"
#include "masternode/spork.h"
#include "pow.h"
#include "saturatingmath.h"
#include "script/interpreter.h"
#include "serialize.h"
#include "stakeinput.h"
#include "sync.h"
#include "networkclock.h"
#include "txmempool.h"
#include "txchecks.h"
#include "undo.h"
#include "util.h"
#include "validationstate.h"
#include "version.h"
#include "wallet/stakingwallet.h"
#include "zerocoin/bignum.h"
#include "zzelq/accumulators.h"
#include "zzelq/zerocoinblockstate.h"
#include "zzelq/zerocoinchain.h"
#include "zzelq/zerocoinchecks.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <set>
#include <stdexcept>

#include <boost/thread/thread.hpp>

std::atomic<uint64_t> nLastTemplateSize{0};
std::atomic<uint64_t> nLastTemplateTxCount{0};
std::atomic<int64_t> nHashMeterStart{0};
std::atomic<double> dHashesPerSec{0.0};
std::atomic<int64_t> nLastStakeSearchTime{0};
std::atomic<int64_t> nLastStakeSearchSpan{0};

namespace {

// Set by the first template request of the process, which starts the stake search clock.
std::atomic<bool> fStakeSearchClockStarted{false};

/** The accumulator checkpoint reused between templates: recomputed once per 10-block
 *  period, or when the block the period starts from changed (a reorganisation). */
struct CachedAccumulatorCheckpoint {
    int nRecalcHeight = 0;
    uint256 hashLastAccumulatedBlock;
    uint256 nCheckpoint;
};
CachedAccumulatorCheckpoint cachedAccumulatorCheckpoint GUARDED_BY(cs_main);

const int ACCUMULATOR_CHECKPOINT_PERIOD = 10;

/** The coinbase signature script IncrementExtraNonce writes stays within this many bytes,
 *  below the consensus limit. */
const size_t EXTRA_NONCE_SCRIPT_MAX_SIZE = 100;

/** The previous-block hash seen by the last IncrementExtraNonce call; ties the extra
 *  nonce to the block it is counted on. A leaf lock around the read-compare-write
 *  (doc/lockorder.md). */
CMutex csExtraNonce;
uint256 hashExtraNoncePrevBlock GUARDED_BY(csExtraNonce);

/** Around one stake search: the window (nLastStakeSearchTime to now) is read, searched
 *  and moved on as one step, so two callers never search the same window. Taken before
 *  cs_main and the wallet's lock (doc/lockorder.md). */
CMutex csStakeSearch;

/** A memory-pool transaction ready to be examined, with its selection keys. */
struct CTxCandidate {
    double dPriority;
    CFeeRate feeRate;
    const CTransaction* ptx;
};

/** Heap order: by priority then fee rate, or (by fee) by fee rate then priority. */
class CandidateOrder
{
public:
    explicit CandidateOrder(bool fByFeeIn) : fByFee(fByFeeIn) {}

    bool operator()(const CTxCandidate& a, const CTxCandidate& b) const
    {
        if (fByFee) {
            if (a.feeRate == b.feeRate)
                return a.dPriority < b.dPriority;
            return a.feeRate < b.feeRate;
        }
        if (a.dPriority == b.dPriority)
            return a.feeRate < b.feeRate;
        return a.dPriority < b.dPriority;
    }

private:
    bool fByFee;
};

/** A pool transaction waiting for pool parents to be taken first. */
struct CTxDependent {
    const CTransaction* ptx;
    std::set<uint256> setDependsOn;
    double dPriority = 0.0;
    CFeeRate feeRate;

    explicit CTxDependent(const CTransaction* ptxIn) : ptx(ptxIn) {}
};

/** Dependents in a list, whose elements never move, reached by parent txid. */
class CDependents
{
public:
    CTxDependent* Create(const CTransaction* ptx)
    {
        records.emplace_back(ptx);
        return &records.back();
    }

    void AddParent(CTxDependent* pRecord, const uint256& hashParent)
    {
        mapByParent[hashParent].push_back(pRecord);
        pRecord->setDependsOn.insert(hashParent);
    }

    /** Forgets a record: it is no longer reached through any parent. */
    void Drop(CTxDependent* pRecord)
    {
        for (const uint256& hashParent : pRecord->setDependsOn) {
            auto it = mapByParent.find(hashParent);
            if (it == mapByParent.end())
                continue;
            std::vector<CTxDependent*>& v = it->second;
            v.erase(std::remove(v.begin(), v.end(), pRecord), v.end());
            if (v.empty())
                mapByParent.erase(it);
        }
        records.remove_if([pRecord](const CTxDependent& r) { return &r == pRecord; });
    }

    /** Once hashParent is taken: the records that wait for nothing else any more. */
    std::vector<CTxDependent*> Release(const uint256& hashParent)
    {
        std::vector<CTxDependent*> vReady;
        auto it = mapByParent.find(hashParent);
        if (it == mapByParent.end())
            return vReady;
        for (CTxDependent* pRecord : it->second) {
            // A record listed once per input spending this parent is released once.
            if (pRecord->setDependsOn.erase(hashParent) && pRecord->setDependsOn.empty())
                vReady.push_back(pRecord);
        }
        return vReady;
    }

private:
    std::list<CTxDependent> records;
    std::map<uint256, std::vector<CTxDependent*>> mapByParent;
};

/** An option as an unsigned 32-bit number (so -1 is the largest), clamped to the maximum. */
unsigned int SizeOption(const std::string& strName, unsigned int nDefault, unsigned int nMax)
{
    const unsigned int nValue = static_cast<unsigned int>(GetArgInt64(strName, nDefault));
    return std::min(nValue, nMax);
}

unsigned int SerializedTxSize(const CTransaction& tx)
{
    return static_cast<unsigned int>(::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
}

bool IsZerocoinSpendTx(const CTransaction& tx)
{
    return tx.HasZerocoinSpendInputs() || tx.HasZerocoinPublicSpendInputs();
}

/**
 * The serials tx spends, appended to vTxSerials; false when one of them is already in
 * vBlockSerials or repeats within tx, or when a spend cannot be read. An unreadable public
 * spend leaves only its transaction out: ending the template on it would end the staking
 * thread, which is not restarted, for one bad pool entry.
 */
bool CollectSerials(const CTransaction& tx, const std::vector<CBigNum>& vBlockSerials,
                    std::vector<CBigNum>& vTxSerials)
{
    for (const CTxIn& txin : tx.vin) {
        const bool fPublic = txin.IsZerocoinPublicSpend();
        if (!fPublic && !txin.IsZerocoinSpend())
            continue;
        CValidationState state;
        CBigNum bnSerial;
        if (!GetZerocoinSpendSerial(tx, txin, state, bnSerial)) {
            if (fPublic)
                LogFormatted("%s: Invalid public spend parse in tx %s\n", "CreateNewBlock", tx.GetHash().ToString());
            return false;
        }
        if (std::find(vBlockSerials.begin(), vBlockSerials.end(), bnSerial) != vBlockSerials.end() ||
            std::find(vTxSerials.begin(), vTxSerials.end(), bnSerial) != vTxSerials.end())
            return false;
        vTxSerials.push_back(bnSerial);
    }
    return true;
}

/** The checkpoint a template on pindexPrev at height nHeight carries, through the cache. */
uint256 TemplateAccumulatorCheckpoint(const CBlockIndex* pindexPrev, int nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CachedAccumulatorCheckpoint& cache = cachedAccumulatorCheckpoint;
    const int nPeriodStart = std::max(0, nHeight - (nHeight % ACCUMULATOR_CHECKPOINT_PERIOD) -
                                             ACCUMULATOR_CHECKPOINT_PERIOD);
    const CBlockIndex* pindexAccumulated = chainActive[nPeriodStart];
    const uint256 hashLastAccumulated = pindexAccumulated ? pindexAccumulated->GetBlockHash() : uint256();
    if (nHeight >= cache.nRecalcHeight || hashLastAccumulated != cache.hashLastAccumulatedBlock) {
        cache.nCheckpoint = pindexPrev->nAccumulatorCheckpoint;
        if (pindexPrev->nHeight + 1 >= Params().ZerocoinV2Height()) {
            AccumulatorMap mapAccumulators;
            uint256 nCheckpointCalculated;
            if (CalculateAccumulatorCheckpoint(nHeight, nCheckpointCalculated, mapAccumulators)) {
                cache.nRecalcHeight = nHeight - (nHeight % ACCUMULATOR_CHECKPOINT_PERIOD) + ACCUMULATOR_CHECKPOINT_PERIOD;
                cache.hashLastAccumulatedBlock = hashLastAccumulated;
                cache.nCheckpoint = nCheckpointCalculated;
            } else {
                LogFormatted("%s: failed to get accumulator checkpoint\n", "CreateNewBlock");
            }
        }
    }
    return cache.nCheckpoint;
}

/**
 * The stake search of a proof-of-stake template whose nTime and nBits are set: the
 * wallet's coin-stake over the window since the last search, when time has not gone
 * back. On success the block takes the coin-stake's time, the coinbase (txNew) pays
 * nothing and the coin-stake follows it.
 */
bool SearchStake(CStakingWallet& wallet, CBlock& block, CMutableTransaction& txNew)
{
    CMutableTransaction txCoinStake;
    unsigned int nTxNewTime = 0;
    bool fStakeFound = false;
    {
        LOCK(csStakeSearch);
        const int64_t nSearchTime = block.nTime;
        const int64_t nSearchFrom = nLastStakeSearchTime;
        if (nSearchTime < nSearchFrom)
            return false;
        fStakeFound = wallet.CreateCoinStake(wallet.GetStakingKeyStore(), block.nBits, nSearchTime - nSearchFrom,
                                             txCoinStake, nTxNewTime);
        nLastStakeSearchSpan = nSearchTime - nSearchFrom;
        nLastStakeSearchTime = nSearchTime;
    }
    if (!fStakeFound)
        return false;
    block.nTime = nTxNewTime;
    txNew.vout[0].SetEmpty();
    block.vtx[0] = CTransaction(txNew);
    block.vtx.push_back(CTransaction(txCoinStake));
    return true;
}

} // namespace

bool SignStakedBlock(CBlock& block, const CStakingWallet& wallet)
{
    if (block.IsZerocoinStake()) {
        // The key of the staked mint's serial signs, as the block signature check reads
        // its public key from the coin-stake's spend.
        int nHeight = 0;
        {
            LOCK(cs_main);
            nHeight = chainActive.Height();
        }
        CParsedCoinSpend spend;
        std::string strError;
        if (ParseStakeSpend(block.vtx[1].vin[0], nHeight, spend, strError) != StakeSpendParse::OK)
            return LogError("%s: failed to read the zerocoin stake's spend: %s", "CreateNewBlock", strError);
        CKey key;
        if (!wallet.GetZerocoinKey(spend.bnSerial, key) || key.GetPubKey() != spend.pubkey)
            return LogError("%s: no key of the staked zerocoin", "CreateNewBlock");
        if (!SignBlockWithKey(block, key))
            return LogError("%s: signing new block with zZELQ key failed", "CreateNewBlock");
        return true;
    }
    if (!SignBlock(block, wallet.GetStakingKeyStore())) {
        LogFormatted("ZELQuentMiner(): Signing new block with UTXO key failed \n");
        return false;
    }
    return true;
}

std::unique_ptr<CNewBlockTemplate> CreateNewBlock(const CScript& scriptPubKeyIn, CStakingWallet* pwallet,
                                                  bool fProofOfStake)
{
    const CChainParams& params = Params();
    std::unique_ptr<CNewBlockTemplate> pblocktemplate(new CNewBlockTemplate());
    CBlock& block = pblocktemplate->block;

    int nHeightFirst = 0;
    const CBlockIndex* pindexFirst = nullptr;
    {
        LOCK(cs_main);
        pindexFirst = chainActive.Tip();
        if (pindexFirst == nullptr) {
            LogError("%s: no chain tip", "CreateNewBlock");
            return nullptr;
        }
        nHeightFirst = pindexFirst->nHeight + 1;
    }

    // Version 5 on every network: the header checks refuse anything lower from the first
    // block on, so a lower default below the zerocoin start would build refused templates.
    block.nVersion = 5;
    if (params.MineBlocksOnDemand())
        block.nVersion = static_cast<int32_t>(GetArgInt64("-blockversion", block.nVersion));

    CMutableTransaction txNew;
    txNew.vin.resize(1);
    txNew.vin[0].prevout.SetNull();
    txNew.vout.resize(1);
    txNew.vout[0].scriptPubKey = scriptPubKeyIn;
    block.vtx.push_back(CTransaction(txNew));
    pblocktemplate->vFeePerTx.push_back(-1);
    pblocktemplate->vSigOpsPerTx.push_back(-1);

    if (!fStakeSearchClockStarted.exchange(true))
        nLastStakeSearchTime = GetAdjustedTime();

    if (fProofOfStake) {
        if (pwallet == nullptr) {
            LogError("%s: proof-of-stake templates need the wallet", "CreateNewBlock");
            return nullptr;
        }
        boost::this_thread::interruption_point();
        block.nTime = static_cast<uint32_t>(GetAdjustedTime());
        block.nBits = GetNextWorkRequired(pindexFirst, &block);
        if (!SearchStake(*pwallet, block, txNew)) {
            LogIfCategory("staking", "CreateNewBlock(): stake not found\n");
            return nullptr;
        }
    }

    const unsigned int nBlockMaxSize = std::max(
        BLOCK_ASSEMBLY_RESERVED_SIZE, SizeOption("-blockmaxsize", DEFAULT_BLOCK_MAX_SIZE, BLOCK_ASSEMBLY_MAX_SIZE));
    const unsigned int nBlockPrioritySize =
        SizeOption("-blockprioritysize", DEFAULT_BLOCK_PRIORITY_SIZE, nBlockMaxSize);
    const unsigned int nBlockMinSize = SizeOption("-blockminsize", DEFAULT_BLOCK_MIN_SIZE, nBlockMaxSize);
    const bool fPrintPriority = GetArgBool("-printpriority", false);

    LOCK2(cs_main, mempool.cs);
    CBlockIndex* pindexPrev = chainActive.Tip();
    // The stake was searched for on the tip read first: on another one its input may be
    // spent already, and its kernel was never tested.
    if (fProofOfStake && pindexPrev != pindexFirst) {
        LogFormatted("CreateNewBlock(): the tip moved during the stake search\n");
        return nullptr;
    }
    const int nHeight = pindexPrev->nHeight + 1;
    CCoinsViewCache view(pcoinsTip);

    // Candidates: every pool transaction, with its priority and fee rate; those that
    // spend outputs of other pool transactions wait for their parents.
    std::vector<CTxCandidate> vCandidates;
    CDependents dependents;
    const bool fZerocoinMaintenance = GetSporkValue(SPORK_16_ZEROCOIN_MAINTENANCE_MODE) < GetAdjustedTime();
    for (const auto& entry : mempool.mapTx) {
        const CTransaction& tx = entry.second.GetTx();
        if (tx.IsCoinBase() || tx.IsCoinStake() || !IsFinalTx(tx, nHeight, 0))
            continue;
        const bool fZerocoinSpend = IsZerocoinSpendTx(tx);
        if (fZerocoinMaintenance && (fZerocoinSpend || tx.HasZerocoinMintOutputs()))
            continue;

        double dPriority = 0;
        CAmount nTotalIn = fZerocoinSpend ? tx.GetZerocoinSpent() : 0;
        CTxDependent* pDependent = nullptr;
        bool fMissingInputs = false;
        for (const CTxIn& txin : tx.vin) {
            if (fZerocoinSpend) {
                const int64_t nNow = GetAdjustedTime();
                // The spend's priority grows with its age in the pool; a spend the pool did not
                // time is timed from now.
                const int64_t nFirstSeen = mapZerocoinspends.emplace(tx.GetHash(), nNow).first->second;
                const double dAge = static_cast<double>(nNow - nFirstSeen);
                dPriority = SaturatingMultiply(SaturatingAdd(dPriority, 100000.0 * std::pow(dAge, 6)),
                                               static_cast<double>(nTotalIn));
                continue;
            }
            if (view.HaveCoins(txin.prevout.hash)) {
                if (ContainsInvalidOutPoint(txin.prevout)) {
                    LogFormatted("%s : found invalid input %s in tx %s", "CreateNewBlock", txin.prevout.ToString(),
                                 tx.GetHash().ToString());
                    fMissingInputs = true;
                    break;
                }
                const CCoins* pcoins = view.AccessCoins(txin.prevout.hash);
                const CAmount nValueIn = pcoins->vout[txin.prevout.n].nValue;
                nTotalIn += nValueIn;
                dPriority = SaturatingAdd(dPriority, static_cast<double>(nHeight - pcoins->nHeight) *
                                                         static_cast<double>(nValueIn));
                continue;
            }
            const auto itParent = mempool.mapTx.find(txin.prevout.hash);
            if (itParent == mempool.mapTx.end() || txin.prevout.n >= itParent->second.GetTx().vout.size()) {
                LogFormatted("ERROR: mempool transaction missing input\n");
                fMissingInputs = true;
                break;
            }
            if (pDependent == nullptr)
                pDependent = dependents.Create(&tx);
            dependents.AddParent(pDependent, txin.prevout.hash);
            nTotalIn += itParent->second.GetTx().vout[txin.prevout.n].nValue;
        }
        if (fMissingInputs) {
            if (pDependent != nullptr)
                dependents.Drop(pDependent);
            continue;
        }

        const unsigned int nTxSize = SerializedTxSize(tx);
        dPriority = tx.ComputePriority(dPriority, nTxSize);
        mempool.ApplyDeltas(tx.GetHash(), dPriority, nTotalIn);
        const CFeeRate feeRate(nTotalIn - tx.GetValueOut(), nTxSize);
        if (pDependent != nullptr) {
            pDependent->dPriority = dPriority;
            pDependent->feeRate = feeRate;
        } else {
            vCandidates.push_back(CTxCandidate{dPriority, feeRate, &tx});
        }
    }

    // Selection: by priority until the priority area is full or priorities run low, then
    // by fee rate; a taken transaction releases the pool children that waited for it.
    uint64_t nBlockSize = BLOCK_ASSEMBLY_RESERVED_SIZE;
    uint64_t nBlockTx = 0;
    unsigned int nBlockSigOps = BLOCK_ASSEMBLY_RESERVED_SIGOPS;
    CAmount nFees = 0;
    bool fByFee = (nBlockPrioritySize == 0);
    std::vector<CBigNum> vBlockSerials;
    std::make_heap(vCandidates.begin(), vCandidates.end(), CandidateOrder(fByFee));
    while (!vCandidates.empty()) {
        std::pop_heap(vCandidates.begin(), vCandidates.end(), CandidateOrder(fByFee));
        const CTxCandidate candidate = vCandidates.back();
        vCandidates.pop_back();
        const CTransaction& tx = *candidate.ptx;

        const unsigned int nTxSize = SerializedTxSize(tx);
        if (nBlockSize + nTxSize >= nBlockMaxSize)
            continue;
        unsigned int nTxSigOps = GetLegacySigOpCount(tx);
        if (nBlockSigOps + nTxSigOps > BLOCK_ASSEMBLY_MAX_SIGOPS)
            continue;

        double dPriorityDelta = 0;
        CAmount nFeeDelta = 0;
        mempool.ApplyDeltas(tx.GetHash(), dPriorityDelta, nFeeDelta);
        const bool fZerocoinSpend = IsZerocoinSpendTx(tx);
        if (fByFee) {
            if (!fZerocoinSpend && dPriorityDelta <= 0 && nFeeDelta <= 0 && candidate.feeRate < minRelayTxFee &&
                nBlockSize + nTxSize >= nBlockMinSize)
                continue;
        } else if (nBlockSize + nTxSize >= nBlockPrioritySize || !(candidate.dPriority > BLOCK_ASSEMBLY_HIGH_PRIORITY)) {
            fByFee = true;
            std::make_heap(vCandidates.begin(), vCandidates.end(), CandidateOrder(fByFee));
        }

        if (!view.HaveInputs(tx))
            continue;

        std::vector<CBigNum> vTxSerials;
        if (fZerocoinSpend) {
            int nHeightTx = 0;
            if (IsTransactionInChain(tx.GetHash(), nHeightTx))
                continue;
            if (!CollectSerials(tx, vBlockSerials, vTxSerials))
                continue;
        }

        const CAmount nTxFees = view.GetValueIn(tx) - tx.GetValueOut();
        nTxSigOps += GetP2SHSigOpCount(tx, view);
        if (nBlockSigOps + nTxSigOps > BLOCK_ASSEMBLY_MAX_SIGOPS)
            continue;

        CValidationState state;
        if (!CheckInputs(tx, state, view, true, SCRIPT_FLAG_P2SH, true))
            continue;

        CTxUndo txundo;
        UpdateCoins(tx, view, txundo, nHeight);
        block.vtx.push_back(tx);
        pblocktemplate->vFeePerTx.push_back(nTxFees);
        pblocktemplate->vSigOpsPerTx.push_back(nTxSigOps);
        nBlockSize += nTxSize;
        ++nBlockTx;
        nBlockSigOps += nTxSigOps;
        nFees += nTxFees;
        vBlockSerials.insert(vBlockSerials.end(), vTxSerials.begin(), vTxSerials.end());

        if (fPrintPriority)
            LogFormatted("priority %.1f fee %s txid %s\n", candidate.dPriority, candidate.feeRate.ToString(),
                         tx.GetHash().ToString());

        for (CTxDependent* pReady : dependents.Release(tx.GetHash())) {
            vCandidates.push_back(CTxCandidate{pReady->dPriority, pReady->feeRate, pReady->ptx});
            std::push_heap(vCandidates.begin(), vCandidates.end(), CandidateOrder(fByFee));
        }
    }

    // The reward: the masternode or budget payee when one is known, else all of it to
    // scriptPubKeyIn.
    if (!fProofOfStake) {
        FillBlockPayee(txNew, nFees, false);
        if (txNew.vout.size() <= 1) {
            txNew.vout[0].nValue = GetBlockValue(pindexPrev->nHeight) + nFees;
        } else {
            block.payee = txNew.vout[1].scriptPubKey;
        }
    }

    nLastTemplateTxCount = nBlockTx;
    nLastTemplateSize = nBlockSize;
    LogFormatted("CreateNewBlock(): total size %u\n", nBlockSize);

    if (!fProofOfStake)
        pblocktemplate->vFeePerTx[0] = -nFees;
    txNew.vin[0].scriptSig = CScript().PushInt64(nHeight) << OP_0;
    block.vtx[0] = CTransaction(txNew);

    block.hashPrevBlock = pindexPrev->GetBlockHash();
    if (!fProofOfStake)
        UpdateTime(&block, pindexPrev);
    block.nBits = GetNextWorkRequired(pindexPrev, &block);
    block.nNonce = 0;

    if (nHeightFirst >= params.ZerocoinStartHeight())
        TemplateAccumulatorCheckpoint(pindexPrev, nHeight);
    block.nAccumulatorCheckpoint = cachedAccumulatorCheckpoint.nCheckpoint;
    pblocktemplate->vSigOpsPerTx[0] = GetLegacySigOpCount(block.vtx[0]);

    if (fProofOfStake) {
        unsigned int nExtraNonce = 0;
        IncrementExtraNonce(&block, pindexPrev, nExtraNonce);
        LogFormatted("CPUMiner : proof-of-stake block found %s \n", block.GetHash().ToString());
        if (!SignStakedBlock(block, *pwallet))
            return nullptr;
    }

    // A tip that arrived meanwhile, or a pool transaction the chain no longer takes, makes
    // the template invalid; the pool stays as it is for the next template.
    CValidationState state;
    if (!TestBlockValidity(state, block, pindexPrev, false, false)) {
        LogError("%s: TestBlockValidity failed: %s", "CreateNewBlock",
                 state.GetRejectReason().empty() ? std::string("no longer on the chain tip") : state.GetRejectReason());
        return nullptr;
    }
    return pblocktemplate;
}

void IncrementExtraNonce(CBlock* pblock, const CBlockIndex* pindexPrev, unsigned int& nExtraNonce)
{
    {
        LOCK(csExtraNonce);
        if (hashExtraNoncePrevBlock != pblock->hashPrevBlock) {
            nExtraNonce = 0;
            hashExtraNoncePrevBlock = pblock->hashPrevBlock;
        }
    }
    ++nExtraNonce;

    const int nHeight = pindexPrev->nHeight + 1;
    CMutableTransaction txCoinbase(pblock->vtx[0]);
    CScript scriptSig;
    scriptSig.PushInt64(nHeight);
    scriptSig << CScriptNum(nExtraNonce).getvch();
    scriptSig.insert(scriptSig.end(), scriptCoinbaseFlags.begin(), scriptCoinbaseFlags.end());
    if (scriptSig.size() > EXTRA_NONCE_SCRIPT_MAX_SIZE)
        throw std::runtime_error("IncrementExtraNonce: coinbase script longer than 100 bytes");
    txCoinbase.vin[0].scriptSig = scriptSig;
    pblock->vtx[0] = CTransaction(txCoinbase);
    pblock->hashMerkleRoot = pblock->BuildMerkleTree();
}

void UpdateTime(CBlockHeader* pblock, const CBlockIndex* pindexPrev)
{
    pblock->nTime = static_cast<uint32_t>(std::max(pindexPrev->GetPastMedianTime() + 1, GetAdjustedTime()));
    if (Params().AllowMinDifficultyBlocks())
        pblock->nBits = GetNextWorkRequired(pindexPrev, pblock);
}

void ResetBlockProductionState()
{
    nLastTemplateSize = 0;
    nLastTemplateTxCount = 0;
    nHashMeterStart = 0;
    dHashesPerSec = 0.0;
    nLastStakeSearchTime = 0;
    nLastStakeSearchSpan = 0;
    fStakeSearchClockStarted = false;
    {
        LOCK(cs_main);
        cachedAccumulatorCheckpoint = CachedAccumulatorCheckpoint();
    }
    LOCK(csExtraNonce);
    hashExtraNoncePrevBlock = uint256();
}
