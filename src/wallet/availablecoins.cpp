#include "wallet/availablecoins.h"

#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/obfuscationpool.h"
#include "networkclock.h"
#include "textformat.h"
#include "txchecks.h"
#include "util.h"
#include "utilmoneystr.h"
#include "wallet/coincontrol.h"
#include "wallet/coinselection.h"
#include "wallet/wallet.h"
#include "wallet/walletcrosscheck.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr CAmount MIXING_DENOMINATIONS[] = {
    500010000000, 100001000000, 10000100000, 1000010000, 100001000, 10000100,
};

const CAmount MIXING_COLLATERAL = 10 * COIN;

/** Whether an output of nValue passes the coin-type filter. */
bool QualifiesForType(CAmount nValue, bool fZerocoinMint, AvailableCoinsType nCoinType, bool fMasterNode)
{
    const bool fCollateral = fMasterNode && nValue == MASTERNODE_COLLATERAL;
    switch (nCoinType) {
    case COINS_DENOMINATED:
        return IsMixingDenomination(nValue);
    case COINS_NOT_MN_COLLATERAL:
        return !fCollateral;
    case COINS_NONDENOMINATED_NOT_MN_COLLATERAL:
        return !IsMixingCollateralAmount(nValue) && !IsMixingDenomination(nValue) && !fCollateral;
    case COINS_MN_COLLATERAL:
        return nValue == MASTERNODE_COLLATERAL;
    case COINS_STAKABLE:
        return !fZerocoinMint;
    default:
        return true;
    }
}

} // namespace

bool IsMixingDenomination(CAmount nValue)
{
    // A switch, which the compiler makes a few comparisons: selection asks it of every
    // candidate.
    switch (nValue) {
    case MIXING_DENOMINATIONS[0]:
    case MIXING_DENOMINATIONS[1]:
    case MIXING_DENOMINATIONS[2]:
    case MIXING_DENOMINATIONS[3]:
    case MIXING_DENOMINATIONS[4]:
    case MIXING_DENOMINATIONS[5]:
        return true;
    default:
        return false;
    }
}

bool IsMixingCollateralAmount(CAmount nValue)
{
    return nValue == 2 * MIXING_COLLATERAL || nValue == 3 * MIXING_COLLATERAL || nValue == 4 * MIXING_COLLATERAL;
}

COutput::COutput(const CWalletTx* txIn, int iIn, int nDepthIn, bool fSpendableIn)
    : tx(txIn), i(iIn), nDepth(nDepthIn), fSpendable(fSpendableIn), nFromMe(-1), nValue(txIn->vout[iIn].nValue)
{
}

COutput::COutput(const CWalletTx* txIn, int iIn, int nDepthIn, bool fSpendableIn, CAmount nValueIn, int nFromMeIn)
    : tx(txIn), i(iIn), nDepth(nDepthIn), fSpendable(fSpendableIn), nFromMe(static_cast<int8_t>(nFromMeIn)),
      nValue(nValueIn)
{
}

bool COutput::FromMe() const
{
    return nFromMe >= 0 ? nFromMe == 1 : tx->GetDebit(ISMINE_ALL) > 0;
}

std::string COutput::ToString() const
{
    return FormatToString("COutput(%s, %d, %d) [%s]", tx->GetHash().ToString().substr(0, 10), i, nDepth,
                         FormatAmount(Value()));
}

/** The filters of one listing, with the one height and time of its walk (as for a block
 *  built now). */
class CListingFilter
{
public:
    CListingFilter(const CWallet& walletIn, bool fOnlyConfirmedIn, const CCoinControl* coinControlIn,
                   bool fIncludeZeroValueIn, AvailableCoinsType nCoinTypeIn, bool fUseIXIn, int nWatchonlyConfigIn)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main)
        : wallet(walletIn), fOnlyConfirmed(fOnlyConfirmedIn), coinControl(coinControlIn),
          fIncludeZeroValue(fIncludeZeroValueIn), nCoinType(nCoinTypeIn), fUseIX(fUseIXIn),
          nWatchonlyConfig(nWatchonlyConfigIn), fMasterNode(GetArgBool("-masternode", false)),
          fOnlySelected(coinControlIn != nullptr && coinControlIn->HasSelected() && !coinControlIn->fAllowOtherInputs),
          nNextHeight(chainActive.Height() + 1), nNow(GetAdjustedTime())
    {
    }

    /** Whether the outputs of pcoin may be listed, at the depth set (without the instant-lock
     *  bonus; -1 in no block and not in the memory pool). */
    bool TxDepth(const CWalletTx& wtx, int& nDepth) const EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        if (!IsFinalTx(wtx, nNextHeight, nNow))
            return false;
        nDepth = wtx.GetDepthInMainChain(false);
        const int nDepthIX = wtx.WithLockDepth(nDepth);
        if (fOnlyConfirmed && !wtx.IsTrustedFinal(nDepthIX))
            return false;
        if ((wtx.IsCoinBase() || wtx.IsCoinStake()) && CWalletTx::BlocksToMaturityAtDepth(nDepthIX) > 0)
            return false;
        return DeepEnough(nDepth);
    }

    bool DeepEnough(int nDepth) const { return !(fUseIX && nDepth < 6); }

    /** The tests of an owned output by its value and class. */
    bool Output(CAmount nValue, bool fZerocoinMint, IsMineType mine) const
    {
        if (!QualifiesForType(nValue, fZerocoinMint, nCoinType, fMasterNode))
            return false;
        const bool fKeyClass = mine == ISMINE_MULTISIG || mine == ISMINE_SPENDABLE;
        if ((fKeyClass && nWatchonlyConfig == 2) || (mine == ISMINE_WATCH_ONLY && nWatchonlyConfig == 1))
            return false;
        return !(nValue <= 0 && !fIncludeZeroValue);
    }

    /** Whether Selectable needs the output's txid: some coin is locked, or coin control
     *  narrows the listing. */
    bool NeedsId() const
    {
        AssertLockHeld(wallet.cs_wallet);
        return (nCoinType != COINS_MN_COLLATERAL && !wallet.setLockedCoins.empty()) || fOnlySelected;
    }

    /** Not locked (unless collateral is listed) and, where coin control narrows the
     *  listing, selected. */
    bool Selectable(const uint256& wtxid, unsigned int i) const
    {
        AssertLockHeld(wallet.cs_wallet);
        if (nCoinType != COINS_MN_COLLATERAL && wallet.IsLockedCoin(wtxid, i))
            return false;
        return !(fOnlySelected && !coinControl->IsSelected(wtxid, i));
    }

private:
    const CWallet& wallet;
    const bool fOnlyConfirmed;
    const CCoinControl* const coinControl;
    const bool fIncludeZeroValue;
    const AvailableCoinsType nCoinType;
    const bool fUseIX;
    const int nWatchonlyConfig;
    const bool fMasterNode;
    const bool fOnlySelected;
    const int nNextHeight;
    const int64_t nNow;
};

namespace {

/** Whether each kept record is listed, and at what depth, with one height and the
 *  questions of a live transaction asked once for its outputs together. */
class CRecordListing
{
public:
    CRecordListing(const CWallet& walletIn, const CListingFilter& filterIn) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
        : wallet(walletIn), filter(filterIn), nTipHeight(chainActive.Height()), fNeedsId(filterIn.NeedsId())
    {
    }

    /** The caller holds the wallet's cs_wallet too (the analysis cannot tell it is this
     *  listing's). */
    bool Listed(const CWalletCoins::Record& record, int& nDepth) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        AssertLockHeld(wallet.cs_wallet);
        if (record.nClass == CWalletCoins::SETTLED) {
            nDepth = nTipHeight - record.nHeight + 1;
            if (!filter.DeepEnough(nDepth))
                return false;
        } else {
            if (record.tx != pwtxAsked) {
                pwtxAsked = record.tx;
                fTxListed = filter.TxDepth(*record.tx, nTxDepth);
            }
            if (!fTxListed)
                return false;
            nDepth = nTxDepth;
        }
        if (!filter.Output(record.nValue, record.fZerocoinMint, static_cast<IsMineType>(record.nMine)))
            return false;
        // The transaction itself is read only where a test needs its id.
        if (fNeedsId && !filter.Selectable(record.tx->GetHash(), record.n))
            return false;
        return !(record.nState == CWalletCoins::PENDING && wallet.IsSpent(record.tx->GetHash(), record.n));
    }

    static COutput Output(const CWalletCoins::Record& record, int nDepth)
    {
        // A multisig-class output lacks keys: listing it as spendable would end in a
        // signing failure after the fee loop.
        return COutput(record.tx, static_cast<int>(record.n), nDepth, record.nMine == ISMINE_SPENDABLE,
                       record.nValue, record.nFromMe);
    }

private:
    const CWallet& wallet;
    const CListingFilter& filter;
    const int nTipHeight;
    const bool fNeedsId;
    const CWalletTx* pwtxAsked = nullptr;
    bool fTxListed = false;
    int nTxDepth = 0;
};

} // namespace

void CWallet::AvailableCoins(std::vector<COutput>& vCoins, bool fOnlyConfirmed, const CCoinControl* coinControl,
                             bool fIncludeZeroValue, AvailableCoinsType nCoinType, bool fUseIX,
                             int nWatchonlyConfig) const
{
    vCoins.clear();
    LOCK2(cs_main, cs_wallet);
    const CListingFilter filter(*this, fOnlyConfirmed, coinControl, fIncludeZeroValue, nCoinType, fUseIX,
                                nWatchonlyConfig);
    const CWalletCoins& coinsNow = CurrentCoins();
    vCoins.reserve(coinsNow.RecordCount());
    CRecordListing listing(*this, filter);
    coinsNow.ForEachRecord([&](const CWalletCoins::Record& record) {
        AssertLockHeld(cs_main);
        AssertLockHeld(cs_wallet);
        int nDepth;
        if (listing.Listed(record, nDepth))
            vCoins.push_back(CRecordListing::Output(record, nDepth));
    });
    if (WalletCrossCheckOn()) {
        std::vector<COutput> vWalked;
        AvailableCoinsByWalk(vWalked, filter);
        CrossCheckListing(vCoins, vWalked);
    }
}

bool CWallet::SelectionCandidates(std::vector<COutput>& vCoins, CAmount nTargetValue,
                                  const CCoinControl* coinControl, AvailableCoinsType nCoinType, bool fUseIX) const
{
    // A selection is taken whole from the listing.
    if (coinControl != nullptr && coinControl->HasSelected())
        return false;
    LOCK2(cs_main, cs_wallet);
    const CWalletCoins& coinsNow = CurrentCoins();
    // A debit to be asked keeps every candidate in the selection's shuffle.
    if (coinsNow.UnknownFromMe() != 0)
        return false;
    const CListingFilter filter(*this, true, coinControl, false, nCoinType, fUseIX, 1);
    CRecordListing listing(*this, filter);
    // The live outputs, few, all of them.
    std::vector<std::pair<const CWalletCoins::Record*, int>> vLive;
    for (const CWalletCoins::Record& record : coinsNow.LiveRecords()) {
        int nDepth;
        if (!listing.Listed(record, nDepth))
            continue;
        if (record.nFromMe < 0)
            return false;
        vLive.emplace_back(&record, nDepth);
    }
    // The settled outputs below the target plus CENT, which the exact match and the subset
    // search read, and above it those of the lowest values that a pass can take: the first
    // pass takes outputs 6 deep or of the wallet's own transactions (the index's deep part),
    // the others every spendable one, and each looks for the lowest value among all and
    // among those that are no mixing denomination. The outputs above it of other values
    // no pass takes.
    const std::vector<CWalletCoins::Record>& vSettled = coinsNow.Settled();
    const CWalletCoins::ValueIndex& index = coinsNow.ByValue(chainActive.Height(), 6);
    const CAmount nLarge = nTargetValue + CENT;
    std::vector<std::pair<uint32_t, int>> vPicked;
    // Each part of the index on its own: the lowest values of both parts, with every
    // output of those values, hold the lowest of all with theirs.
    for (const bool fDeepPart : {true, false}) {
        const std::vector<CWalletCoins::ValueEntry>& vPart = fDeepPart ? index.vDeep : index.vShallow;
        auto it = std::lower_bound(vPart.begin(), vPart.end(), nLarge,
                                   [](const CWalletCoins::ValueEntry& e, CAmount n) { return e.nValue < n; });
        for (auto itSmall = vPart.begin(); itSmall != it; ++itSmall) {
            int nDepth;
            if (listing.Listed(vSettled[itSmall->nPos], nDepth))
                vPicked.emplace_back(itSmall->nPos, nDepth);
        }
        // The lowest value of any output, and of one that is no mixing denomination.
        CAmount nLowest = std::numeric_limits<CAmount>::max();
        CAmount nLowestPlain = std::numeric_limits<CAmount>::max();
        for (; it != vPart.end() && !(nLowestPlain != std::numeric_limits<CAmount>::max() && it->nValue > nLowestPlain);
             ++it) {
            const CWalletCoins::Record& record = vSettled[it->nPos];
            int nDepth;
            if (record.nMine != ISMINE_SPENDABLE || !listing.Listed(record, nDepth))
                continue;
            if (nLowest == std::numeric_limits<CAmount>::max())
                nLowest = record.nValue;
            if (nLowestPlain == std::numeric_limits<CAmount>::max() && !IsMixingDenomination(record.nValue))
                nLowestPlain = record.nValue;
            if (record.nValue == nLowest || record.nValue == nLowestPlain)
                vPicked.emplace_back(it->nPos, nDepth);
        }
    }
    // In the listing's order: the settled ones by position, the live ones between.
    std::sort(vPicked.begin(), vPicked.end());
    vCoins.clear();
    vCoins.reserve(vPicked.size() + vLive.size());
    size_t nLive = 0;
    for (const auto& picked : vPicked) {
        const CWalletCoins::Record& record = vSettled[picked.first];
        for (; nLive < vLive.size() && CWalletCoins::Before(*vLive[nLive].first, record); nLive++)
            vCoins.push_back(CRecordListing::Output(*vLive[nLive].first, vLive[nLive].second));
        vCoins.push_back(CRecordListing::Output(record, picked.second));
    }
    for (; nLive < vLive.size(); nLive++)
        vCoins.push_back(CRecordListing::Output(*vLive[nLive].first, vLive[nLive].second));
    if (WalletCrossCheckOn()) {
        std::vector<COutput> vListing;
        AvailableCoins(vListing, true, coinControl, false, nCoinType, fUseIX, 1);
        CrossCheckCandidates(vCoins, vListing, nTargetValue);
    }
    return true;
}

void CWallet::AvailableCoinsByWalk(std::vector<COutput>& vCoins, const CListingFilter& filter) const
{
    vCoins.reserve(mapWallet.size());
    mapWallet.Walk([&](const CWalletTxMap::value_type& entry) {
        AssertLockHeld(cs_main);
        const uint256& wtxid = entry.first;
        const CWalletTx* pcoin = &entry.second;
        int nDepth;
        if (!filter.TxDepth(*pcoin, nDepth))
            return;
        for (unsigned int i = 0; i < pcoin->vout.size(); i++) {
            const CTxOut& txout = pcoin->vout[i];
            const IsMineType mine = pcoin->OutputIsMine(i);
            if (mine == ISMINE_NO || IsSpent(wtxid, i))
                continue;
            if (!filter.Output(txout.nValue, txout.IsZerocoinMint(), mine) || !filter.Selectable(wtxid, i))
                continue;
            vCoins.emplace_back(pcoin, static_cast<int>(i), nDepth, mine == ISMINE_SPENDABLE);
        }
    }, [](const CWalletTxMap::value_type& entry) {
        const CWalletTx& wtx = entry.second;
        CWalletTxMap::AskFor(wtx.vout.data(), wtx.vout.data() + wtx.vout.size());
        CWalletTxMap::AskFor(wtx.vOutputMine.data(), wtx.vOutputMine.data() + wtx.vOutputMine.size());
    });
}
