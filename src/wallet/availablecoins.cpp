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
#include "wallet/wallet.h"

#include <algorithm>

namespace {

const CAmount MIXING_DENOMINATIONS[] = {
    500010000000, 100001000000, 10000100000, 1000010000, 100001000, 10000100,
};

const CAmount MIXING_COLLATERAL = 10 * COIN;

/** Whether an output of nValue passes the coin-type filter. */
bool QualifiesForType(const CTxOut& txout, AvailableCoinsType nCoinType, bool fMasterNode)
{
    const CAmount nValue = txout.nValue;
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
        return !txout.IsZerocoinMint();
    default:
        return true;
    }
}

} // namespace

bool IsMixingDenomination(CAmount nValue)
{
    return std::find(std::begin(MIXING_DENOMINATIONS), std::end(MIXING_DENOMINATIONS), nValue) !=
           std::end(MIXING_DENOMINATIONS);
}

bool IsMixingCollateralAmount(CAmount nValue)
{
    return nValue == 2 * MIXING_COLLATERAL || nValue == 3 * MIXING_COLLATERAL || nValue == 4 * MIXING_COLLATERAL;
}

COutput::COutput(const CWalletTx* txIn, int iIn, int nDepthIn, bool fSpendableIn)
    : tx(txIn), i(iIn), nDepth(nDepthIn), fSpendable(fSpendableIn), nValue(txIn->vout[iIn].nValue)
{
}

std::string COutput::ToString() const
{
    return FormatToString("COutput(%s, %d, %d) [%s]", tx->GetHash().ToString().substr(0, 10), i, nDepth,
                         FormatAmount(Value()));
}

void CWallet::AvailableCoins(std::vector<COutput>& vCoins, bool fOnlyConfirmed, const CCoinControl* coinControl,
                             bool fIncludeZeroValue, AvailableCoinsType nCoinType, bool fUseIX,
                             int nWatchonlyConfig) const
{
    vCoins.clear();
    const bool fMasterNode = GetArgBool("-masternode", false);
    const bool fOnlySelected = coinControl != nullptr && coinControl->HasSelected() && !coinControl->fAllowOtherInputs;
    LOCK2(cs_main, cs_wallet);
    // One height and time for the whole walk, as for a block built now.
    const int nNextHeight = chainActive.Height() + 1;
    const int64_t nNow = GetAdjustedTime();
    vCoins.reserve(mapWallet.size());
    mapWallet.Walk([&](const CWalletTxMap::value_type& entry) {
        AssertLockHeld(cs_main);
        const uint256& wtxid = entry.first;
        const CWalletTx* pcoin = &entry.second;
        if (!IsFinalTx(*pcoin, nNextHeight, nNow))
            return;
        // Each depth once (-1 in no block and not in the memory pool).
        const int nDepth = pcoin->GetDepthInMainChain(false);
        const int nDepthIX = pcoin->WithLockDepth(nDepth);
        if (fOnlyConfirmed && !pcoin->IsTrustedFinal(nDepthIX))
            return;
        if ((pcoin->IsCoinBase() || pcoin->IsCoinStake()) && CWalletTx::BlocksToMaturityAtDepth(nDepthIX) > 0)
            return;
        if (fUseIX && nDepth < 6)
            return;
        for (unsigned int i = 0; i < pcoin->vout.size(); i++) {
            const CTxOut& txout = pcoin->vout[i];
            if (!QualifiesForType(txout, nCoinType, fMasterNode))
                continue;
            const IsMineType mine = pcoin->OutputIsMine(i);
            if (mine == ISMINE_NO || IsSpent(wtxid, i))
                continue;
            const bool fKeyClass = mine == ISMINE_MULTISIG || mine == ISMINE_SPENDABLE;
            if ((fKeyClass && nWatchonlyConfig == 2) || (mine == ISMINE_WATCH_ONLY && nWatchonlyConfig == 1))
                continue;
            if (nCoinType != COINS_MN_COLLATERAL && IsLockedCoin(wtxid, i))
                continue;
            if (txout.nValue <= 0 && !fIncludeZeroValue)
                continue;
            if (fOnlySelected && !coinControl->IsSelected(wtxid, i))
                continue;
            // A multisig-class output lacks keys: listing it as spendable would end in a
            // signing failure after the fee loop.
            vCoins.emplace_back(pcoin, static_cast<int>(i), nDepth, mine == ISMINE_SPENDABLE);
        }
    }, [](const CWalletTxMap::value_type& entry) {
        const CWalletTx& wtx = entry.second;
        CWalletTxMap::AskFor(wtx.vout.data(), wtx.vout.data() + wtx.vout.size());
        CWalletTxMap::AskFor(wtx.vOutputMine.data(), wtx.vOutputMine.data() + wtx.vOutputMine.size());
    });
}
