#include "wallet/coinselection.h"

#include "logging.h"
#include "random.h"
#include "utilmoneystr.h"
#include "wallet/availablecoins.h"
#include "wallet/coincontrol.h"
#include "wallet/wallet.h"

#include <algorithm>
#include <limits>

namespace {

uint32_t SecureWord(uint32_t nFixedPoint)
{
    uint32_t n;
    do {
        unsigned char buf[4];
        GetRandBytes(buf, sizeof(buf));
        n = uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 24;
    } while (n == 0 || n == nFixedPoint);
    return n;
}

} // namespace

CSubsetGenerator CSubsetGenerator::FromSecureSource()
{
    // 0 and these words are fixed points of the two recurrences.
    const uint32_t z = SecureWord(0x9068ffffU);
    const uint32_t w = SecureWord(0x464fffffU);
    return CSubsetGenerator(z, w);
}

int CSelectionRandom::ShuffleIndex(int k)
{
    // Every index of [0, k] equally likely: the high word of a draw times the range, the
    // draws whose low word falls in the range's remainder rejected (a division only then).
    const uint32_t nRange = static_cast<uint32_t>(k) + 1;
    uint64_t nProduct = static_cast<uint64_t>(shuffle.Next()) * nRange;
    if (static_cast<uint32_t>(nProduct) < nRange) {
        const uint32_t nReject = (0U - nRange) % nRange;
        while (static_cast<uint32_t>(nProduct) < nReject)
            nProduct = static_cast<uint64_t>(shuffle.Next()) * nRange;
    }
    return static_cast<int>(nProduct >> 32);
}

CSubsetGenerator CSelectionRandom::NewSubsetGenerator()
{
    return CSubsetGenerator::FromSecureSource();
}

namespace {

/**
 * One pass of a round: each index is taken when fnTake says so, and a take that reaches
 * the target is noted (a new best below nBest) and undone. Without branches on the taking
 * and undoing: the random choices would defeat the branch predictor on every element.
 */
template <typename Take>
bool SubsetPass(const std::vector<CAmount>& vAmounts, const CAmount nTargetValue, std::vector<char>& vfIncluded,
                CAmount& nTotal, std::vector<char>& vfBest, CAmount& nBest, Take fnTake)
{
    bool fReachedTarget = false;
    for (size_t i = 0; i < vAmounts.size(); i++) {
        // Masks of all ones or all zeros stand for the choices.
        const CAmount nTakeMask = -static_cast<CAmount>(fnTake(i));
        const CAmount nTake = vAmounts[i] & nTakeMask;
        nTotal += nTake;
        const char fWasIncluded = vfIncluded[i];
        vfIncluded[i] = static_cast<char>(fWasIncluded | (nTakeMask & 1));
        // Before every take the total is below the target, so only a take reaches it.
        const bool fReached = nTotal >= nTargetValue;
        // One rarely taken branch: a new best, target <= total < best (the caller keeps
        // nBest at or above the target).
        if (static_cast<uint64_t>(nTotal - nTargetValue) < static_cast<uint64_t>(nBest - nTargetValue)) {
            nBest = nTotal;
            vfBest = vfIncluded;
        }
        fReachedTarget |= fReached;
        nTotal -= nTake & -static_cast<CAmount>(fReached);
        vfIncluded[i] = static_cast<char>(vfIncluded[i] & !fReached);
    }
    return fReachedTarget;
}

} // namespace

void FindBestSubset(std::vector<std::pair<CAmount, CSelectedCoin>> vValue, const CAmount& nTotalLower,
                    const CAmount& nTargetValue, std::vector<char>& vfBest, CAmount& nBest, CSubsetGenerator& generator,
                    int iterations)
{
    // The values alone, side by side: the rounds walk them thousands of times.
    std::vector<CAmount> vAmounts(vValue.size());
    for (size_t i = 0; i < vValue.size(); i++)
        vAmounts[i] = vValue[i].first;
    std::vector<char> vfIncluded;
    vfBest.assign(vAmounts.size(), true);
    nBest = nTotalLower;
    // Nothing can reach a target above the sum of all.
    if (nTotalLower < nTargetValue)
        return;
    // A copy in registers; the caller's generator goes on where the search stopped.
    CSubsetGenerator gen = generator;
    for (int nRep = 0; nRep < iterations && nBest != nTargetValue; nRep++) {
        vfIncluded.assign(vAmounts.size(), false);
        CAmount nTotal = 0;
        if (SubsetPass(vAmounts, nTargetValue, vfIncluded, nTotal, vfBest, nBest,
                       [&gen](size_t) { return static_cast<int>(gen.Next() & 1); }))
            continue;
        SubsetPass(vAmounts, nTargetValue, vfIncluded, nTotal, vfBest, nBest,
                   [&vfIncluded](size_t i) { return static_cast<int>(!vfIncluded[i]); });
    }
    generator = gen;
}

bool CWallet::SelectCoinsMinConf(const CAmount& nTargetValue, int nConfMine, int nConfTheirs,
                                 const std::vector<COutput>& vCoins, CSelectedCoins& setCoinsRet, CAmount& nValueRet,
                                 CSelectionRandom* prandom) const
{
    CSelectionRandom secure;
    CSelectionRandom& random = prandom != nullptr ? *prandom : secure;
    setCoinsRet.clear();
    nValueRet = 0;
    std::pair<CAmount, CSelectedCoin> coinLowestLarger;
    coinLowestLarger.first = std::numeric_limits<CAmount>::max();
    coinLowestLarger.second.first = nullptr;
    std::vector<std::pair<CAmount, CSelectedCoin>> vValue;
    CAmount nTotalLower = 0;

    // The candidates' values and what the passes ask of them, 16 bytes each side by side,
    // shuffled and partitioned as the listing's entries would be: the passes then read them
    // in order instead of visiting the listing (and its transactions) in shuffled order.
    enum : uint8_t { SKIP, TAKE, ASK_DEBIT };
    struct Candidate {
        CAmount nValue;
        uint32_t nIndex;
        uint8_t nDepthRule;
        bool fDenomination;
    };
    const int nConfBoth = std::max(nConfMine, nConfTheirs);
    const auto fnDepthRule = [&](const COutput& output) -> uint8_t {
        if (!output.fSpendable)
            return SKIP;
        // Deep enough for either rule, the debit is not looked up; else the listing's, or
        // (not listed) the transaction's, asked when the pass reaches it.
        if (output.nDepth >= nConfBoth)
            return TAKE;
        if (output.KnownFromMe() < 0)
            return ASK_DEBIT;
        return output.nDepth < (output.KnownFromMe() == 1 ? nConfMine : nConfTheirs) ? SKIP : TAKE;
    };
    // A uniform shuffle of the candidates, cut down to some of them, is a uniform shuffle of
    // those: the passes see only the relative order of the ones they can take, so those
    // alone are shuffled. Left out are the ones not deep enough and the large ones above
    // the smallest large value of each pass (the first pass's leaves out denominations),
    // which no pass takes. Where a debit is to be asked, whether a candidate can be taken
    // is known only when the pass reaches it: all stay.
    bool fAnyAsk = false;
    CAmount nLowestLarger = std::numeric_limits<CAmount>::max();
    CAmount nLowestLargerPlain = std::numeric_limits<CAmount>::max();
    for (const COutput& output : vCoins) {
        const uint8_t nDepthRule = fnDepthRule(output);
        fAnyAsk = fAnyAsk || nDepthRule == ASK_DEBIT;
        if (nDepthRule == TAKE && output.Value() >= nTargetValue + CENT) {
            nLowestLarger = std::min(nLowestLarger, output.Value());
            if (!IsMixingDenomination(output.Value()))
                nLowestLargerPlain = std::min(nLowestLargerPlain, output.Value());
        }
    }
    bool fAnyDenomination = false;
    std::vector<Candidate> vOrder;
    for (size_t i = 0; i < vCoins.size(); i++) {
        const COutput& output = vCoins[i];
        const uint8_t nDepthRule = fnDepthRule(output);
        const CAmount n = output.Value();
        if (!fAnyAsk && (nDepthRule == SKIP ||
                         (n >= nTargetValue + CENT && n != nLowestLarger && n != nLowestLargerPlain)))
            continue;
        const bool fDenomination = IsMixingDenomination(n);
        fAnyDenomination = fAnyDenomination || fDenomination;
        vOrder.push_back({n, static_cast<uint32_t>(i), nDepthRule, fDenomination});
    }
    for (size_t k = 1; k < vOrder.size(); k++)
        std::swap(vOrder[k], vOrder[random.ShuffleIndex(static_cast<int>(k))]);
    // Mixing denominations last: the first pass keeps them for mixing where it can. A
    // partition, not a sort: it reads each value once; without one there is nothing to move.
    if (fAnyDenomination)
        std::stable_partition(vOrder.begin(), vOrder.end(), [](const Candidate& c) { return !c.fDenomination; });

    for (int tryDenom = 0; tryDenom < 2; tryDenom++) {
        LogIfCategory("selectcoins", "tryDenom: %d\n", tryDenom);
        vValue.clear();
        nTotalLower = 0;
        for (const Candidate& candidate : vOrder) {
            if (candidate.nDepthRule == SKIP)
                continue;
            // The listing's entry only where the pass needs its transaction.
            const auto fnCoin = [&]() {
                const COutput& output = vCoins[candidate.nIndex];
                return CSelectedCoin(output.tx, output.i);
            };
            if (candidate.nDepthRule == ASK_DEBIT) {
                const COutput& output = vCoins[candidate.nIndex];
                if (output.nDepth < (output.tx->GetDebit(ISMINE_ALL) > 0 ? nConfMine : nConfTheirs))
                    continue;
            }
            const CAmount n = candidate.nValue;
            if (tryDenom == 0 && candidate.fDenomination)
                continue;
            if (n == nTargetValue) {
                setCoinsRet.insert(fnCoin());
                nValueRet = n;
                return true;
            }
            if (n < nTargetValue + CENT) {
                vValue.emplace_back(n, fnCoin());
                nTotalLower += n;
            } else if (n < coinLowestLarger.first) {
                coinLowestLarger = std::make_pair(n, fnCoin());
            }
        }

        if (nTotalLower == nTargetValue) {
            for (const auto& coin : vValue) {
                setCoinsRet.insert(coin.second);
                nValueRet += coin.first;
            }
            return true;
        }
        if (nTotalLower < nTargetValue) {
            if (coinLowestLarger.second.first != nullptr) {
                setCoinsRet.insert(coinLowestLarger.second);
                nValueRet = coinLowestLarger.first;
                return true;
            }
            if (tryDenom == 0)
                continue;
            return false;
        }
        break;
    }

    std::stable_sort(vValue.begin(), vValue.end(),
                     [](const std::pair<CAmount, CSelectedCoin>& a, const std::pair<CAmount, CSelectedCoin>& b) {
                         return a.first > b.first;
                     });
    std::vector<char> vfBest;
    CAmount nBest;
    {
        CSubsetGenerator generator = random.NewSubsetGenerator();
        FindBestSubset(vValue, nTotalLower, nTargetValue, vfBest, nBest, generator);
    }
    if (nBest != nTargetValue && nTotalLower >= nTargetValue + CENT) {
        CSubsetGenerator generator = random.NewSubsetGenerator();
        FindBestSubset(vValue, nTotalLower, nTargetValue + CENT, vfBest, nBest, generator);
    }

    if (coinLowestLarger.second.first != nullptr &&
        ((nBest != nTargetValue && nBest < nTargetValue + CENT) || coinLowestLarger.first <= nBest)) {
        setCoinsRet.insert(coinLowestLarger.second);
        nValueRet = coinLowestLarger.first;
        return true;
    }

    std::string strBest = "CWallet::SelectCoinsMinConf best subset: ";
    for (size_t i = 0; i < vValue.size(); i++) {
        if (!vfBest[i])
            continue;
        setCoinsRet.insert(vValue[i].second);
        nValueRet += vValue[i].first;
        strBest += FormatAmount(vValue[i].first) + " ";
    }
    LogFormatted("%s - total %s\n", strBest, FormatAmount(nBest));
    return true;
}

bool CWallet::SelectCoins(const std::vector<COutput>& vCoins, const CAmount& nTargetValue,
                          CSelectedCoins& setCoinsRet, CAmount& nValueRet, const CCoinControl* coinControl) const
{
    if (coinControl != nullptr && coinControl->HasSelected()) {
        // The listing was already narrowed to the selection unless other inputs are allowed.
        for (const COutput& out : vCoins) {
            if (!out.fSpendable)
                continue;
            nValueRet += out.Value();
            setCoinsRet.insert(CSelectedCoin(out.tx, out.i));
        }
        return nValueRet >= nTargetValue;
    }
    return SelectCoinsMinConf(nTargetValue, 1, 6, vCoins, setCoinsRet, nValueRet) ||
           SelectCoinsMinConf(nTargetValue, 1, 1, vCoins, setCoinsRet, nValueRet) ||
           (bSpendZeroConfChange && SelectCoinsMinConf(nTargetValue, 0, 1, vCoins, setCoinsRet, nValueRet));
}

bool CWallet::SelectCoins(const CAmount& nTargetValue, CSelectedCoins& setCoinsRet, CAmount& nValueRet,
                          const CCoinControl* coinControl, AvailableCoinsType coinType, bool useIX) const
{
    std::vector<COutput> vCoins;
    AvailableCoins(vCoins, true, coinControl, false, coinType, useIX, 1);
    return SelectCoins(vCoins, nTargetValue, setCoinsRet, nValueRet, coinControl);
}
