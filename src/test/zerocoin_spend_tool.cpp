// Prints spends made by the prover, one a line: coin set, accumulator set (1 version 1,
// 2 version 2), denomination, accumulator value (hex), serialized spend (hex). The model
// (src/test/data/zerocoin_model.py --verify-tool) verifies them.
#include "zerocoinspends.h"

#include "streams.h"
#include "test/util/curvecontexts.h"
#include "utilstrencodings.h"
#include "zerocoin/gmpallocator.h"

#include <cstdio>

int main()
{
    InstallWipingGmpAllocator();
    CurveContexts contexts;
    const struct {
        int nCoinSet;
        zerocoin::SpendType spendType;
        bool fVersion1Coin;
    } cases[] = {{2, zerocoin::SPEND, false}, {2, zerocoin::STAKE, false}, {1, zerocoin::SPEND, true}};
    for (const auto& c : cases) {
        const zerocoin::ZerocoinParams* paramsCoin = c.nCoinSet == 1 ? ZerocoinParamsV1() : ZerocoinParamsV2();
        const zerocoin::PrivateCoin& coin = c.fVersion1Coin ? TestCoins().v1[0] : TestCoins().v2[c.spendType];
        const SpendCase s = MakeSpend(paramsCoin, ZerocoinParamsV2(), coin, c.spendType);
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << s.spend;
        std::printf("%d 2 %d %s %s\n", c.nCoinSet, static_cast<int>(coin.GetPublicCoin().GetDenomination()),
                    s.accumulator.GetValue().GetHex().c_str(), BytesToHex(ss.begin(), ss.end()).c_str());
    }
    return 0;
}
