#include "wallet/rpcstakingstatus.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/masternodesyncstate.h"
#include "nodelist.h"
#include "rpc/valuehelpers.h"
#include "stakingstatus.h"
#include "sync.h"
#include "wallet/wallet.h"
#include "wallet/walletseam.h"

#include <stdexcept>

namespace {
/** Tip times at or before this are not valid for staking. */
const int64_t STAKING_VALID_TIME = 1471482000;

/** The status object; the wallet's keys only with a wallet, whose lock the caller holds. */
UniValue StakingStatus(CWallet* pwallet) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    UniValue obj(UniValue::VOBJ);
    const CBlockIndex* pindexTip = chainActive.Tip();
    obj.pushKV("validtime", pindexTip != nullptr && pindexTip->GetBlockTime() > STAKING_VALID_TIME);
    bool fHaveConnections = false;
    {
        LOCK(cs_vNodes);
        fHaveConnections = !vNodes.empty();
    }
    obj.pushKV("haveconnections", fHaveConnections);
    if (pwallet != nullptr) {
        obj.pushKV("walletunlocked", !pwallet->IsLocked());
        obj.pushKV("mintablecoins", pwallet->MintableCoins());
        obj.pushKV("enoughcoins", nReserveBalance <= pwallet->GetBalance());
    }
    obj.pushKV("mnsync", GetMasternodeSyncState().IsSynced());
    obj.pushKV("staking status", IsStakingActive());
    return obj;
}
} // namespace

UniValue getstakingstatus(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getstakingstatus\n"
            "\nReturns an object containing various staking information.\n"
            "\nResult:\n"
            "{\n"
            "  \"validtime\": true|false,          (boolean) if the chain tip is within staking phases\n"
            "  \"haveconnections\": true|false,    (boolean) if network connections are present\n"
            "  \"walletunlocked\": true|false,     (boolean) if the wallet is unlocked\n"
            "  \"mintablecoins\": true|false,      (boolean) if the wallet has mintable coins\n"
            "  \"enoughcoins\": true|false,        (boolean) if available coins are greater than reserve balance\n"
            "  \"mnsync\": true|false,             (boolean) if masternode data is synced\n"
            "  \"staking status\": true|false,     (boolean) if the wallet is staking or not\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getstakingstatus", "") + HelpExampleRpc("getstakingstatus", ""));

    CWallet* const pwallet = walletSeam.GetWallet();
    if (pwallet == nullptr) {
        LOCK(cs_main);
        return StakingStatus(nullptr);
    }
    LOCK2(cs_main, pwallet->cs_wallet);
    return StakingStatus(pwallet);
}
