/*
 * Implements the block index entries and the chain vector that orders them by height. Entries link
 * back through pprev, and BuildSkip adds a longer link whose height GetAncestor recomputes with
 * GetSkipHeight, so both must use the same formula. An entry needs pprev and nHeight before
 * BuildSkip, and phashBlock before GetBlockHash. CChain fills its slots along pprev and uses
 * GetAncestor to reach entries off the chain.
 */
#include "chain.h"

#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "util.h"

#include <algorithm>

int GetSkipHeight(int nHeight)
{
    if (nHeight < 2)
        return 0;
    // n & (n - 1) clears the lowest set bit. Odd heights aim further back than even ones
    // so that walks mixing both kinds of steps stay short.
    auto InvertLowestOne = [](int n) { return n & (n - 1); };
    // Height 14 aims at 12. Height 15 goes from 14 through 12 to 8 and aims at 9.
    return (nHeight & 1) ? InvertLowestOne(InvertLowestOne(nHeight - 1)) + 1 : InvertLowestOne(nHeight);
}

CBlockIndex::CBlockIndex()
{
    // nChainTrust and hashProofOfStake, which SetNull leaves alone, start at zero as
    // every uint256 does.
    SetNull();
}

CBlockIndex::CBlockIndex(const CBlockHeader& header) : CBlockIndex()
{
    nVersion = header.nVersion;
    hashMerkleRoot = header.hashMerkleRoot;
    nTime = header.nTime;
    nBits = header.nBits;
    nNonce = header.nNonce;
    // Older versions keep the zero checkpoint that SetNull gave them.
    if (nVersion > 3)
        nAccumulatorCheckpoint = header.nAccumulatorCheckpoint;
}

CBlockIndex::CBlockIndex(const CBlock& block) : CBlockIndex(static_cast<const CBlockHeader&>(block))
{
    if (block.IsProofOfStake()) {
        SetProofOfStake();
        prevoutStake = block.vtx[1].vin[0].prevout;
        nStakeTime = block.nTime;
    }
}

CBlockHeader CBlockIndex::GetBlockHeader() const
{
    CBlockHeader header;
    header.nVersion = nVersion;
    if (pprev != nullptr)
        header.hashPrevBlock = pprev->GetBlockHash();
    header.hashMerkleRoot = hashMerkleRoot;
    header.nTime = nTime;
    header.nBits = nBits;
    header.nNonce = nNonce;
    header.nAccumulatorCheckpoint = nAccumulatorCheckpoint;
    return header;
}

void CBlockIndex::SetNull()
{
    phashBlock = nullptr;
    pprev = nullptr;
    pnext = nullptr;
    pskip = nullptr;
    nHeight = 0;
    nFile = 0;
    nDataPos = 0;
    nUndoPos = 0;
    nChainWork = uint256();
    nTx = 0;
    nChainTx = 0;
    nStatus = 0;
    nFlags = 0;
    nStakeModifier = 0;
    nStakeModifierChecksum = 0;
    prevoutStake.SetNull();
    nStakeTime = 0;
    nMint = 0;
    nMoneySupply = 0;
    nVersion = 0;
    hashMerkleRoot = uint256();
    nTime = 0;
    nBits = 0;
    nNonce = 0;
    nAccumulatorCheckpoint = uint256();
    nSequenceId = 0;
    // insert keeps a count that is already there.
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        mapZerocoinSupply.insert(std::make_pair(denomination, int64_t{0}));
    vMintDenominationsInBlock.clear();
}

CDiskBlockPos CBlockIndex::GetBlockPos() const
{
    if (nStatus & BLOCK_HAVE_DATA)
        return CDiskBlockPos(nFile, nDataPos);
    return CDiskBlockPos();
}

CDiskBlockPos CBlockIndex::GetUndoPos() const
{
    if (nStatus & BLOCK_HAVE_UNDO)
        return CDiskBlockPos(nFile, nUndoPos);
    return CDiskBlockPos();
}

bool CBlockIndex::IsValid(uint32_t nUpTo) const
{
    if (nStatus & BLOCK_FAILED_MASK)
        return false;
    return (nStatus & BLOCK_VALID_MASK) >= nUpTo;
}

bool CBlockIndex::RaiseValidity(uint32_t nUpTo)
{
    if (nStatus & BLOCK_FAILED_MASK)
        return false;
    if ((nStatus & BLOCK_VALID_MASK) < nUpTo) {
        // The level is a number, not a set of flags, so the old one is cleared first. Raising
        // level 2 to 5 with BLOCK_HAVE_DATA turns 10 into 13; a plain OR would give 15, which
        // reads as level 7.
        nStatus = (nStatus & ~static_cast<uint32_t>(BLOCK_VALID_MASK)) | nUpTo;
        return true;
    }
    return false;
}

unsigned int CBlockIndex::GetStakeEntropyBit() const
{
    // Reads the hash through phashBlock, so the entry must already have its key set.
    const unsigned int nEntropyBit = GetBlockHash().begin()[0] & 1;
    if (GetArgBool("-printstakemodifier", false))
        LogFormatted("GetStakeEntropyBit: nHeight=%u hashBlock=%s nEntropyBit=%u\n", nHeight,
                     GetBlockHash().GetHex(), nEntropyBit);
    return nEntropyBit;
}

bool CBlockIndex::SetStakeEntropyBit(unsigned int nEntropyBit)
{
    if (nEntropyBit > 1)
        return false;
    if (nEntropyBit)
        nFlags |= BLOCK_STAKE_ENTROPY;
    return true;
}

void CBlockIndex::SetStakeModifier(uint64_t nModifier, bool fGeneratedStakeModifier)
{
    nStakeModifier = nModifier;
    // A false argument does not clear a flag set earlier.
    if (fGeneratedStakeModifier)
        nFlags |= BLOCK_STAKE_MODIFIER;
}

int64_t CBlockIndex::GetPastMedianTime() const
{
    static const int nMedianTimeSpan = 11;
    int64_t pmedian[nMedianTimeSpan];
    // The array fills from its end backwards, so pbegin to pend spans just the entries found, even
    // near genesis.
    int64_t* pbegin = &pmedian[nMedianTimeSpan];
    int64_t* pend = &pmedian[nMedianTimeSpan];

    const CBlockIndex* pindex = this;
    for (int i = 0; i < nMedianTimeSpan && pindex; i++, pindex = pindex->pprev)
        *(--pbegin) = pindex->GetBlockTime();

    // Block times need not rise with height, so they are sorted first. Eleven entries give index
    // 5, the sixth smallest; four give index 2, the third smallest.
    std::sort(pbegin, pend);
    return pbegin[(pend - pbegin) / 2];
}

CAmount CBlockIndex::GetZerocoinSupply() const
{
    CAmount nTotal = 0;
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        nTotal += ZerocoinDenominationToAmount(denomination) * mapZerocoinSupply.at(denomination);
    return nTotal;
}

std::string CBlockIndex::ToString() const
{
    return textformat::FormatToString("CBlockIndex(pprev=%p, nHeight=%d, merkle=%s, hashBlock=%s)",
                                      static_cast<const void*>(pprev), nHeight, hashMerkleRoot.GetHex(),
                                      GetBlockHash().GetHex());
}

void CBlockIndex::BuildSkip()
{
    // The search starts at the parent, so it can use the skip links already built below this
    // entry.
    if (pprev)
        pskip = pprev->GetAncestor(GetSkipHeight(nHeight));
}

const CBlockIndex* CBlockIndex::GetAncestor(int nTargetHeight) const
{
    if (nTargetHeight > nHeight || nTargetHeight < 0)
        return nullptr;

    const CBlockIndex* pindexWalk = this;
    int nHeightWalk = nHeight;
    while (nHeightWalk > nTargetHeight) {
        // Going from 14 to 1, the skip of 14 leads only to 12 while 13 skips straight to 1, so the
        // walk steps to 13 and jumps. An entry without pskip just steps to its parent.
        const int nSkip = GetSkipHeight(nHeightWalk);
        const int nSkipPrev = GetSkipHeight(nHeightWalk - 1);
        // Take the skip unless it overshoots, or the parent's skip would get closer
        // without overshooting.
        if (pindexWalk->pskip != nullptr &&
            (nSkip == nTargetHeight || (nSkip > nTargetHeight && !(nSkipPrev < nSkip - 2 && nSkipPrev >= nTargetHeight)))) {
            pindexWalk = pindexWalk->pskip;
            nHeightWalk = nSkip;
        } else {
            pindexWalk = pindexWalk->pprev;
            nHeightWalk--;
        }
    }
    return pindexWalk;
}

CBlockIndex* CBlockIndex::GetAncestor(int nTargetHeight)
{
    // The inner cast selects the const overload; without it this method would call itself.
    return const_cast<CBlockIndex*>(static_cast<const CBlockIndex*>(this)->GetAncestor(nTargetHeight));
}

bool CBlockIndex::IsSuperMajority(int minVersion, const CBlockIndex* pstart, unsigned int nRequired)
{
    if (nRequired == 0)
        return true;
    const int nWindow = Params().ToCheckBlockUpgradeMajority();
    unsigned int nFound = 0;
    for (int i = 0; i < nWindow; i++) {
        if (pstart == nullptr)
            return false;
        if (pstart->nVersion >= minVersion) {
            // The matching entries need not be consecutive, and pstart itself counts as the first
            // of the window.
            if (++nFound >= nRequired)
                return true;
        }
        pstart = pstart->pprev;
    }
    return false;
}

CDiskBlockIndex::CDiskBlockIndex(const CBlockIndex* pindex) : CBlockIndex(*pindex)
{
    hashPrev = pprev ? pprev->GetBlockHash() : uint256();
    hashNext = uint256();
}

// A record read from disk has no phashBlock, so the hash is computed from the stored fields, with
// hashPrev in place of pprev. This hides the base method without overriding it: a call through a
// CBlockIndex pointer still reads phashBlock.
uint256 CDiskBlockIndex::GetBlockHash() const
{
    CBlockHeader block;
    block.nVersion = nVersion;
    block.hashPrevBlock = hashPrev;
    block.hashMerkleRoot = hashMerkleRoot;
    block.nTime = nTime;
    block.nBits = nBits;
    block.nNonce = nNonce;
    block.nAccumulatorCheckpoint = nAccumulatorCheckpoint;
    return block.GetHash();
}

// A set ordered by this would treat two entries as duplicates if neither came first, which is why
// the last tie falls to the address. The work and sequence id of an entry must not change while it
// sits in such a set.
bool CBlockIndexWorkComparator::operator()(const CBlockIndex* pa, const CBlockIndex* pb) const
{
    if (pa->nChainWork > pb->nChainWork)
        return false;
    if (pa->nChainWork < pb->nChainWork)
        return true;

    // The block whose data arrived first is the better one.
    if (pa->nSequenceId < pb->nSequenceId)
        return false;
    if (pa->nSequenceId > pb->nSequenceId)
        return true;

    // Entries loaded from disk all share sequence id 0: the address decides.
    return pa > pb;
}

void CChain::SetTip(CBlockIndex* pindex)
{
    if (pindex == nullptr) {
        vChain.clear();
        return;
    }
    vChain.resize(pindex->nHeight + 1);
    // Meeting a slot that already holds the entry ends the loop, since everything below is shared.
    // Moving from tip 100 to a branch tip at 102 that forks at 97 rewrites 102 down to 98.
    while (pindex && vChain[pindex->nHeight] != pindex) {
        vChain[pindex->nHeight] = pindex;
        pindex = pindex->pprev;
    }
}

CBlockLocator CChain::GetLocator(const CBlockIndex* pindex) const
{
    int nStep = 1;
    std::vector<uint256> vHave;
    vHave.reserve(32);

    if (!pindex)
        pindex = Tip();
    while (pindex) {
        vHave.push_back(pindex->GetBlockHash());
        if (pindex->nHeight == 0)
            break;
        const int nHeight = std::max(pindex->nHeight - nStep, 0);
        if (Contains(pindex))
            pindex = (*this)[nHeight];
        else
            pindex = pindex->GetAncestor(nHeight);
        // The next height is chosen before the step doubles. From height 100 the locator holds 100
        // down to 89, then 87, 83, 75, 59, 27 and 0.
        if (vHave.size() > 10)
            nStep *= 2;
    }
    return CBlockLocator(vHave);
}

const CBlockIndex* CChain::FindFork(const CBlockIndex* pindex) const
{
    // Entries above the tip cannot be in the chain, so this jump saves stepping through them. For
    // an empty chain the height is -1, GetAncestor gives null, and so does this method.
    if (pindex->nHeight > Height())
        pindex = pindex->GetAncestor(Height());
    while (pindex && !Contains(pindex))
        pindex = pindex->pprev;
    return pindex;
}

CBlockIndex* CChain::FindForkInGlobalIndex(const CBlockLocator& locator) const
{
    AssertLockHeld(cs_main);
    for (const uint256& hash : locator.vHave) {
        CBlockIndex* pindex = LookupBlockIndex(hash);
        // The first hit is the highest shared block as long as the locator runs from the top down,
        // as GetLocator builds it.
        if (pindex != nullptr && Contains(pindex))
            return pindex;
    }
    return Genesis();
}

uint256 GetBlockTrust(const CBlockIndex& block)
{
    uint256 bnTarget;
    bnTarget.SetCompact(block.nBits);
    // Without this exit a proof-of-work block with a zero target would divide by 1 and get the
    // largest trust.
    if (bnTarget == 0)
        return uint256();

    // The complement of T is 2^256 - 1 - T, so dividing it by T + 1 gives one less than the wanted
    // quotient, and the final 1 makes up for it. In 8 bits with T = 15: 240 / 16 + 1 = 16, which
    // is 256 / 16.
    if (block.IsProofOfStake()) {
        // 2^256 / (target + 1) without a 257-bit number.
        return (~bnTarget / (bnTarget + 1)) + 1;
    }

    // The shift leaves 2^236 - 1, so at the same target proof of work earns roughly 2^20 times
    // less trust than proof of stake. A very large target divides to 0, which the next step lifts
    // to 1.
    const uint256 bnTrust = (~uint256() >> 20) / (bnTarget + 1);
    return bnTrust <= 1 ? uint256(1) : bnTrust;
}
