#include "stakemodifier.h"

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "crypto/byteorder.h"
#include "hash.h"
#include "logging.h"
#include "serialize.h"
#include "streams.h"
#include "util.h"
#include "utiltime.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** Height -> expected checksum of the stake data; the same on every network. */
const std::map<int, uint32_t> mapModifierCheckpoints = {
    {0, 0xfd11f4e7u},
};

const char* const STAKE_MODIFIER_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

bool PrintStakeModifier()
{
    return GetArgBool("-printstakemodifier", false);
}

/** The last entry from pindex back that generated a modifier, with its modifier and time. */
bool GetLastStakeModifier(const CBlockIndex* pindex, uint64_t& nStakeModifier, int64_t& nModifierTime)
{
    while (pindex->pprev && !pindex->GeneratedStakeModifier())
        pindex = pindex->pprev;
    if (!pindex->GeneratedStakeModifier())
        return LogError("GetLastStakeModifier: no generation at genesis block");
    nStakeModifier = pindex->nStakeModifier;
    nModifierTime = pindex->GetBlockTime();
    return true;
}

typedef std::vector<std::pair<int64_t, uint256>> CandidateList;
typedef std::map<uint256, const CBlockIndex*> SelectedBlocks;

/** A candidate's entry and selection hash, the same in every round (the hash depends
 *  only on the block and the previous modifier), so they are worked out once. */
struct Candidate {
    const CBlockIndex* pindex;
    uint256 hashSelection;
    bool fSelected;
};

/**
 * The candidates in time order with their selection hashes. Proof-of-stake hashes are
 * shifted down 32 bits, which favours proof-of-stake blocks; before the modifier upgrade
 * (judged by the first candidate) a proof-of-stake block's proof hash is zero.
 */
bool PrepareCandidates(const CandidateList& vSortedByTimestamp, uint64_t nStakeModifierPrev,
                       std::vector<Candidate>& vCandidates) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    vCandidates.clear();
    vCandidates.reserve(vSortedByTimestamp.size());
    bool fModifierV2 = false;
    for (const auto& item : vSortedByTimestamp) {
        const CBlockIndex* pindex = LookupBlockIndex(item.second);
        if (pindex == nullptr)
            return LogError("SelectBlockFromCandidates: failed to find block index for candidate block %s",
                            item.second.GetHex());
        if (vCandidates.empty())
            fModifierV2 = pindex->nHeight >= Params().ModifierUpgradeHeight();
        const uint256 hashProof = (fModifierV2 || !pindex->IsProofOfStake()) ? pindex->GetBlockHash() : uint256();
        CDataStream ss(SER_TYPE_HASH, 0);
        ss << hashProof << nStakeModifierPrev;
        uint256 hashSelection = Hash(ss.begin(), ss.end());
        if (pindex->IsProofOfStake())
            hashSelection >>= 32;
        vCandidates.push_back(Candidate{pindex, hashSelection, false});
    }
    return true;
}

/**
 * One selection round: among the candidates up to the stop time (and the first one past
 * it when none came before) not selected yet, the block with the smallest selection hash.
 */
Candidate* SelectBlockFromCandidates(std::vector<Candidate>& vCandidates, int64_t nSelectionIntervalStop,
                                     bool fPrint)
{
    Candidate* pBest = nullptr;
    for (Candidate& candidate : vCandidates) {
        if (pBest != nullptr && candidate.pindex->GetBlockTime() > nSelectionIntervalStop)
            break;
        if (candidate.fSelected)
            continue;
        if (pBest == nullptr || candidate.hashSelection < pBest->hashSelection)
            pBest = &candidate;
    }
    if (fPrint)
        LogFormatted("SelectBlockFromCandidates: selection hash=%s\n",
                     (pBest != nullptr ? pBest->hashSelection : uint256()).GetHex());
    return pBest;
}

/** The -printstakemodifier map of a selection: '-' per height, '=' for proof of stake,
 *  'S' or 'W' for the selected proof-of-stake or proof-of-work blocks. */
void LogSelectionMap(const CBlockIndex* pindexPrev, int nHeightFirstCandidate, const SelectedBlocks& mapSelectedBlocks)
{
    std::string strSelectionMap(pindexPrev->nHeight - nHeightFirstCandidate + 1, '-');
    for (const CBlockIndex* pindex = pindexPrev; pindex && pindex->nHeight >= nHeightFirstCandidate;
         pindex = pindex->pprev) {
        if (pindex->IsProofOfStake())
            strSelectionMap[pindex->nHeight - nHeightFirstCandidate] = '=';
    }
    for (const auto& item : mapSelectedBlocks) {
        const CBlockIndex* pindex = item.second;
        strSelectionMap[pindex->nHeight - nHeightFirstCandidate] = pindex->IsProofOfStake() ? 'S' : 'W';
    }
    LogFormatted("ComputeNextStakeModifier: selection height [%d, %d] map %s\n", nHeightFirstCandidate,
                 pindexPrev->nHeight, strSelectionMap);
}
} // namespace

int64_t SelectionIntervalSection(int nSection)
{
    assert(nSection >= 0 && nSection < 64);
    return static_cast<int64_t>(3780u / (189u - 2u * static_cast<unsigned int>(nSection)));
}

int64_t SelectionInterval()
{
    int64_t nSelectionInterval = 0;
    for (int nSection = 0; nSection < 64; nSection++)
        nSelectionInterval += SelectionIntervalSection(nSection);
    return nSelectionInterval;
}

bool ComputeNextStakeModifier(const CBlockIndex* pindexPrev, uint64_t& nStakeModifier, bool& fGeneratedStakeModifier)
{
    nStakeModifier = 0;
    fGeneratedStakeModifier = false;
    if (!pindexPrev) {
        fGeneratedStakeModifier = true;
        return true;
    }
    if (pindexPrev->nHeight == 0) {
        fGeneratedStakeModifier = true;
        nStakeModifier = STAKE_MODIFIER_START_VALUE;
        return true;
    }

    int64_t nModifierTime = 0;
    if (!GetLastStakeModifier(pindexPrev, nStakeModifier, nModifierTime))
        return LogError("ComputeNextStakeModifier: unable to get last modifier");

    const bool fPrint = PrintStakeModifier();
    if (fPrint)
        LogFormatted("ComputeNextStakeModifier: prev modifier= %s time=%s\n", std::to_string(nStakeModifier),
                     FormatDateTime(STAKE_MODIFIER_TIME_FORMAT, nModifierTime));

    if (nModifierTime / MODIFIER_INTERVAL >= pindexPrev->GetBlockTime() / MODIFIER_INTERVAL)
        return true;

    // The candidates: every block of the selection interval that ends at the start of
    // pindexPrev's modifier interval, and the blocks after it.
    CandidateList vSortedByTimestamp;
    const int64_t nSelectionIntervalStart =
        (pindexPrev->GetBlockTime() / MODIFIER_INTERVAL) * MODIFIER_INTERVAL - SelectionInterval();
    const CBlockIndex* pindex = pindexPrev;
    while (pindex && pindex->GetBlockTime() >= nSelectionIntervalStart) {
        vSortedByTimestamp.push_back(std::make_pair(pindex->GetBlockTime(), pindex->GetBlockHash()));
        pindex = pindex->pprev;
    }
    const int nHeightFirstCandidate = pindex ? pindex->nHeight + 1 : 0;
    std::sort(vSortedByTimestamp.begin(), vSortedByTimestamp.end());

    const uint64_t nStakeModifierPrev = nStakeModifier;
    uint64_t nStakeModifierNew = 0;
    int64_t nSelectionIntervalStop = nSelectionIntervalStart;
    SelectedBlocks mapSelectedBlocks;
    std::vector<Candidate> vCandidates;
    if (!PrepareCandidates(vSortedByTimestamp, nStakeModifierPrev, vCandidates))
        return LogError("ComputeNextStakeModifier: unable to select block at round %d", 0);
    const int nRounds = std::min<int>(64, static_cast<int>(vSortedByTimestamp.size()));
    for (int nRound = 0; nRound < nRounds; nRound++) {
        nSelectionIntervalStop += SelectionIntervalSection(nRound);
        Candidate* pSelected = SelectBlockFromCandidates(vCandidates, nSelectionIntervalStop, fPrint);
        if (pSelected == nullptr)
            return LogError("ComputeNextStakeModifier: unable to select block at round %d", nRound);
        pSelected->fSelected = true;
        const CBlockIndex* pindexSelected = pSelected->pindex;
        const uint64_t nEntropyBit = pindexSelected->GetStakeEntropyBit();
        nStakeModifierNew |= nEntropyBit << nRound;
        mapSelectedBlocks.insert(std::make_pair(pindexSelected->GetBlockHash(), pindexSelected));
        if (fPrint)
            LogFormatted("ComputeNextStakeModifier: selected round %d stop=%s height=%d bit=%d\n", nRound,
                         FormatDateTime(STAKE_MODIFIER_TIME_FORMAT, nSelectionIntervalStop), pindexSelected->nHeight,
                         static_cast<int>(nEntropyBit));
    }

    if (fPrint) {
        LogSelectionMap(pindexPrev, nHeightFirstCandidate, mapSelectedBlocks);
        LogFormatted("ComputeNextStakeModifier: new modifier=%s time=%s\n", std::to_string(nStakeModifierNew),
                     FormatDateTime(STAKE_MODIFIER_TIME_FORMAT, pindexPrev->GetBlockTime()));
    }

    nStakeModifier = nStakeModifierNew;
    fGeneratedStakeModifier = true;
    return true;
}

bool GetKernelStakeModifier(const uint256& hashBlockFrom, uint64_t& nStakeModifier, int& nStakeModifierHeight,
                            int64_t& nStakeModifierTime, const CBlockIndex* pindexChainTip)
{
    nStakeModifier = 0;
    const CBlockIndex* pindexFrom = LookupBlockIndex(hashBlockFrom);
    if (pindexFrom == nullptr)
        return LogError("GetKernelStakeModifier() : block not indexed");
    nStakeModifierHeight = pindexFrom->nHeight;
    nStakeModifierTime = pindexFrom->GetBlockTime();
    if (Params().NetworkID() == CBaseChainParams::REGTEST) {
        nStakeModifier = pindexFrom->nStakeModifier;
        return true;
    }

    // The walk goes up the chain that ends at pindexChainTip, not the active chain: a block
    // off this node's tip would otherwise be judged by blocks of another branch, or by
    // blocks above its own parent, and two nodes on different tips would judge it apart.
    const auto NextOnChain = [pindexChainTip](const CBlockIndex* pindexAt) {
        return pindexChainTip != nullptr ? pindexChainTip->GetAncestor(pindexAt->nHeight + 1) : nullptr;
    };
    const int64_t nStakeModifierSelectionInterval = SelectionInterval();
    const CBlockIndex* pindex = pindexFrom;
    const CBlockIndex* pindexNext = NextOnChain(pindexFrom);
    while (nStakeModifierTime < pindexFrom->GetBlockTime() + nStakeModifierSelectionInterval) {
        if (!pindexNext)
            return LogError("Null pindexNext\n");
        pindex = pindexNext;
        pindexNext = NextOnChain(pindexNext);
        if (pindex->GeneratedStakeModifier()) {
            nStakeModifierHeight = pindex->nHeight;
            nStakeModifierTime = pindex->GetBlockTime();
        }
    }
    nStakeModifier = pindex->nStakeModifier;
    return true;
}

uint32_t StakeModifierChecksum(const CBlockIndex* pindex)
{
    assert(pindex->pprev || pindex->GetBlockHash() == Params().HashGenesisBlock());
    CDataStream ss(SER_TYPE_HASH, 0);
    if (pindex->pprev)
        ss << pindex->pprev->nStakeModifierChecksum;
    ss << pindex->nFlags << pindex->hashProofOfStake << pindex->nStakeModifier;
    const uint256 hashChecksum = Hash(ss.begin(), ss.end());
    return ReadLE32(hashChecksum.begin() + 28);
}

bool CheckModifierCheckpoint(int nHeight, uint32_t nStakeModifierChecksum)
{
    const auto it = mapModifierCheckpoints.find(nHeight);
    if (it == mapModifierCheckpoints.end())
        return true;
    return nStakeModifierChecksum == it->second;
}
