/*
 * Explains why the wallet is not staking by taking a snapshot of its holdings and testing it
 * against an ordered list of obstacles. WhyNoStake chains the three steps; the choice itself needs
 * no wallet or lock, since it works on the snapshot alone.
 */
#include "wallet/stakeblocker.h"

#include "chainlocks.h"
#include "chainstate.h"
#include "stakeinput.h"
#include "sync.h"
#include "wallet/wallet.h"

#include <list>
#include <memory>

StakeBlocker GetStakeBlocker(const CStakeHoldings& h)
{
    if (h.fLocked)
        return StakeBlocker::WALLET_LOCKED;
    if (!h.fHaveCoins)
        return StakeBlocker::NO_COINS;
    // Equality blocks too: a balance of 100 with a reserve of 100 leaves nothing to stake. A zero
    // balance passes on, so coins that are merely immature are reported as not old enough.
    if (h.nBalance > 0 && h.nBalance <= h.nReserveBalance)
        return StakeBlocker::RESERVE;
    if (!h.fHaveStakeableCoins)
        return StakeBlocker::NO_OLD_ENOUGH_COIN;
    return StakeBlocker::NONE;
}

std::string StakeBlockerText(StakeBlocker blocker)
{
    switch (blocker) {
    case StakeBlocker::NONE:
        break;
    case StakeBlocker::WALLET_LOCKED:
        return "the wallet is locked";
    case StakeBlocker::NO_COINS:
        return "the wallet has no coin to stake";
    case StakeBlocker::RESERVE:
        return "the balance is not above the reserve balance";
    case StakeBlocker::NO_OLD_ENOUGH_COIN:
        return "no coin is old enough to stake yet";
    }
    return "";
}

CStakeHoldings ReadStakeHoldings(CWallet& wallet)
{
    LOCK2(cs_main, wallet.cs_wallet);
    CStakeHoldings h;
    h.fLocked = wallet.IsLocked();
    h.nBalance = wallet.GetBalance();
    h.nReserveBalance = nReserveBalance;
    h.fHaveCoins = h.nBalance > 0 || wallet.GetUnconfirmedBalance() > 0 || wallet.GetImmatureBalance() > 0 ||
                   wallet.GetZerocoinBalance(false) > 0;
    // If this test fails, fHaveStakeableCoins keeps its default of false and the selection is
    // skipped.
    if (wallet.MintableCoins()) {
        std::list<std::unique_ptr<CStakeInput>> listInputs;
        wallet.SelectStakeCoins(listInputs, h.nBalance - h.nReserveBalance, false);
        h.fHaveStakeableCoins = !listInputs.empty();
    }
    return h;
}

std::string WhyNoStake(CWallet& wallet)
{
    return StakeBlockerText(GetStakeBlocker(ReadStakeHoldings(wallet)));
}
