/*
 * Runs the wallet's automatic spends and checks the limits on their settings. Both passes,
 * MultiSend and AutoCombineDust, lock cs_main and then cs_wallet, and go on only if
 * CanSpendAfterBlock agrees. MultiSend walks the available coins for rewards at one exact depth
 * and splits each among the vMultiSend entries, recording the height of its last send so that a
 * later pass does not serve that height again. AutoCombineDust takes the coins as grouped by
 * AvailableCoinsByAddress and pays a group back to its own address.
 */
#include "wallet/multisend.h"

#include "base58.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "logging.h"
#include "networkclock.h"
#include "script/standard.h"
#include "wallet/coincontrol.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include <map>
#include <set>
#include <vector>

bool MultiSendShareFits(int64_t nSum, int64_t nPercent)
{
    // After shares of 60 and 30, a share of 10 still fits (100) and one of 11 does not (101).
    return nPercent >= 1 && nPercent <= 100 && nSum >= 0 && nSum + nPercent <= 100;
}

int64_t SumMultiSendShares(const std::vector<std::pair<std::string, int>>& vEntries)
{
    int64_t nSum = 0;
    for (const auto& entry : vEntries)
        nSum += entry.second;
    return nSum;
}

bool CoinThresholdInRange(int64_t nCoins)
{
    // The limit is divided instead of nCoins being multiplied, so a huge setting cannot overflow
    // here. AutoCombineDust relies on this check before it multiplies by COIN.
    return nCoins >= 0 && nCoins <= Params().MaxMoneyOut() / COIN;
}

namespace
{
/** The passes run only on a recent tip and with keys that can sign. */
bool CanSpendAfterBlock(const CWallet& wallet) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // The null test must come first, as without a tip there is no block time to read. A tip 300
    // seconds behind the adjusted time still passes, one 301 seconds behind does not.
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr || pindexTip->GetBlockTime() < GetAdjustedTime() - 300)
        return false;
    return !wallet.IsLocked();
}
} // namespace

std::map<CBase58Address, std::vector<COutput>> CWallet::AvailableCoinsByAddress(bool fConfirmed,
                                                                                CAmount maxCoinValue)
{
    std::vector<COutput> vCoins;
    AvailableCoins(vCoins, fConfirmed, nullptr, false, COINS_ALL, false, 1);

    std::map<CBase58Address, std::vector<COutput>> mapCoins;
    for (const COutput& out : vCoins) {
        // The cap is inclusive, and a cap of zero or less lets coins of any value through.
        if (maxCoinValue > 0 && out.Value() > maxCoinValue)
            continue;
        CDestination dest;
        if (!ExtractDestination(out.tx->vout[out.i].scriptPubKey, dest))
            continue;
        mapCoins[CBase58Address(dest)].push_back(out);
    }
    return mapCoins;
}

bool CWallet::MultiSend()
{
    LOCK2(cs_main, cs_wallet);
    // Without entries there is nobody to forward to.
    if (vMultiSend.empty() || !CanSpendAfterBlock(*this))
        return false;

    const int nTipHeight = chainActive.Height();
    // The height is set only after a commit below, so a pass that sent nothing may run again at
    // the same height, while one that sent may not.
    if (nLastMultiSendHeight >= nTipHeight) {
        LogFormatted("Multisend: lastmultisendheight is higher than current best height\n");
        return false;
    }

    std::vector<COutput> vCoins;
    AvailableCoins(vCoins, true, nullptr, false, COINS_ALL, false, 1);
    bool fStakeSent = false;
    bool fMasternodeSent = false;
    // A split stake's two outputs carry one reward: it is forwarded once.
    std::set<uint256> setStakesForwarded;
    // With a maturity of 100 the one depth that qualifies is 101; a reward at 100 or 102 is passed
    // over.
    const int nMaturedDepth = Params().CoinbaseMaturity() + 1;

    for (const COutput& out : vCoins) {
        // A reward is forwarded exactly in the block where it matures.
        if (out.tx->GetDepthInMainChain(true) != nMaturedDepth)
            continue;
        const uint256 hashTx = out.tx->GetHash();
        const COutPoint outpoint(hashTx, out.i);
        // The masternode rule takes precedence, so one output is not handled under both. With
        // masternode forwarding off, the same output in a coin stake falls under the stake rule.
        const bool fSendOnMasternode = fMultiSendMasternodeReward && outpoint.IsMasternodeRewardOutput(*out.tx);
        const bool fSendOnStake = fMultiSendStake && out.tx->IsCoinStake() && !fSendOnMasternode;
        if (!fSendOnMasternode && !fSendOnStake)
            continue;
        if (fSendOnStake && setStakesForwarded.count(hashTx) != 0)
            continue;

        CDestination destSource;
        if (!ExtractDestination(out.tx->vout[out.i].scriptPubKey, destSource)) {
            LogFormatted("Multisend: failed to extract destination\n");
            continue;
        }
        const std::string strSource = CBase58Address(destSource).ToString();
        // One disabled source ends the whole pass, not just this output; what was committed
        // earlier in the loop stays sent.
        for (const std::string& strDisabled : vDisabledAddresses) {
            if (strDisabled == strSource) {
                LogFormatted("Multisend: disabled address preventing multisend\n");
                return false;
            }
        }

        CCoinControl coinControl;
        coinControl.Select(outpoint);
        coinControl.destChange = destSource;
        CReserveKey reservekey(this);
        CAmount nFeeRet = 0;

        // A masternode's share comes from its own output; a stake's from what the whole
        // coin-stake brought in.
        const CAmount nReward = fSendOnMasternode
                                    ? out.Value()
                                    : out.tx->GetCredit(ISMINE_SPENDABLE) - out.tx->GetDebit(ISMINE_SPENDABLE);
        // A coin stake that spends 1000 and brings in 1005 has a reward of 5. One that brings in
        // less than it spends gives a negative reward, which is outside the money range.
        if (!MoneyRange(nReward))
            continue;
        std::vector<std::pair<CScript, CAmount>> vecSend;
        for (const auto& entry : vMultiSend) {
            const CScript scriptTo = GetScriptForDestination(CBase58Address(entry.first).Get());
            vecSend.emplace_back(scriptTo, nReward * entry.second / 100);
        }

        // A trial run for the fee only.
        CWalletTx wtxScratch;
        std::string strError;
        CreateTransaction(vecSend, wtxScratch, reservekey, nFeeRet, strError, &coinControl, COINS_ALL, false, 0);
        // The last entry alone bears the fee: with a trial fee of 10000 and the margin of 500 its
        // share shrinks by 10500, while the others keep their full percentage. The test comes
        // before the subtraction so that the share cannot turn negative.
        const CAmount nLastDeduction = nFeeRet + MULTISEND_FEE_MARGIN;
        if (vecSend.back().second < nLastDeduction) {
            LogFormatted("%s: fee of %d is too large to insert into last output\n", "MultiSend", nLastDeduction);
            return false;
        }
        vecSend.back().second -= nLastDeduction;

        CWalletTx wtx;
        if (!CreateTransaction(vecSend, wtx, reservekey, nFeeRet, strError, &coinControl, COINS_ALL, false, 0)) {
            LogFormatted("MultiSend createtransaction failed\n");
            return false;
        }
        if (!CommitTransaction(wtx, reservekey, "tx")) {
            LogFormatted("MultiSend transaction commit failed\n");
            return false;
        }

        fMultiSendNotify = true;
        // Saved with the two switches, so a restart does not forget the height. A failed write is
        // only logged, because the transaction is already committed.
        nLastMultiSendHeight = nTipHeight;
        if (fFileBacked && !CWalletDB(strWalletFile).WriteMSettings(fMultiSendStake, fMultiSendMasternodeReward,
                                                                    nLastMultiSendHeight))
            LogFormatted("Failed to write MultiSend setting to DB\n");
        LogFormatted("MultiSend successfully sent\n");

        if (fSendOnStake) {
            fStakeSent = true;
            setStakesForwarded.insert(hashTx);
        } else {
            fMasternodeSent = true;
        }
        // Ends the pass once a reward of each enabled kind has gone out.
        if ((fStakeSent && fMasternodeSent) || (fStakeSent && !fMultiSendMasternodeReward) ||
            (fMasternodeSent && !fMultiSendStake))
            return true;
    }
    return true;
}

void CWallet::AutoCombineDust()
{
    LOCK2(cs_main, cs_wallet);
    if (!CanSpendAfterBlock(*this))
        return;

    const CAmount nThresholdCoins = nAutoCombineThreshold;
    if (!CoinThresholdInRange(nThresholdCoins))
        return;
    const CAmount nThreshold = nThresholdCoins * COIN;
    const int nMaturity = Params().CoinbaseMaturity();

    for (const auto& coinsOfAddress : AvailableCoinsByAddress(true, nThreshold)) {
        CCoinControl coinControl;
        CAmount nTotalRewardsValue = 0;
        unsigned int nSelected = 0;
        unsigned int nSizeEstimate = COMBINE_SIZE_START;
        bool fMaxSize = false;
        for (const COutput& out : coinsOfAddress.second) {
            if (!out.fSpendable)
                continue;
            // A coin stake first qualifies at the maturity plus one, the depth at which MultiSend
            // forwards it.
            if (out.tx->IsCoinStake() && out.tx->GetDepthInMainChain(true) <= nMaturity)
                continue;
            coinControl.Select(COutPoint(out.tx->GetHash(), out.i));
            nSelected++;
            nTotalRewardsValue += out.Value();
            // Combine up to the threshold, not far above it.
            if (nTotalRewardsValue > nThreshold)
                break;
            // Starting from 90 with 190 per input, the estimate reaches 99840 at the 525th coin,
            // which is the first to pass the limit of 99800.
            nSizeEstimate += COMBINE_SIZE_PER_INPUT;
            if (nSizeEstimate >= COMBINE_SIZE_MAX) {
                fMaxSize = true;
                break;
            }
        }
        if (nSelected < 2)
            continue;

        // Paid back to the same address with a tenth kept as margin; the change pays the
        // same script and so joins that output.
        const CScript scriptAddress = GetScriptForDestination(coinsOfAddress.first.Get());
        CDestination destChange;
        if (!ExtractDestination(scriptAddress, destChange)) {
            LogFormatted("AutoCombineDust: failed to extract destination\n");
            continue;
        }
        coinControl.destChange = destChange;
        // Of a total of 1000 base units the output asks for 900, which leaves 100 for the fee and
        // the change.
        const std::vector<std::pair<CScript, CAmount>> vecSend = {
            {scriptAddress, nTotalRewardsValue - nTotalRewardsValue / 10}};

        CWalletTx wtx;
        CReserveKey reservekey(this);
        CAmount nFeeRet = 0;
        std::string strError;
        // A failure here only skips this address, whereas in MultiSend it ends the pass.
        if (!CreateTransaction(vecSend, wtx, reservekey, nFeeRet, strError, &coinControl, COINS_ALL, false, 0)) {
            LogFormatted("AutoCombineDust createtransaction failed, reason: %s\n", strError);
            continue;
        }
        // Small sets are combined only when that costs no fee.
        if (!fMaxSize && nTotalRewardsValue < nThreshold && nFeeRet > 0)
            continue;
        if (!CommitTransaction(wtx, reservekey, "tx"))
            LogFormatted("AutoCombineDust transaction commit failed\n");
        else
            LogFormatted("AutoCombineDust sent transaction\n");
    }
}
