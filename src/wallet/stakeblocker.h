#ifndef ZELQUENT_WALLET_STAKEBLOCKER_H
#define ZELQUENT_WALLET_STAKEBLOCKER_H

// Why the wallet cannot stake now, in the words that `generate` answers with and the
// staking thread logs: without them both only say that no block was made.

#include "amount.h"

#include <string>

class CWallet;

/** What stands in the way of a stake, first reason first; NONE when nothing in the
 *  wallet does (the kernel search just found no hit). */
enum class StakeBlocker {
    NONE,
    WALLET_LOCKED,      //!< encrypted and locked (unlocked for staking only is not locked)
    NO_COINS,           //!< nothing at all: no confirmed, unconfirmed or immature coin, no zerocoin
    RESERVE,            //!< a positive balance not above the reserve balance
    NO_OLD_ENOUGH_COIN, //!< coins, but none the stake search may take yet (age, depth, locked outputs)
};

/** What the wallet holds for staking. */
struct CStakeHoldings {
    bool fLocked = false;
    bool fHaveCoins = false;
    CAmount nBalance = 0;
    CAmount nReserveBalance = 0;
    /** The mintable-coins test passes and the stake selection finds an output. */
    bool fHaveStakeableCoins = false;
};

StakeBlocker GetStakeBlocker(const CStakeHoldings& holdings);

/** The words for a blocker; empty for NONE. */
std::string StakeBlockerText(StakeBlocker blocker);

/** The wallet's holdings now (under cs_main and the wallet's lock; walks its coins). */
CStakeHoldings ReadStakeHoldings(CWallet& wallet);

/** StakeBlockerText of the wallet's holdings now. */
std::string WhyNoStake(CWallet& wallet);

#endif // ZELQUENT_WALLET_STAKEBLOCKER_H
