#include "wallet/walletstake.h"

#include "blockreward.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "kernel.h"
#include "logging.h"
#include "masternode/blockpayee.h"
#include "networkclock.h"
#include "script/sign.h"
#include "serialize.h"
#include "shutdown.h"
#include "stakeinput.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/zzelqtracker.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace
{
bool IsRegTest() { return Params().NetworkID() == CBaseChainParams::REGTEST; }

/**
 * The time an output counts its age from: the transaction's, or for the output of a
 * zerocoin spend the time of its block; false when such a spend is not in the active
 * chain.
 */
bool StakeTimeOf(const CWalletTx& wtx, int64_t& nTime) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    nTime = wtx.GetTxTime();
    if (wtx.vin.empty() || !wtx.vin[0].IsZerocoinSpend())
        return true;
    const CBlockIndex* pindex = nullptr;
    if (wtx.GetDepthInMainChainInternal(pindex) < 1 || pindex == nullptr)
        return false;
    nTime = pindex->GetBlockTime();
    return true;
}

/** Appends the input spending the stake, made against the coin-stake built so far. */
bool AppendStakeTxIn(CStakingWallet& wallet, CStakeInput& stakeInput, CMutableTransaction& txNew)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CTxIn txIn;
    if (!stakeInput.CreateTxIn(wallet, txIn, CTransaction(txNew).GetHash()))
        return false;
    txNew.vin.push_back(txIn);
    return true;
}
} // namespace

void SetCoinStakeValues(CMutableTransaction& txNew, CAmount nCredit)
{
    if (txNew.vout.size() == 3) {
        txNew.vout[1].nValue = (nCredit / 2000000) * 1000000;
        txNew.vout[2].nValue = nCredit - txNew.vout[1].nValue;
    } else {
        txNew.vout[1].nValue = nCredit;
    }
}

bool CWallet::MintableCoins()
{
    LOCK2(cs_main, cs_wallet);
    const CAmount nBalance = GetBalance();
    const CAmount nZerocoinBalance = GetZerocoinBalance(false);

    // The reserve is parsed at start-up or set by its command; re-reading the option here
    // would undo the command's value.
    if (nBalance > 0) {
        if (nBalance <= nReserveBalance)
            return false;
        std::vector<COutput> vCoins;
        AvailableCoins(vCoins, true, nullptr, false, COINS_ALL, false, 1);
        const int64_t nNow = GetAdjustedTime();
        for (const COutput& out : vCoins) {
            int64_t nTime = 0;
            if (!StakeTimeOf(*out.tx, nTime))
                continue;
            if (nNow - nTime > static_cast<int64_t>(nStakeMinAge))
                return true;
        }
    }

    if (nZerocoinBalance > 0 && zzelqTracker != nullptr) {
        const int nHeightMax = chainActive.Height() - Params().ZerocoinRequiredStakeDepth();
        for (const CMintMeta& meta : zzelqTracker->ListMints(true, true, true)) {
            if (meta.nVersion >= 2 && meta.nHeight <= nHeightMax)
                return true;
        }
    }
    return false;
}

bool CWallet::SelectStakeCoins(std::list<std::unique_ptr<CStakeInput>>& listInputs, CAmount nTargetAmount,
                               bool fPrecompute)
{
    LOCK2(cs_main, cs_wallet);
    std::vector<COutput> vCoins;
    AvailableCoins(vCoins, true, nullptr, false, COINS_STAKABLE, false, 1);
    if (!GetArgBool("-zelqstake", true) || fPrecompute)
        return true;

    // Block validation's rule, on every network: the age counts from the block that holds
    // the output, up to a block time no earlier than now.
    const bool fTimeRules = StakeTimeRulesApply(chainActive.Height());
    const int64_t nNow = GetAdjustedTime();
    CAmount nAmountSelected = 0;
    // One copy of each funding transaction, shared by the inputs of its outputs.
    std::map<const CWalletTx*, std::shared_ptr<const CTransaction>> mapFunding;
    for (const COutput& out : vCoins) {
        const CAmount nValue = out.tx->vout[out.i].nValue;
        // Smaller outputs further on may still fit.
        if (nAmountSelected + nValue > nTargetAmount)
            continue;
        // The listing's depth names the block: a confirmed output's is in the active chain.
        if (out.nDepth < 1)
            continue;
        const CBlockIndex* pindexFrom = chainActive[chainActive.Height() - out.nDepth + 1];
        if (fTimeRules && nNow - pindexFrom->GetBlockTime() < static_cast<int64_t>(nStakeMinAge))
            continue;
        if (out.nDepth < STAKE_MIN_DEPTH || (out.tx->IsCoinStake() && out.nDepth < Params().CoinbaseMaturity()))
            continue;
        std::unique_ptr<CKovStake> input(new CKovStake());
        std::shared_ptr<const CTransaction>& ptxFunding = mapFunding[out.tx];
        if (!ptxFunding)
            ptxFunding = std::make_shared<const CTransaction>(*out.tx);
        input->SetFundingOutput(ptxFunding, static_cast<uint32_t>(out.i));
        listInputs.emplace_back(std::move(input));
        nAmountSelected += nValue;
    }
    return true;
}

bool CWallet::CreateCoinStake(const CKeyStore& keystore, unsigned int nBits, int64_t /*nSearchInterval*/,
                              CMutableTransaction& txNew, unsigned int& nTxNewTime)
{
    txNew.vin.clear();
    txNew.vout.clear();
    txNew.vout.emplace_back(0, CScript());

    std::list<std::unique_ptr<CStakeInput>> listInputs;
    bool fPace = false;
    {
        LOCK2(cs_main, cs_wallet);
        const CAmount nBalance = GetBalance();
        const CAmount nReserve = nReserveBalance;
        if (nBalance > 0 && nBalance <= nReserve)
            return false;
        SelectStakeCoins(listInputs, nBalance - nReserve, false);
        if (listInputs.empty()) {
            // The staking loop waits; an RPC caller answers at once.
            LogIfCategory("staking", "CreateCoinStake(): listInputs empty\n");
            return false;
        }
        const CBlockIndex* pindexTip = chainActive.Tip();
        fPace = IsRegTest() && pindexTip != nullptr && pindexTip->GetBlockTime() > GetAdjustedTime() - 60;
    }
    // Regtest blocks less than a minute apart: paced, with neither lock held.
    if (fPace)
        SleepMillis(1000);

    // The search and the signing see one chain and one wallet (a selected output spent
    // meanwhile makes a coin-stake the block's validity test refuses).
    LOCK2(cs_main, cs_wallet);
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        return false;
    int nAttempts = 0;
    bool fKernelFound = false;
    for (std::unique_ptr<CStakeInput>& stakeInput : listInputs) {
        if ((IsCrypted() && IsLocked()) || ShutdownRequested())
            return false;
        const CBlockIndex* pindexFrom = stakeInput->GetIndexFrom();
        if (pindexFrom == nullptr || pindexFrom->nHeight < 1) {
            LogFormatted("CreateCoinStake(): no pindexfrom\n");
            continue;
        }

        nAttempts++;
        uint32_t nTryTime = static_cast<uint32_t>(GetAdjustedTime());
        uint256 hashProofOfStake;
        if (!CheckStakeKernelHash(stakeInput.get(), nBits, pindexFrom->nTime, nTryTime, hashProofOfStake))
            continue;
        nTxNewTime = nTryTime;
        if (!IsRegTest() && static_cast<int64_t>(nTxNewTime) <= pindexTip->GetPastMedianTime()) {
            LogFormatted("CreateCoinStake() : kernel found, but it is too far in the past \n");
            continue;
        }

        LogFormatted("CreateCoinStake : kernel found\n");
        const CAmount nCredit = stakeInput->GetValue() + GetBlockValue(pindexTip->nHeight + 1);
        std::vector<CTxOut> vout;
        if (!stakeInput->CreateTxOuts(*this, vout, nCredit)) {
            LogFormatted("%s : failed to get scriptPubKey\n", "CreateCoinStake");
            continue;
        }
        txNew.vout.insert(txNew.vout.end(), vout.begin(), vout.end());
        SetCoinStakeValues(txNew, nCredit);

        if (GetSerializeSize(CTransaction(txNew), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) >= MAX_COINSTAKE_SIZE)
            return LogError("%s : exceeded coinstake size limit", "CreateCoinStake");

        FillBlockPayee(txNew, 0, true);

        // A zerocoin spend builds its witness under the tracker's lock: never wait for it here.
        bool fInputAdded = false;
        if (zzelqTracker != nullptr) {
            TRY_LOCK(zzelqTracker->cs_spendcache, lockSpendCache);
            if (lockSpendCache)
                fInputAdded = AppendStakeTxIn(*this, *stakeInput, txNew);
        } else {
            fInputAdded = AppendStakeTxIn(*this, *stakeInput, txNew);
        }
        if (!fInputAdded) {
            txNew.vout.resize(1);
            continue;
        }
        fKernelFound = true;
        break;
    }
    LogIfCategory("staking", "%s: attempted staking %d times\n", "CreateCoinStake", nAttempts);
    if (!fKernelFound)
        return false;

    for (unsigned int k = 0; k < txNew.vin.size(); k++) {
        const CWalletTx* pwtxFrom = GetWalletTx(txNew.vin[k].prevout.hash);
        if (pwtxFrom == nullptr || !SignSignature(keystore, *pwtxFrom, txNew, k))
            return LogError("%s : failed to sign coinstake", "CreateCoinStake");
    }
    return true;
}
