#include "wallet/createtransaction.h"

#include "chainrules.h"
#include "chainstate.h"
#include "mempoolaccept.h"
#include "random.h"
#include "script/sign.h"
#include "serialize.h"
#include "textformat.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "relaypolicy.h"
#include "utilmoneystr.h"
#include "wallet/coincontrol.h"
#include "wallet/wallet.h"
#include "wallet/walletsettings.h"

#include <algorithm>
#include <limits>

namespace {

const char* const KEYPOOL_RAN_OUT = "Keypool ran out, please call keypoolrefill first";

/** How often a pass without change is repeated at the lower fee its own size needs. */
const int MAX_FEE_LOWERINGS = 4;

/** The state of one fee pass: the transaction and what it carries. */
struct CFeePass {
    CMutableTransaction txNew;
    CAmount nFeeRet = 0;
    /** The part of nFeeRet that is dust change folded in by this pass. */
    CAmount nFolded = 0;
    /** Position of the change output; -1 without one. */
    int nChangePos = -1;
};

/** Whether |n| is in the money range (so sums of a few such stay far from wrapping). */
bool MagnitudeInMoneyRange(CAmount n)
{
    return n >= 0 ? MoneyRange(n) : n != std::numeric_limits<CAmount>::min() && MoneyRange(-n);
}

bool SignInputs(const CWallet& wallet, const CSelectedCoins& setCoins, CMutableTransaction& txNew, SignatureForm form)
{
    int nIn = 0;
    for (const CSelectedCoin& coin : setCoins) {
        if (!SignSignature(wallet, *coin.first, txNew, nIn++, SIGHASH_ALL, form))
            return false;
    }
    return true;
}

unsigned int SerializedSize(const CMutableTransaction& txNew)
{
    return static_cast<unsigned int>(GetSerializeSize(CTransaction(txNew), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
}

/** Priority of the selected inputs: value times age (depth + 1, 0 when unconfirmed). */
double InputPriority(const CSelectedCoins& setCoins) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    double dPriority = 0;
    for (const CSelectedCoin& coin : setCoins) {
        const int nDepth = coin.first->GetDepthInMainChain(true);
        const int nAge = nDepth == 0 ? 0 : nDepth + 1;
        dPriority += static_cast<double>(coin.first->vout[coin.second].nValue) * nAge;
    }
    return dPriority;
}

/** Adds the change output of nChange to the pass (or folds it into a recipient or the
 *  fee); false with the reason when no change key can be reserved. */
bool AddChange(CAmount nChange, CReserveKey& reservekey, const CCoinControl* coinControl, CFeePass& pass,
               std::string& strFailReason)
{
    pass.nChangePos = -1;
    pass.nFolded = 0;
    if (nChange <= 0) {
        reservekey.ReturnKey();
        return true;
    }
    CScript scriptChange;
    if (coinControl != nullptr && !boost::get<CNoDestination>(&coinControl->destChange)) {
        scriptChange = GetScriptForDestination(coinControl->destChange);
        for (CTxOut& txout : pass.txNew.vout) {
            if (txout.scriptPubKey == scriptChange) {
                txout.nValue += nChange;
                reservekey.ReturnKey();
                return true;
            }
        }
    } else {
        // Only a pool key: its record is on disk already, so the change can always be spent.
        CPubKey vchPubKey;
        if (!reservekey.GetReservedKey(vchPubKey)) {
            strFailReason = TranslateText(KEYPOOL_RAN_OUT);
            return false;
        }
        scriptChange = GetScriptForDestination(vchPubKey.GetID());
    }
    const CTxOut newTxOut(nChange, scriptChange);
    if (IsDust(newTxOut, minRelayTxFee)) {
        pass.nFeeRet += nChange;
        pass.nFolded = nChange;
        reservekey.ReturnKey();
        return true;
    }
    pass.nChangePos = RandUniformInt(static_cast<int>(pass.txNew.vout.size()) + 1);
    pass.txNew.vout.insert(pass.txNew.vout.begin() + pass.nChangePos, newTxOut);
    return true;
}

/** One pass of the fee loop: outputs, inputs for value + fee, change, and placeholders of
 *  the signatures' fixed size, so that the pass has its signed size without signing. */
bool MakeFeePass(CWallet& wallet, const std::vector<std::pair<CScript, CAmount>>& vecSend, CAmount nValue,
                 const std::vector<COutput>& vAvailable, CReserveKey& reservekey, const CCoinControl* coinControl,
                 bool useIX, CFeePass& pass, CSelectedCoins& setCoins, std::string& strFailReason)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    pass.txNew.vin.clear();
    pass.txNew.vout.clear();
    const CAmount nTotalValue = nValue + pass.nFeeRet;
    for (const auto& recipient : vecSend) {
        const CTxOut txout(recipient.second, recipient.first);
        if (coinControl != nullptr && IsDust(txout, minRelayTxFee)) {
            strFailReason = TranslateText("Transaction amount too small");
            return false;
        }
        pass.txNew.vout.push_back(txout);
    }
    setCoins.clear();
    CAmount nValueIn = 0;
    if (!wallet.SelectCoins(vAvailable, nTotalValue, setCoins, nValueIn, coinControl)) {
        strFailReason = TranslateText("Insufficient funds.");
        if (useIX)
            strFailReason += " " + TranslateText("RorurO requires inputs with at least 6 confirmations, you might need "
                                                 "to wait a few minutes and try again.");
        return false;
    }
    if (!AddChange(nValueIn - nValue - pass.nFeeRet, reservekey, coinControl, pass, strFailReason))
        return false;
    for (const CSelectedCoin& coin : setCoins)
        pass.txNew.vin.emplace_back(COutPoint(coin.first->GetHash(), coin.second), CScript(), 0xFFFFFFFFU);
    if (!SignInputs(wallet, setCoins, pass.txNew, SignatureForm::SizingPlaceholder)) {
        strFailReason = TranslateText("Signing transaction failed");
        return false;
    }
    return true;
}

} // namespace

bool IsKeypoolRanOutFailure(const std::string& strFailReason)
{
    return strFailReason == TranslateText(KEYPOOL_RAN_OUT);
}

CAmount CWallet::GetMinimumFee(unsigned int nTxBytes, unsigned int nConfirmTarget, const CTxMemPool& pool)
{
    CAmount nFeeNeeded = payTxFee.GetFee(nTxBytes);
    if (fPayAtLeastCustomFee && nFeeNeeded > 0 && nFeeNeeded < payTxFee.GetFee(1000))
        nFeeNeeded = payTxFee.GetFee(1000);
    if (nFeeNeeded == 0) {
        nFeeNeeded = pool.EstimateFee(static_cast<int>(nConfirmTarget)).GetFee(nTxBytes);
        if (nFeeNeeded == 0)
            nFeeNeeded = minTxFee.GetFee(nTxBytes);
    }
    nFeeNeeded = std::max(nFeeNeeded, minRelayTxFee.GetFee(nTxBytes));
    return std::min(nFeeNeeded, static_cast<CAmount>(maxTxFee));
}

bool CWallet::CreateTransaction(const CScript& scriptPubKey, const CAmount& nValue, CWalletTx& wtxNew,
                                CReserveKey& reservekey, CAmount& nFeeRet, std::string& strFailReason,
                                const CCoinControl* coinControl, AvailableCoinsType coinType, bool useIX,
                                CAmount nFeePay)
{
    const std::vector<std::pair<CScript, CAmount>> vecSend{{scriptPubKey, nValue}};
    return CreateTransaction(vecSend, wtxNew, reservekey, nFeeRet, strFailReason, coinControl, coinType, useIX,
                             nFeePay);
}

bool CWallet::CreateTransaction(const std::vector<std::pair<CScript, CAmount>>& vecSend, CWalletTx& wtxNew,
                                CReserveKey& reservekey, CAmount& nFeeRet, std::string& strFailReason,
                                const CCoinControl* coinControl, AvailableCoinsType coinType, bool useIX,
                                CAmount nFeePay)
{
    if (useIX && nFeePay < CENT)
        nFeePay = CENT;
    CAmount nValue = 0;
    for (const auto& recipient : vecSend) {
        if (nValue < 0) {
            strFailReason = TranslateText("Transaction amounts must be positive");
            return false;
        }
        // A sum beyond the money range would wrap in the fee arithmetic below.
        if (!MagnitudeInMoneyRange(recipient.second) || !MagnitudeInMoneyRange(nValue + recipient.second)) {
            strFailReason = TranslateText("Transaction amounts out of range");
            return false;
        }
        nValue += recipient.second;
    }
    if (vecSend.empty() || nValue < 0) {
        strFailReason = TranslateText("Transaction amounts must be positive");
        return false;
    }

    wtxNew.fTimeReceivedIsTxTime = 1;
    wtxNew.BindWallet(this);
    wtxNew.fFromMe = true;

    LOCK2(cs_main, cs_wallet);
    // Each pass's candidates for its target, read by value from the kept outputs; where
    // they cannot serve, the whole listing, made once for every pass.
    std::vector<COutput> vAvailable;
    bool fWholeListing = false;
    const auto fnList = [&](CAmount nTargetValue) {
        if (fWholeListing || SelectionCandidates(vAvailable, nTargetValue, coinControl, coinType, useIX))
            return;
        AvailableCoins(vAvailable, true, coinControl, false, coinType, useIX, 1);
        fWholeListing = true;
    };

    CFeePass pass;
    pass.nFeeRet = nFeePay > 0 ? nFeePay : 0;
    CSelectedCoins setCoins;
    int nLowerings = 0;
    while (true) {
        // The fee of the pass: what a caller reports when the funds do not cover it.
        nFeeRet = pass.nFeeRet;
        fnList(nValue + pass.nFeeRet);
        if (!MakeFeePass(*this, vecSend, nValue, vAvailable, reservekey, coinControl, useIX, pass, setCoins,
                         strFailReason))
            return false;
        const unsigned int nBytes = SerializedSize(pass.txNew);
        if (nBytes >= MAX_CREATED_TX_SIZE) {
            strFailReason = TranslateText("Transaction too large");
            return false;
        }
        if (fSendFreeTransactions && nBytes <= MAX_FREE_CREATED_TX_SIZE) {
            const double dPriority = CTransaction(pass.txNew).ComputePriority(InputPriority(setCoins), nBytes);
            const double dPriorityNeeded = mempool.EstimatePriority(static_cast<int>(nTxConfirmTarget));
            if ((dPriorityNeeded <= 0 && dPriority > static_cast<double>(COIN) * 144 / 25) ||
                (dPriorityNeeded > 0 && dPriority >= dPriorityNeeded))
                break;
        }
        const CAmount nFeeNeeded = std::max(nFeePay, GetMinimumFee(nBytes, nTxConfirmTarget, mempool));
        if (nFeeNeeded < minRelayTxFee.GetFee(nBytes)) {
            strFailReason = TranslateText("Transaction too large for fee policy");
            return false;
        }
        if (pass.nFeeRet >= nFeeNeeded) {
            // The loop only raises the fee: a pass that needs less than an earlier one
            // asked for would overpay. The excess goes to the change, or without change
            // the pass is made again at the lower fee.
            if (pass.nFeeRet > nFeeNeeded && pass.nChangePos >= 0) {
                // The size does not depend on the change's value.
                pass.txNew.vout[pass.nChangePos].nValue += pass.nFeeRet - nFeeNeeded;
                pass.nFeeRet = nFeeNeeded;
            } else if (pass.nChangePos < 0 && pass.nFeeRet - pass.nFolded > nFeeNeeded &&
                       nLowerings++ < MAX_FEE_LOWERINGS) {
                pass.nFeeRet = nFeeNeeded;
                continue;
            }
            break;
        }
        pass.nFeeRet = nFeeNeeded;
    }
    nFeeRet = pass.nFeeRet;
    // The memory pool refuses such a fee at commit, where the reason would be lost.
    const unsigned int nBytes = SerializedSize(pass.txNew);
    if (pass.nFeeRet > GetAbsurdFeeLimit(nBytes)) {
        strFailReason = FormatToString(TranslateText("The fee of %s ZELQ is above the memory pool's limit of %s ZELQ "
                                                     "for a transaction of %u bytes: lower it with settxfee"),
                                       FormatAmount(pass.nFeeRet), FormatAmount(GetAbsurdFeeLimit(nBytes)), nBytes);
        return false;
    }
    // Signed once, in the size every pass counted.
    if (!SignInputs(*this, setCoins, pass.txNew, SignatureForm::FixedSize) || SerializedSize(pass.txNew) != nBytes) {
        strFailReason = TranslateText("Signing transaction failed");
        return false;
    }
    *static_cast<CTransaction*>(&wtxNew) = CTransaction(pass.txNew);
    // New content: what wtxNew worked out of the old is forgotten.
    wtxNew.BindWallet(this);
    return true;
}

