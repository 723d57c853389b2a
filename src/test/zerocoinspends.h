#ifndef ZELQUENT_TEST_ZEROCOINSPENDS_H
#define ZELQUENT_TEST_ZEROCOINSPENDS_H

// Honest coin spends made by the prover over the test coins, for the spend tests and the
// tool that hands spends to the model.

#include "zerocoinsetup.h"

#include "zerocoin/accumulator.h"
#include "zerocoin/coinspend.h"

struct SpendCase {
    const zerocoin::ZerocoinParams* paramsCoin;
    const zerocoin::ZerocoinParams* paramsAcc;
    zerocoin::Accumulator accumulator;
    zerocoin::CoinSpend spend;
};

/** A spend of coin under the parameter pair, against an accumulator of every version-2
 *  test coin and the coin itself. */
inline SpendCase MakeSpend(const zerocoin::ZerocoinParams* paramsCoin, const zerocoin::ZerocoinParams* paramsAcc,
                           const zerocoin::PrivateCoin& coin, zerocoin::SpendType spendType)
{
    zerocoin::Accumulator accumulator(paramsAcc, coin.GetPublicCoin().GetDenomination());
    zerocoin::AccumulatorWitness witness(paramsAcc, accumulator, coin.GetPublicCoin());
    for (const zerocoin::PrivateCoin& other : TestCoins().v2) {
        if (other.GetPublicCoin() == coin.GetPublicCoin()) continue;
        accumulator += other.GetPublicCoin();
        witness += other.GetPublicCoin();
    }
    accumulator += coin.GetPublicCoin();
    zerocoin::CoinSpend spend(paramsCoin, paramsAcc, coin, accumulator, 0x0badcafe, witness, uint256(0x1234567),
                              spendType);
    return {paramsCoin, paramsAcc, accumulator, spend};
}

#endif // ZELQUENT_TEST_ZEROCOINSPENDS_H
