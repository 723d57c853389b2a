#ifndef ZELQUENT_WALLET_AVAILABLECOINS_H
#define ZELQUENT_WALLET_AVAILABLECOINS_H

// The wallet's spendable-output listing: one COutput per unspent output that passes the
// filters of CWallet::AvailableCoins (finality, trust, maturity, depth, coin type,
// ownership, locks, coin control). The pointers stay valid while the caller holds
// cs_main and cs_wallet.

#include "amount.h"

#include <cstdint>
#include <string>

class CWalletTx;

/** The coin-type filter; any value other than 2 to 6 acts like COINS_ALL. */
enum AvailableCoinsType : int32_t {
    COINS_ALL = 1,
    COINS_DENOMINATED = 2,
    COINS_NOT_MN_COLLATERAL = 3,
    COINS_NONDENOMINATED_NOT_MN_COLLATERAL = 4,
    COINS_MN_COLLATERAL = 5,
    COINS_STAKABLE = 6,
};

/** One of the mixing denominations (5000.1, 1000.01, 100.001, 10.0001, 1.00001, 0.100001). */
bool IsMixingDenomination(CAmount nValue);
/** Two, three or four times the mixing collateral of 10 coins. */
bool IsMixingCollateralAmount(CAmount nValue);

/** A candidate output: the wallet transaction (in mapWallet, not owned) and its index. */
class COutput
{
public:
    const CWalletTx* tx;
    int i;
    /** Depth when listed, without the instant-lock bonus. */
    int nDepth;
    /** Only the spendable ownership class: the wallet holds every key it needs to sign. */
    bool fSpendable;

private:
    // Beside fSpendable: 32 bytes in all, for listings of many thousands.
    int8_t nFromMe;

public:

    COutput(const CWalletTx* txIn, int iIn, int nDepthIn, bool fSpendableIn);
    /** Listed from what the wallet keeps: the value, and whether the transaction spends
     *  the wallet's outputs (1 or 0; -1 not known). */
    COutput(const CWalletTx* txIn, int iIn, int nDepthIn, bool fSpendableIn, CAmount nValueIn, int nFromMeIn);
    /** The output's value, read when listed: selection reads it for every candidate, and
     *  reading it through tx would visit each transaction again. */
    CAmount Value() const { return nValue; }
    /** Whether the transaction has a debit for the wallet (GetDebit(ISMINE_ALL) > 0), from
     *  the listing where known, else asked. */
    bool FromMe() const;
    /** The listing's answer only: 1 or 0, or -1 when it did not know. */
    int KnownFromMe() const { return nFromMe; }
    std::string ToString() const;

private:
    CAmount nValue;
};

#endif // ZELQUENT_WALLET_AVAILABLECOINS_H
