#ifndef ZELQUENT_TEST_WALLETCOMMANDSETUP_H
#define ZELQUENT_TEST_WALLETCOMMANDSETUP_H

// Header-only: the ground of the spending and reporting commands' tests. The wallet of the
// command tests (walletsetup.h) over the synthetic chain with coins (walletspendsetup.h),
// calls through the daemon's command table.

#include "base58.h"
#include "key.h"
#include "rpccommandlist.h"
#include "test/rpccalls.h"
#include "test/util/walletsetup.h"
#include "test/util/walletspendsetup.h"

#include <gtest/gtest.h>

#include <string>

inline std::string ForeignAddress()
{
    CKey key;
    key.MakeNewKey(true);
    return CBase58Address(CDestination(key.GetPubKey().GetID())).ToString();
}

class WalletCommandSpendTest : public WalletRPCTestingSetup
{
protected:
    void SetUp() override
    {
        WalletRPCTestingSetup::SetUp();
        chain.SetUp();
        strTo = ForeignAddress();
    }

    void TearDown() override
    {
        chain.TearDown();
        WalletRPCTestingSetup::TearDown();
    }

    const CWalletTx& AddCoin(CAmount nValue, int nDepth = 10)
    {
        return chain.AddTx(*wallet, {CTxOut(nValue, GetScriptForDestination(wallet->GenerateNewKey().GetID()))},
                           nDepth);
    }

    /** The result of a call that must succeed (null, with the failure, when it throws). */
    UniValue Call(const std::string& strMethod, const std::string& strParams)
    {
        try {
            return DaemonRPCTable().RunCommand(strMethod, Params(strParams));
        } catch (const UniValue& objError) {
            ADD_FAILURE() << strMethod << " " << strParams << ": " << objError.write();
        }
        return NullUniValue;
    }
    std::string ErrorOfCall(const std::string& strMethod, const std::string& strParams)
    {
        return ErrorOf([&]() { DaemonRPCTable().RunCommand(strMethod, Params(strParams)); });
    }

    const CWalletTx& Sent(const UniValue& txid)
    {
        static const CWalletTx wtxNone;
        if (!txid.isStr())
            return wtxNone;
        LOCK(wallet->cs_wallet);
        uint256 hash;
        hash.SetHex(txid.get_str());
        const CWalletTx* pwtx = wallet->GetWalletTx(hash);
        EXPECT_NE(pwtx, nullptr);
        return pwtx != nullptr ? *pwtx : wtxNone;
    }

    SpendChain chain;
    std::string strTo;
};

#endif // ZELQUENT_TEST_WALLETCOMMANDSETUP_H
