/*
 * Turns wallet coins into zerocoin mints. MintZerocoin checks the funds and the lock, has
 * CreateZerocoinMintTransaction split the amount into denominations and build the transaction,
 * commits it, and only then hands the mints to the tracker. Each mint output comes from
 * CreateZZELQOutPut, which derives the mint from the zerocoin wallet's next count and stores that
 * count before the output is used. Counts used by an attempt that fails later are not given back.
 * The transaction builder also serves zerocoin spends that mint their change, and then it stops
 * after the outputs.
 */
#include "wallet/mintzerocoin.h"

#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "script/sign.h"
#include "serialize.h"
#include "textformat.h"
#include "ui_interface.h"
#include "utilmoneystr.h"
#include "version.h"
#include "wallet/coincontrol.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletbackupsource.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/coin.h"
#include "zzelq/zerocoinlookups.h"

#include <algorithm>
#include <map>

namespace
{

/** Counts in a row a mint output may pass over for values its script cannot hold: one
 *  in about two hundred and fifty is short, so this many in a row means a fault. */
const int MAX_SHORT_VALUE_SKIPS = 16;

const char WALLET_LOCKED_TEXT[] = "Error: Wallet locked, unable to create transaction!";

} // namespace

// Both ends belong to the range: 128 and 255 bytes pass, 127 and 256 do not. CreateZZELQOutPut
// passes over a count whose value fails this test.
bool MintScriptHoldsValue(const CBigNum& bnValue)
{
    const size_t nBytes = bnValue.GetByteVector().size();
    return nBytes >= 128 && nBytes <= 255;
}

// Fractions of a coin are cut off first, so 17.5 coins are treated as 17. The last denomination
// that fits wins, which relies on zerocoinDenomList being in ascending order. ZQ_ERROR for less
// than one coin is what ends the mint loop in CreateZerocoinMintTransaction.
ZerocoinDenomination ZerocoinDenominationAtMost(CAmount nRemaining)
{
    if (nRemaining < COIN)
        return ZQ_ERROR;
    const CAmount nWhole = nRemaining / COIN;
    ZerocoinDenomination denomination = ZQ_ERROR;
    for (ZerocoinDenomination d : zerocoinDenomList)
        if (ZerocoinDenominationToInt(d) <= nWhole)
            denomination = d;
    return denomination;
}

// Adds up the selected coins per script, so two coins of 3 and 4 on one script beat a single 5 on
// another. On a tie the script that sorts first wins, because only a larger sum replaces it. An
// empty selection gives an empty script.
CScript ScriptOfLargestContributor(const CSelectedCoins& setCoins)
{
    // std::map orders CScript bytewise, a prefix first.
    std::map<CScript, CAmount> mapScriptValue;
    for (const CSelectedCoin& coin : setCoins) {
        const CTxOut& out = coin.first->vout[coin.second];
        mapScriptValue[out.scriptPubKey] += out.nValue;
    }
    CScript scriptLargest;
    CAmount nLargest = -1;
    for (const auto& entry : mapScriptValue) {
        if (entry.second > nLargest) {
            nLargest = entry.second;
            scriptLargest = entry.first;
        }
    }
    return scriptLargest;
}

// Derives the next mint and builds its output. outMint is set only on success, while dMint may
// already hold a derived mint when the result is false. pfNotWritten, if given, becomes true only
// when storing the count failed, so that the caller can tell a wallet file problem from a
// derivation problem.
bool CWallet::CreateZZELQOutPut(ZerocoinDenomination denomination, CTxOut& outMint, CDeterministicMint& dMint,
                                bool* pfNotWritten)
{
    if (pfNotWritten != nullptr)
        *pfNotWritten = false;
    if (zwalletMain == nullptr)
        return LogError("%s: no zerocoin wallet", "CreateZZELQOutPut");
    // A count whose coin value its mint script cannot hold is used up and passed over: the
    // derivation stays the same for every count, so a wallet restored from the seed finds
    // the same mints, and the pool's look-ahead covers the gap.
    for (int nTry = 0; nTry <= MAX_SHORT_VALUE_SKIPS; nTry++) {
        zerocoin::PrivateCoin coin(Params().GetZerocoinParams(false), denomination, false);
        if (!zwalletMain->GenerateNextMint(denomination, coin, dMint))
            return LogError("%s: failed to derive the next mint", "CreateZZELQOutPut");
        const zerocoin::PublicCoin pubCoin = coin.GetPublicCoin();
        if (!pubCoin.validate())
            return LogError("%s: newly created pubcoin is not valid", "CreateZZELQOutPut");
        // The count is stored before the coin leaves here: a count that was not stored
        // could be handed out again, and its mint with it.
        if (!zwalletMain->IncrementCount()) {
            if (pfNotWritten != nullptr)
                *pfNotWritten = true;
            return LogError("%s: failed to store the mint count", "CreateZZELQOutPut");
        }
        // Tested only after the count has been stored: the next round has to start from a new
        // count, or it would derive the same unfit value again.
        if (!MintScriptHoldsValue(pubCoin.GetValue())) {
            LogIfCategory("zero", "%s: count %d passed over: its coin value does not fit a mint script\n",
                          "CreateZZELQOutPut", dMint.GetCount());
            continue;
        }
        outMint = CTxOut(ZerocoinDenominationToAmount(denomination), zzelq::ZerocoinMintScript(pubCoin.GetValue()));
        return true;
    }
    return LogError("%s: no count with a coin value that fits a mint script", "CreateZZELQOutPut");
}

namespace {

/** What a mint that the wallet file could not take (its count or its transaction) is
 *  refused with: nothing was sent, no coin spent. */
std::string MintNotWrittenText()
{
    return TranslateText("Error: The mint could not be written to the wallet file (a full disk, for one; see the "
                         "debug log): nothing was sent and no coin was spent.");
}

} // namespace

// Looks at the block that would come next, not at the tip. With a cut-off of 1000, a tip of 998
// still allows minting (block 999), while a tip of 999 does not. An empty text means minting is
// open. The caller must hold cs_main.
std::string ZerocoinMintingEndedError()
{
    AssertLockHeld(cs_main);
    const int nHeightCutOff = Params().ZerocoinPublicSpendHeight();
    if (chainActive.Height() + 1 < nHeightCutOff)
        return std::string();
    return FormatToString(TranslateText("Error: zZELQ minting has ended: no block from height %d on takes a mint"),
                          nHeightCutOff);
}

// Adds mint outputs to txNew, largest denomination first, and for an ordinary mint also inputs,
// change and signatures. vDMints gets one entry per mint output, in the same order. On failure
// txNew and vDMints can hold the outputs made so far, so neither should be used then.
bool CWallet::CreateZerocoinMintTransaction(const CAmount nValue, CMutableTransaction& txNew,
                                            std::vector<CDeterministicMint>& vDMints, CReserveKey* reservekey,
                                            CAmount& nFeeRet, std::string& strFailReason,
                                            const CCoinControl* coinControl, const bool isZCSpendChange)
{
    // Refused before a count is used: no block would take the mint.
    strFailReason = ZerocoinMintingEndedError();
    if (!strFailReason.empty())
        return false;
    if (IsCrypted() && IsLocked()) {
        strFailReason = TranslateText(WALLET_LOCKED_TEXT);
        LogFormatted("SpendZerocoin() : %s", strFailReason);
        return false;
    }

    const CAmount nMintFee = Params().ZerocoinMintFee();
    CAmount nMintedTotal = 0;
    while (true) {
        // The fee is charged per output, with a minimum of one, and is recomputed on each pass.
        // The last pass adds no output, so nFeeRet ends up matching the final number of mint
        // outputs.
        nFeeRet = std::max<CAmount>(static_cast<CAmount>(txNew.vout.size()), 1) * nMintFee;
        CAmount nRemaining = nValue - nMintedTotal;
        if (isZCSpendChange) {
            // Here the fee comes out of the value itself. With 16 coins and a small fee, the
            // passes mint 10 and then 5; what is left is 1 coin less two fees, which is not above
            // COIN, so the loop ends.
            nRemaining -= nFeeRet;
            if (nRemaining <= COIN)
                break;
        }
        const ZerocoinDenomination denomination = ZerocoinDenominationAtMost(nRemaining);
        if (denomination == ZQ_ERROR)
            break;
        nMintedTotal += ZerocoinDenominationToAmount(denomination);

        CTxOut outMint;
        CDeterministicMint dMint;
        bool fNotWritten = false;
        if (!CreateZZELQOutPut(denomination, outMint, dMint, &fNotWritten)) {
            strFailReason = FormatToString("%s: failed to create new zzelq output", "CreateZerocoinMintTransaction");
            LogError("%s", strFailReason);
            // The log line above keeps the technical reason; the caller gets the text that
            // explains the failed write.
            if (fNotWritten)
                strFailReason = MintNotWrittenText();
            return false;
        }
        txNew.vout.push_back(outMint);
        LogIfCategory("zero", "%s: new mint %s\n", "CreateZerocoinMintTransaction", dMint.ToString());
        vDMints.push_back(dMint);
    }

    if (isZCSpendChange) {
        // The spend adds the inputs and the change.
        if (reservekey != nullptr)
            reservekey->ReturnKey();
        return true;
    }

    // The size is taken before any change output is added, so only the mints are charged for.
    const CAmount nTotalValue = nValue + static_cast<CAmount>(txNew.vout.size()) * nMintFee;
    CSelectedCoins setCoins;
    CAmount nValueIn = 0;
    if (!SelectCoins(nTotalValue, setCoins, nValueIn, coinControl, COINS_ALL, true)) {
        strFailReason = TranslateText(
            "Insufficient or insufficient confirmed funds, you might need to wait a few minutes and try again.");
        return false;
    }
    for (const CSelectedCoin& coin : setCoins)
        txNew.vin.push_back(CTxIn(coin.first->GetHash(), coin.second, CScript(), 0xffffffff));

    const CAmount nChange = nValueIn - nTotalValue;
    // An excess of CENT or less gets no output and so goes to the fee. A larger one returns to the
    // script that contributed most, and has to be added before signing because SIGHASH_ALL covers
    // every output.
    if (nChange > CENT) {
        txNew.vout.push_back(CTxOut(nChange, ScriptOfLargestContributor(setCoins)));
    } else if (reservekey != nullptr) {
        reservekey->ReturnKey();
    }

    // nIn advances with the same walk over setCoins that filled vin, so each coin signs its own
    // input. This needs txNew to have come in without inputs.
    unsigned int nIn = 0;
    for (const CSelectedCoin& coin : setCoins) {
        if (!SignSignature(*this, *coin.first, txNew, nIn++, SIGHASH_ALL)) {
            strFailReason = TranslateText("Signing transaction failed");
            return false;
        }
    }
    return true;
}

// Returns an empty string on success and a message for the user otherwise. wtxNew is filled before
// the commit, so its contents alone do not show that the mint was sent.
std::string CWallet::MintZerocoin(CAmount nValue, CWalletTx& wtxNew, std::vector<CDeterministicMint>& vDMints,
                                  const CCoinControl* coinControl)
{
    if (nValue < 1)
        return TranslateText("Invalid amount");
    // Without the tracker a committed mint would be recorded nowhere but in its count.
    if (zwalletMain == nullptr || zzelqTracker == nullptr)
        return TranslateText("Error: the zerocoin wallet is not loaded");
    const CAmount nMintFee = Params().ZerocoinMintFee();
    const CAmount nBalance = GetBalance();
    // A first test with a single fee, as the number of outputs is not known yet. It runs before
    // any count is used.
    if (nBalance < nValue + nMintFee) {
        LogFormatted("%s: balance=%s fee=%s nValue=%s\n", "MintZerocoin", FormatAmount(nBalance),
                     FormatAmount(nMintFee), FormatAmount(nValue));
        return TranslateText("Insufficient funds");
    }

    CReserveKey reservekey(this);
    if (IsCrypted() && IsLocked()) {
        const std::string strError = TranslateText(WALLET_LOCKED_TEXT);
        LogFormatted("MintZerocoin() : %s", strError);
        return strError;
    }

    CMutableTransaction txNew;
    CAmount nFeeRequired = 0;
    std::string strError;
    if (!CreateZerocoinMintTransaction(nValue, txNew, vDMints, &reservekey, nFeeRequired, strError, coinControl,
                                       false)) {
        // Catches what the first test let through. Minting 16 coins makes three outputs (10, 5 and
        // 1) and needs three fees, so a balance of 16 coins plus two fees passes above but ends
        // here, with the fee that was missing.
        if (GetBalance() < nValue + nFeeRequired)
            return FormatToString(TranslateText("Error: This transaction requires a transaction fee of at least %s "
                                                "because of its amount, complexity, or use of recently received "
                                                "funds!"),
                                  FormatAmount(nFeeRequired));
        return strError;
    }

    wtxNew = CWalletTx(this, CTransaction(txNew));
    wtxNew.fTimeReceivedIsTxTime = 1;
    wtxNew.fFromMe = true;
    // Measured with the signatures in place and before the commit, so an oversized transaction is
    // never handed to CommitTransaction.
    if (GetSerializeSize(static_cast<const CTransaction&>(wtxNew), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) >=
        MAX_MINT_TX_SIZE)
        return TranslateText("Error: The transaction is larger than the maximum allowed transaction size!");

    bool fNotWritten = false;
    if (!CommitTransaction(wtxNew, reservekey, "tx", &fNotWritten)) {
        // A mint the wallet file could not take is no spent coin: say which it was.
        if (fNotWritten)
            return MintNotWrittenText();
        return TranslateText("Error: The transaction was rejected! This might happen if some of the coins in your "
                             "wallet were already spent, such as if you used a copy of wallet.dat and coins were "
                             "spent in the copy but not marked as spent here.");
    }

    // Waits for the commit, so that a rejected transaction leaves no mints in the tracker. The
    // transaction hash is set on a copy; the caller's vDMints stay without it.
    for (const CDeterministicMint& dMint : vDMints) {
        CDeterministicMint dMintTx = dMint;
        dMintTx.SetTxHash(wtxNew.GetHash());
        zzelqTracker->Add(dMintTx, true, false);
    }

    // Comes last, when the tracker already has the new mints.
    if (fBackupMints) {
        WalletBackupSource source(*this);
        AutoZerocoinBackup(source);
    }
    return "";
}

// Mints from the given outputs by passing them on as a coin control selection. An empty list is
// refused here and does not reach MintZerocoin.
std::string CWallet::MintZerocoinFromOutputs(CAmount nValue, CWalletTx& wtxNew,
                                             std::vector<CDeterministicMint>& vDMints,
                                             const std::vector<COutPoint>& vOutpts)
{
    CCoinControl coinControl;
    for (const COutPoint& outpt : vOutpts)
        coinControl.Select(outpt);
    if (!coinControl.HasSelected()) {
        const std::string strError = TranslateText("Error: No valid utxo!");
        LogFormatted("MintZerocoin() : %s", strError);
        return strError;
    }
    return MintZerocoin(nValue, wtxNew, vDMints, &coinControl);
}

// Hands the mint to the tracker with the same flags as MintZerocoin, but does not set a
// transaction hash: the mint goes in with the one it carries.
bool CWallet::RecordNewMint(const CDeterministicMint& dMint)
{
    if (zzelqTracker != nullptr)
        zzelqTracker->Add(dMint, true, false);
    return true;
}
