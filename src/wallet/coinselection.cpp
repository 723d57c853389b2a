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

CSelectionRandom& DefaultSelectionRandom()
{
    static CSelectionRandom secure;
    return secure;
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
    return RandUniformInt(k + 1);
}

CSubsetGenerator CSelectionRandom::NewSubsetGenerator()
{
    return CSubsetGenerator::FromSecureSource();
}

void FindBestSubset(std::vector<std::pair<CAmount, CSelectedCoin>> vValue, const CAmount& nTotalLower,
                    const CAmount& nTargetValue, std::vector<char>& vfBest, CAmount& nBest, CSubsetGenerator& generator,
                    int iterations)
{
    std::vector<char> vfIncluded;
    vfBest.assign(vValue.size(), true);
    nBest = nTotalLower;
    for (int nRep = 0; nRep < iterations && nBest != nTargetValue; nRep++) {
        vfIncluded.assign(vValue.size(), false);
        CAmount nTotal = 0;
        bool fReachedTarget = false;
        for (int nPass = 0; nPass < 2 && !fReachedTarget; nPass++) {
            for (size_t i = 0; i < vValue.size(); i++) {
                const bool fTake = nPass == 0 ? (generator.Next() & 1) != 0 : !vfIncluded[i];
                if (!fTake)
                    continue;
                nTotal += vValue[i].first;
                vfIncluded[i] = true;
                if (nTotal >= nTargetValue) {
                    fReachedTarget = true;
                    if (nTotal < nBest) {
                        nBest = nTotal;
                        vfBest = vfIncluded;
                    }
                    nTotal -= vValue[i].first;
                    vfIncluded[i] = false;
                }
            }
        }
    }
}

bool CWallet::SelectCoinsMinConf(const CAmount& nTargetValue, int nConfMine, int nConfTheirs,
                                 std::vector<COutput> vCoins, CSelectedCoins& setCoinsRet, CAmount& nValueRet,
                                 CSelectionRandom* prandom) const
{
    CSelectionRandom& random = prandom != nullptr ? *prandom : DefaultSelectionRandom();
    setCoinsRet.clear();
    nValueRet = 0;
    std::pair<CAmount, CSelectedCoin> coinLowestLarger;
    coinLowestLarger.first = std::numeric_limits<CAmount>::max();
    coinLowestLarger.second.first = nullptr;
    std::vector<std::pair<CAmount, CSelectedCoin>> vValue;
    CAmount nTotalLower = 0;

    for (size_t k = 1; k < vCoins.size(); k++)
        std::swap(vCoins[k], vCoins[random.ShuffleIndex(static_cast<int>(k))]);
    // Mixing denominations last: the first pass keeps them for mixing where it can.
    std::stable_sort(vCoins.begin(), vCoins.end(), [](const COutput& a, const COutput& b) {
        return IsMixingDenomination(b.Value()) && !IsMixingDenomination(a.Value());
    });

    for (int tryDenom = 0; tryDenom < 2; tryDenom++) {
        LogIfCategory("selectcoins", "tryDenom: %d\n", tryDenom);
        vValue.clear();
        nTotalLower = 0;
        for (const COutput& output : vCoins) {
            if (!output.fSpendable)
                continue;
            const CWalletTx* pcoin = output.tx;
            const int nConfNeeded = pcoin->GetDebit(ISMINE_ALL) > 0 ? nConfMine : nConfTheirs;
            if (output.nDepth < nConfNeeded)
                continue;
            const CAmount n = output.Value();
            if (tryDenom == 0 && IsMixingDenomination(n))
                continue;
            const std::pair<CAmount, CSelectedCoin> coin(n, CSelectedCoin(pcoin, output.i));
            if (n == nTargetValue) {
                setCoinsRet.insert(coin.second);
                nValueRet = n;
                return true;
            }
            if (n < nTargetValue + CENT) {
                vValue.push_back(coin);
                nTotalLower += n;
            } else if (n < coinLowestLarger.first) {
                coinLowestLarger = coin;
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
