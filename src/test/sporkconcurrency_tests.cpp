/*
 * Runs spork acceptance, spork issuing and spork lookups on one shared manager at once, then
 * checks the values left behind. Signed messages are prepared before any thread starts. One thread
 * validates and accepts them, another issues sporks of a different id, and three readers loop
 * until both writers have been joined.
 */
#include "base58.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/rpcspork.h"
#include "masternode/sporkmanager.h"
#include "test/data/regtestkeys.h"
#include "test/util/masternodesetup.h"
#include "test/util/setup.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

class SporkConcurrencyTest : public BasicTestingSetup
{
protected:
    SporkConcurrencyTest() { AddProcessStateReset(&ResetMasternodeState); }
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }
};

// Message handling accepts sporks, an RPC worker issues them, and validation and RPC readers
// ask for values at the same time.
TEST_F(SporkConcurrencyTest, WritersAndReadersShareTheTables)
{
    const std::vector<unsigned char> vchSecret = HexToBytes(REGTEST_SPORK_SECRET);
    CKey key;
    key.Set(vchSecret.begin(), vchSecret.end(), false);
    std::vector<CSporkMessage> vSporks;
    for (int i = 0; i < 200; i++) {
        CSporkMessage spork;
        // Odd i goes to spork 8 and even i to spork 16, with value and signing time rising
        // together. The last message for each id is thus its newest: i = 199 gives 1199, i = 198
        // gives 1198.
        spork.nSporkId = i % 2 ? SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT : SPORK_16_ZEROCOIN_MAINTENANCE_MODE;
        spork.nValue = 1000 + i;
        spork.nSignedTime = 1600000000 + i;
        std::string strError;
        ASSERT_TRUE(CObfuScationSigner::SignMessage(spork.GetSignedText(), strError, spork.vchSignature, key));
        vSporks.push_back(spork);
    }
    CBase58Secret secret;
    secret.SetKey(key);
    // GetSporkValue and IsSporkActive take no manager argument, so the source must be set before
    // the readers call them.
    SetSporkSource(&sporkManager);

    std::atomic<bool> fDone{false};
    std::thread handler([&] {
        for (const CSporkMessage& spork : vSporks) {
            if (sporkManager.IsValidSpork(spork))
                sporkManager.Accept(spork);
        }
    });
    std::thread issuer([&] {
        sporkManager.SetPrivKey(secret.ToString().c_str());
        // Spork 9 is absent from the prepared messages, so issuing it cannot change the two values
        // checked at the end.
        for (int i = 0; i < 20; i++)
            sporkManager.IssueSpork(SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT, i);
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; r++) {
        readers.emplace_back([&] {
            UniValue params(UniValue::VARR);
            params.push_back("show");
            while (!fDone) {
                GetSporkValue(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT);
                IsSporkActive(SPORK_16_ZEROCOIN_MAINTENANCE_MODE);
                for (const CSporkMessage& spork : sporkManager.GetNewestSporks())
                    sporkManager.HaveSpork(spork.GetHash());
                // The loop variable of the same name is out of scope here, so this calls the RPC
                // function.
                spork(params, false);
            }
        });
    }
    handler.join();
    issuer.join();
    // Set only after both writers are joined, so the readers overlap all of the writing; without
    // it their joins would never return.
    fDone = true;
    for (std::thread& t : readers)
        t.join();

    EXPECT_EQ(1199, GetSporkValue(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT));
    EXPECT_EQ(1198, GetSporkValue(SPORK_16_ZEROCOIN_MAINTENANCE_MODE));
    EXPECT_TRUE(sporkManager.HaveSpork(vSporks.back().GetHash()));
}

} // namespace
