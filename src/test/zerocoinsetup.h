#ifndef ZELQUENT_TEST_ZEROCOINSETUP_H
#define ZELQUENT_TEST_ZEROCOINSETUP_H

// The chain's two zerocoin parameter sets and a few coins minted under them, built once
// per test program (deriving a set takes seconds, minting a coin a prime search) and
// never changed afterwards, so no test sees state another one left.

#include "chainparams.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/coin.h"
#include "zerocoin/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

inline const zerocoin::ZerocoinParams* ZerocoinParamsV1()
{
    return Params(CBaseChainParams::MAIN).GetZerocoinParams(true);
}

inline const zerocoin::ZerocoinParams* ZerocoinParamsV2()
{
    return Params(CBaseChainParams::MAIN).GetZerocoinParams(false);
}

/** A big number from a hexadecimal text; fails the test on a bad text. */
inline CBigNum HexNum(const char* text)
{
    CBigNum n;
    EXPECT_EQ(n.SetHex(text), 0) << text;
    return n;
}

/** The text of the std::runtime_error f throws; "(nothing thrown)" when it returns. */
inline std::string ThrownText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

/** Four version-2 coins of denomination 10 minted under the version-2 set, and one
 *  version-1 coin (a random serial below the order, randomness moved until the value is
 *  a prime in range). Needs the curve contexts. */
struct MintedCoins {
    std::vector<zerocoin::PrivateCoin> v2;
    std::vector<zerocoin::PrivateCoin> v1;
};

/** Whether the coin's value reads back from a mint script: the reader takes the value at
 *  a fixed offset of six bytes, the prefix the script pushes give a value of 128 to 255
 *  bytes. A random coin's value is shorter about once in two hundred, and a spend of it
 *  would then never validate. */
inline bool FitsMintScript(const zerocoin::PrivateCoin& coin)
{
    const size_t nBytes = coin.GetPublicCoin().GetValue().GetByteVector().size();
    return nBytes >= 128 && nBytes <= 255;
}

inline zerocoin::PrivateCoin MintVersion1Coin(const zerocoin::ZerocoinParams* params, ZerocoinDenomination d)
{
    const zerocoin::IntegerGroupParams& group = params->coinCommitmentGroup;
    const CBigNum serial = CBigNum::RandomBelow(group.groupOrder - CBigNum(1)) + CBigNum(1);
    for (;;) {
        zerocoin::PrivateCoin coin(params, d, serial, CBigNum::RandomBelow(group.groupOrder));
        if (coin.GetPublicCoin().GetValue().IsPrime(80) &&
            coin.GetPublicCoin().GetValue() > params->accumulatorParams.coinValueLowerBound && FitsMintScript(coin))
            return coin;
    }
}

inline const MintedCoins& TestCoins()
{
    static const MintedCoins coins = [] {
        MintedCoins c;
        while (c.v2.size() < 4) {
            zerocoin::PrivateCoin coin(ZerocoinParamsV2(), ZQ_TEN, true);
            if (FitsMintScript(coin))
                c.v2.push_back(coin);
        }
        c.v1.push_back(MintVersion1Coin(ZerocoinParamsV1(), ZQ_TEN));
        c.v1.push_back(MintVersion1Coin(ZerocoinParamsV2(), ZQ_TEN));
        return c;
    }();
    return coins;
}

#endif // ZELQUENT_TEST_ZEROCOINSETUP_H
