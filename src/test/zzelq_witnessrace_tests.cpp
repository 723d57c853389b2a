// Witnesses computed on one thread while another disconnects and reconnects the blocks they
// walk: each result is a witness the model gives for some checkpoint, or a clean failure.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "blockdisconnect.h"
#include "chainactivation.h"
#include "reorg.h"
#include "test/zerocoinchainfixture.h"
#include "zerocoin/accumulator.h"
#include "zzelq/accumulatorwitnesses.h"

namespace
{
/** The base raised to the other coins of coin 0's denomination minted below nHeightStop. */
CBigNum ModelWitnessOfCoin0(int nHeightStop)
{
    const zerocoin::AccumulatorParams& acc = Params().GetZerocoinParams(false)->accumulatorParams;
    CBigNum bnValue = acc.accumulatorBase;
    // Starts at 1 because a witness leaves out its own coin. Coin i counts as minted at height 300
    // + 3 * i, so for nHeightStop 310 coins 1 to 3 (303, 306, 309) qualify and coin 4 (312) does
    // not.
    for (size_t i = 1; i < ChainCoins().size(); ++i)
        if (300 + 3 * static_cast<int>(i) < nHeightStop &&
            ChainCoins()[i].GetPublicCoin().GetDenomination() == ChainCoins()[0].GetPublicCoin().GetDenomination())
            bnValue = bnValue.PowMod(ChainCoins()[i].GetPublicCoin().GetValue(), acc.accumulatorModulus);
    return bnValue;
}
} // namespace

class ZerocoinWitnessRaceTest : public ZerocoinChainFixture
{
};

TEST_F(ZerocoinWitnessRaceTest, WitnessesWhileBlocksConnectAndDisconnect)
{
    ImportTo(CHAIN_LENGTH);
    std::set<std::string> setModel;
    for (int nHeightStop = 310; nHeightStop <= 340; nHeightStop += 10)
        setModel.insert(ModelWitnessOfCoin0(nHeightStop).GetHex());
    const zerocoin::ZerocoinParams* params = Params().GetZerocoinParams(false);
    const zerocoin::PublicCoin& coin = ChainCoins()[0].GetPublicCoin();

    std::atomic<bool> fStop{false};
    std::atomic<int> nBuilt{0};
    // The lambda works on the test's locals by reference, so it has to be joined before they go.
    // Its checks are EXPECT, not ASSERT: an ASSERT would return from the lambda and nBuilt would
    // stop growing.
    std::thread worker([&]() {
        // Declared outside the loop, so the same w and map go through every pass while the chain
        // changes, whereas the first call below starts from new objects each time.
        CoinWitnessData w(MintRecordOf(ChainCoins()[0], uint256(), 0));
        AccumulatorMap map(params);
        while (!fStop) {
            zerocoin::Accumulator accumulator(params, coin.GetDenomination());
            zerocoin::AccumulatorWitness witness(params, accumulator, coin);
            int nMints = 0;
            std::string strError;
            if (zzelq::GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError, nullptr)) {
                EXPECT_EQ(setModel.count(witness.GetValue().GetHex()), 1u);
                EXPECT_TRUE(witness.VerifyWitness(accumulator, coin));
                ++nBuilt;
            }
            int nMintsTotal = 0;
            if (zzelq::GenerateAccumulatorWitness(w, map, nullptr, nMintsTotal)) {
                EXPECT_EQ(setModel.count(w.pWitness->GetValue().GetHex()), 1u);
                ++nBuilt;
            }
        }
    });
    // The worker stops and joins however the test ends.
    struct Joiner {
        // Declared after the thread and the data it uses, hence destroyed first. A failed ASSERT
        // returns early, and destroying a thread that is still joinable would end the process.
        std::atomic<bool>& fStop;
        std::thread& thread;
        ~Joiner()
        {
            fStop = true;
            thread.join();
        }
    } joiner{fStop, worker};
    for (int nRound = 0; nRound < 3; ++nRound) {
        {
            LOCK(cs_main);
            // h only counts the calls and labels a failure; DisconnectTip works on the current
            // tip.
            for (int h = CHAIN_LENGTH; h > 335; --h) {
                CValidationState state;
                ASSERT_TRUE(DisconnectTip(state)) << h;
            }
        }
        CValidationState state;
        {
            LOCK(cs_main);
            ASSERT_TRUE(ReconsiderBlock(state, Lookup(Chain()[335].GetHash())));
        }
        ASSERT_TRUE(ActivateBestChain(state));
        ASSERT_EQ(Height(), CHAIN_LENGTH);
    }
    // Two more witnesses built on the settled chain.
    const int nBuiltBefore = nBuilt;
    // The first of the two may have begun before nBuiltBefore was read; the second begins after
    // it.
    while (nBuilt < nBuiltBefore + 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
