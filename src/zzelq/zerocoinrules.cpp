/*
 * Judges zerocoin mints and spends in two layers. The context-free checks look at one output or
 * one whole transaction and put a refusal into the validation state; the contextual ones compare
 * the height of a block index entry with the network's activation heights and only log. Verifying
 * a private spend in the first layer still reads the zerocoin database and the active chain, so
 * the caller holds cs_main. The full contextual spend check runs the rules without the serial
 * lookup first, then searches for an earlier spend of the serial. The layers share no results,
 * only the process-wide cache of coin values that validated.
 */
#include "zzelq/zerocoinrules.h"

#include <deque>
#include <set>
#include <string>

#include "amount.h"
#include "blockrecords.h"
#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "crypto/byteorder.h"
#include "logging.h"
#include "sync.h"
#include "textformat.h"
#include "utilmoneystr.h"
#include "utilstrencodings.h"
#include "validationstate.h"
#include "zerocoindb.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"

namespace zzelq
{

namespace
{

/** At most this many coin values that passed the primality test are remembered. */
const size_t MAX_VALID_MINT_CACHE = 20000;

/** Coin values that validated, oldest first out. csValidMints is a leaf lock (its place:
 *  doc/lockorder.md). */
class CValidMintCache
{
public:
    // A hit does not move the value in the queue, so eviction follows the first insertion and not
    // the last use.
    bool Contains(const uint256& hash)
    {
        LOCK(csValidMints);
        return setHashes.count(hash) != 0;
    }
    void Add(const uint256& hash)
    {
        LOCK(csValidMints);
        // The lock is not held between Contains() and Add(), so two threads may validate the same
        // value and both come here. The second one must stop: a value queued twice would be erased
        // from the set by its first eviction while still queued.
        if (!setHashes.insert(hash).second)
            return;
        queueOrder.push_back(hash);
        // The size is tested after the insertion: the 20001st distinct value pushes out the oldest
        // one and leaves 20000 in both containers.
        if (queueOrder.size() > MAX_VALID_MINT_CACHE) {
            setHashes.erase(queueOrder.front());
            queueOrder.pop_front();
        }
    }

private:
    CMutex csValidMints;
    std::set<uint256> setHashes GUARDED_BY(csValidMints);
    std::deque<uint256> queueOrder GUARDED_BY(csValidMints);
};

// The cache is built on the first call, which the language makes thread-safe, and is shared by all
// callers until the process ends.
CValidMintCache& ValidMintCache()
{
    static CValidMintCache cache;
    return cache;
}

/** Refuses with score 100, reject code 0 and no reason, after logging the text, which is
 *  the log reason too. */
bool Refuse(CValidationState& state, const std::string& strText)
{
    return state.DoSUntold(100, LogError(strText), strText);
}

/** The hash of a transaction holding copies of tx's outputs and nothing else: what every
 *  private spend of tx commits to. */
uint256 OutputsHash(const CTransaction& tx)
{
    // The inputs stay empty because the spends themselves sit there and could not commit to a hash
    // that covers them. Version and lock time keep the defaults of CMutableTransaction, so the
    // values in tx do not influence the result.
    CMutableTransaction txOutputs;
    txOutputs.vout = tx.vout;
    return txOutputs.GetHash();
}

/** A checksum as its four bytes in little-endian order, eight hexadecimal digits. */
std::string ChecksumHex(uint32_t nChecksum)
{
    // For example, 0x12345678 is written as the bytes 78 56 34 12 and gives "78563412".
    unsigned char vchChecksum[4];
    WriteLE32(vchChecksum, nChecksum);
    return BytesToHex(vchChecksum, vchChecksum + 4);
}

/** Whether a record pointing at txidRecord, found on the active chain at nHeightRecord,
 *  is the checked transaction itself at the checked height while blocks are verified. */
bool IsOwnRecordWhileVerifying(const uint256& txidRecord, int nHeightRecord, const CTransaction& tx,
                               const CBlockIndex* pindex)
{
    // The height has to match too: a record of the same transaction at another height still counts
    // as an earlier use.
    return fVerifyingBlocks && txidRecord == tx.GetHash() && nHeightRecord == pindex->nHeight;
}

} // namespace

// The output is decoded first because the cache key is the hash of the coin value, and the lookup
// comes before validate() because that is the costly part. Failures are not remembered, so a bad
// value is tested again each time.
bool CheckZerocoinMint(const CTxOut& txout, CValidationState& state)
{
    zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(false));
    if (!TxOutToPublicCoin(txout, pubCoin, state))
        return Refuse(state, "CheckZerocoinMint(): TxOutToPublicCoin() failed");
    const uint256 hashValue = ZerocoinValueHash(pubCoin.GetValue());
    if (ValidMintCache().Contains(hashValue))
        return true;
    if (!pubCoin.validate())
        return Refuse(state, "CheckZerocoinMint() : PubCoin does not validate");
    ValidMintCache().Add(hashValue);
    return true;
}

// Walks the inputs, passes over those that are no zerocoin spend, and takes each spend through the
// field comparisons before the costly proof. The first failure ends the walk. The sum of the
// denominations is compared with the outputs only after the last input, since several spends may
// fund them together.
bool CheckZerocoinSpend(const CTransaction& tx, bool fVerifySignature, CValidationState& state, bool fSerialExempt)
{
    // Up to two outputs cannot break the limit, so counting starts at three. Three outputs with
    // one mint among them pass, while three without a mint are refused. Coin stakes are exempt.
    if (tx.vout.size() > 2 && !tx.IsCoinStake()) {
        int nNonMintOutputs = 0;
        for (const CTxOut& txout : tx.vout)
            if (!txout.IsZerocoinMint())
                nNonMintOutputs++;
        if (nNonMintOutputs > 2)
            return Refuse(state, "CheckZerocoinSpend(): over two non-mint outputs in a zerocoinspend transaction");
    }

    // Computed once, because each spend in the transaction has to commit to the same set of
    // outputs.
    const uint256 hashTxOut = OutputsHash(tx);
    std::set<CBigNum> setSerials;
    CAmount nTotalRedeemed = 0;
    bool fValidated = false;
    const CChainParams& params = Params();
    for (const CTxIn& txin : tx.vin) {
        const bool fPublic = txin.IsZerocoinPublicSpend();
        if (!fPublic && !txin.IsZerocoinSpend())
            continue;

        // The base part of a public spend: only its fields are read here.
        zerocoin::CoinSpend spend;
        // Declared outside the branch because validateInput() needs the fetched output again
        // further down.
        CTxOut prevOut;
        if (fPublic) {
            if (!GetOutput(txin.prevout.hash, txin.prevout.n, state, prevOut))
                return Refuse(state, FormatToString("CheckZerocoinSpend(): public zerocoin spend prev output not "
                                                    "found, prevTx %s, index %d",
                                                    txin.prevout.hash.GetHex(), static_cast<int>(txin.prevout.n)));
            PublicCoinSpend publicSpend(params.GetZerocoinParams(false));
            if (!parseCoinSpend(txin, tx, prevOut, publicSpend))
                return Refuse(state, "CheckZerocoinSpend(): public zerocoin spend parse failed");
            spend = publicSpend;
        } else {
            spend = TxInToZerocoinSpend(txin);
        }

        // Has to come before the denomination is turned into a number for the sequence test and
        // the redeemed total.
        if (spend.GetDenomination() == ZQ_ERROR)
            return Refuse(state, "Zerocoinspend does not have the correct denomination");
        // The input's sequence field repeats the denomination: a spend whose denomination converts
        // to 50 needs nSequence 50.
        if (txin.nSequence != static_cast<uint32_t>(ZerocoinDenominationToInt(spend.GetDenomination())))
            return Refuse(state, "Zerocoinspend nSequence denomination does not match CoinSpend");
        // Holds for both kinds of spend: one copied into a transaction with different outputs
        // fails here.
        if (spend.GetTxOutHash() != hashTxOut)
            return Refuse(state, "Zerocoinspend does not use the same txout that was used in the SoK");

        // Without fVerifySignature a private spend is judged by its fields alone. With it, a
        // closed database or an unknown checksum is a refusal, not a skipped test.
        if (!fPublic && fVerifySignature) {
            CBigNum bnAccumulatorValue;
            const uint32_t nChecksum = spend.GetAccumulatorChecksum();
            if (zerocoinDB == nullptr || !zerocoinDB->ReadAccumulatorValue(nChecksum, bnAccumulatorValue))
                return Refuse(state,
                              FormatToString("%s: Zerocoinspend could not find accumulator associated with checksum %s",
                                             "CheckZerocoinSpend", ChecksumHex(nChecksum)));
            // The value is stored by checksum alone: without this a coin proven against the
            // accumulator of one denomination could claim any other.
            if (GetChecksumHeight(nChecksum, spend.GetDenomination()) == 0)
                return Refuse(state,
                              FormatToString("%s: Zerocoinspend checksum %s is no accumulator checkpoint of "
                                             "denomination %d",
                                             "CheckZerocoinSpend", ChecksumHex(nChecksum),
                                             ZerocoinDenominationToInt(spend.GetDenomination())));
            // The parameter set follows the height of the active chain's tip, not the version the
            // spend states.
            const zerocoin::Accumulator accumulator(
                params.GetZerocoinParams(chainActive.Height() < params.ZerocoinV2Height()), spend.GetDenomination(),
                bnAccumulatorValue);
            if (!spend.Verify(accumulator, !fSerialExempt))
                return Refuse(state, "CheckZerocoinSpend(): zerocoin spend did not verify");
        }
        if (fPublic) {
            // The object parsed above is out of scope and only its base part was kept, so
            // validateInput() is given a new one.
            PublicCoinSpend publicSpend(params.GetZerocoinParams(false));
            if (!validateInput(txin, prevOut, tx, publicSpend))
                return Refuse(state, "CheckZerocoinSpend(): public zerocoin spend did not verify");
        }

        // Finds repeats inside this transaction only; a serial spent earlier on the chain is the
        // business of ContextualCheckZerocoinSpend().
        if (!setSerials.insert(spend.GetSerial()).second)
            return Refuse(state, "Zerocoinspend serial is used twice in the same tx");
        nTotalRedeemed += ZerocoinDenominationToAmount(spend.GetDenomination());
        fValidated = true;
    }

    // Equality passes, and whatever is redeemed beyond the outputs is left over as the fee.
    // Redeeming 10 coins for outputs of 10 is accepted; one base unit more in the outputs is
    // refused. A coin stake also pays out a reward, so the comparison does not apply to it.
    if (!tx.IsCoinStake() && nTotalRedeemed < tx.GetValueOut()) {
        LogFormatted("redeemed = %s , spend = %s \n", FormatAmount(nTotalRedeemed), FormatAmount(tx.GetValueOut()));
        return Refuse(state, "Transaction spend more than was redeemed in zerocoins");
    }
    // False here means that no input was a zerocoin spend, and no refusal was recorded. That
    // happens for a coin stake, or for outputs worth nothing; other transactions without spends
    // already failed the comparison above.
    return fValidated;
}

bool CheckPublicCoinSpendEnforced(int nHeight, bool fPublicSpend)
{
    // The two periods do not overlap: with an activation height of 500, block 499 takes only
    // private spends and block 500 only public ones.
    if (nHeight < Params().ZerocoinPublicSpendHeight()) {
        if (fPublicSpend)
            return LogError("%s: failed to add block, public spend enforcement not activated",
                            "CheckPublicCoinSpendEnforced");
        return true;
    }
    if (!fPublicSpend)
        return LogError("%s: failed to add block with older zc spend version", "CheckPublicCoinSpendEnforced");
    return true;
}

bool ContextualCheckZerocoinSpendNoSerialCheck(const CTransaction& tx, const zerocoin::CoinSpend& spend,
                                               const CBlockIndex* pindex)
{
    const char* const FUNC = "ContextualCheckZerocoinSpendNoSerialCheck";
    const CChainParams& params = Params();
    const int nHeight = pindex->nHeight;
    if (nHeight >= params.ZerocoinV2Height()) {
        // An invalid signature is refused at any height from version 2 on. An invalid serial is
        // reported by an exception instead, and inside the exempt range it is only logged, after
        // which the spend-type test still applies.
        try {
            if (!spend.HasValidSignature())
                return LogError("%s: V2 zZELQ spend does not have a valid signature\n", FUNC);
        } catch (const zerocoin::InvalidSerialException&) {
            if (!IsBlockInSerialExemptRange(nHeight))
                return LogError("%s: Invalid serial detected, txid %s, in block %d\n", FUNC, tx.GetHash().GetHex(),
                                nHeight);
            LogFormatted("%s: Invalid serial detected within range in block %d\n", FUNC, nHeight);
        }
        // Keeps a spend made for staking from being used in an ordinary transaction, and the other
        // way round.
        const zerocoin::SpendType expected = tx.IsCoinStake() ? zerocoin::STAKE : zerocoin::SPEND;
        if (spend.GetSpendType() != expected)
            return LogError("%s: trying to spend zZELQ without the correct spend type. txid=%s\n", FUNC,
                            tx.GetHash().GetHex());
    }
    // The version stated by the spend, not the height, selects the parameters for the serial range
    // below.
    const bool fVersion1 = spend.GetVersion() < 2;
    if (nHeight >= params.ZerocoinPublicSpendHeight() && fVersion1)
        return LogError("%s : zZELQ v1 serial spend not spendable, serial %s, tx %s\n", FUNC,
                        spend.GetSerial().GetHex(), tx.GetHash().GetHex());
    if (spend.HasValidSerial(params.GetZerocoinParams(fVersion1)))
        return true;
    // Tested only after the range check has failed, so that the log names just the serials that
    // needed the exemption.
    if (IsBlockInSerialExemptRange(nHeight)) {
        LogFormatted("%s:: HasValidSerial :: Invalid serial detected within range in block %d\n", FUNC, nHeight);
        return true;
    }
    return LogError("%s : zZELQ spend with serial %s from tx %s is not in valid range\n", FUNC,
                    spend.GetSerial().GetHex(), tx.GetHash().GetHex());
}

bool ContextualCheckZerocoinSpend(const CTransaction& tx, const zerocoin::CoinSpend& spend, const CBlockIndex* pindex)
{
    if (!ContextualCheckZerocoinSpendNoSerialCheck(tx, spend, pindex))
        return false;
    uint256 txidSpend;
    int nHeightSpend = 0;
    // A record alone proves nothing: its transaction must also be found on the active chain, so
    // one left from an abandoned branch does not block the spend. The order of the conditions
    // matters, as each lookup fills the variable that the next one reads. With no database open
    // the lookup is skipped.
    if (zerocoinDB != nullptr && zerocoinDB->ReadCoinSpendBySerial(spend.GetSerial(), txidSpend) &&
        IsTransactionInChain(txidSpend, nHeightSpend) &&
        !IsOwnRecordWhileVerifying(txidSpend, nHeightSpend, tx, pindex))
        return LogError("%s : zZELQ spend with serial %s is already in block %d\n", "ContextualCheckZerocoinSpend",
                        spend.GetSerial().GetHex(), nHeightSpend);
    return true;
}

bool ContextualCheckZerocoinMint(const CTransaction& tx, const zerocoin::PublicCoin& coin, const CBlockIndex* pindex)
{
    const CChainParams& params = Params();
    const int nHeight = pindex->nHeight;
    if (nHeight >= params.ZerocoinPublicSpendHeight())
        return LogError("%s: Mints disabled at height %d - unable to add pubcoin %s", "ContextualCheckZerocoinMint",
                        nHeight, coin.GetValue().GetHex().substr(0, 10));
    // Below the version-2 height, and on the test network, a repeated coin value is not looked up
    // at all. The conditions inside depend on their order just as in the spend check.
    if (nHeight >= params.ZerocoinV2Height() && params.NetworkID() != CBaseChainParams::TESTNET) {
        uint256 txid;
        int nHeightTx = 0;
        if (zerocoinDB != nullptr && zerocoinDB->ReadCoinMintByPubcoin(coin.GetValue(), txid) &&
            IsTransactionInChain(txid, nHeightTx) && !IsOwnRecordWhileVerifying(txid, nHeightTx, tx, pindex))
            return LogError("%s: pubcoin %s was already accumulated in tx %s", "ContextualCheckZerocoinMint",
                            coin.GetValue().GetHex().substr(0, 10), txid.GetHex());
    }
    return true;
}

} // namespace zzelq
