/*
 * Implements the two kinds of stake behind CStakeInput, and the parser for a coin-stake's zerocoin
 * spend. A stake is first given its coin and, where needed, its chain tip; GetIndexFrom then finds
 * the block of origin, from which GetModifier derives the modifier, while GetValue and
 * GetUniqueness supply the coin's own data. To build a coin-stake, CreateTxIn and CreateTxOuts
 * turn the same stake into an input and outputs with the wallet's help. The block lookups go
 * through ChainTip, so the results follow the stake's own chain rather than whatever tip is
 * active.
 */
#include "stakeinput.h"

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "crypto/byteorder.h"
#include "hash.h"
#include "key.h"
#include "logging.h"
#include "script/standard.h"
#include "stakemodifier.h"
#include "stakestorage.h"
#include "wallet/stakingwallet.h"
#include "zzelq/zerocoinchain.h"

#include <exception>
#include <string>

/** Bytes in front of the spend data in a zerocoin spend's signature script. */
static const size_t ZEROCOIN_SPEND_SCRIPT_PREFIX = 4;

// Keeps two failures apart for the caller: MALFORMED comes from the input's own bytes, by the
// length check or an exception, while UNAVAILABLE means the reader returned false without
// throwing. On OK strError is left as it was.
StakeSpendParse ParseStakeSpend(const CTxIn& txin, int nHeight, CParsedCoinSpend& spend, std::string& strError)
{
    if (txin.scriptSig.size() < ZEROCOIN_SPEND_SCRIPT_PREFIX) {
        strError = "zerocoin spend script too short";
        return StakeSpendParse::MALFORMED;
    }
    try {
        if (!TxInToZerocoinSpend(txin, nHeight, spend)) {
            strError = "zerocoin spend could not be read";
            return StakeSpendParse::UNAVAILABLE;
        }
    } catch (const std::exception& e) {
        strError = e.what();
        return StakeSpendParse::MALFORMED;
    }
    return StakeSpendParse::OK;
}

CBlockIndex* CStakeInput::ChainTip() const
{
    AssertLockHeld(cs_main);
    return pindexChainTip != nullptr ? pindexChainTip : chainActive.Tip();
}

// --- CKovStake -----------------------------------------------------------------------

CKovStake::CKovStake()
{
    // An empty transaction has no output 0, so txoutFrom is null: until a real output is set,
    // GetValue gives 0 and CreateTxOuts fails.
    SetFundingOutput(std::shared_ptr<const CTransaction>(), 0);
}

bool CKovStake::SetFundingOutput(const CTransaction& txPrev, uint32_t n)
{
    return SetFundingOutput(std::make_shared<const CTransaction>(txPrev), n);
}

bool CKovStake::SetFundingOutput(std::shared_ptr<const CTransaction> ptxPrev, uint32_t n)
{
    // Replacing null with an empty transaction lets the lines below dereference ptxFrom unchecked.
    // An index equal to or beyond the output count yields the null output, not an out-of-range
    // read.
    ptxFrom = ptxPrev ? std::move(ptxPrev) : std::make_shared<const CTransaction>();
    hashTxFrom = ptxFrom->GetHash();
    nOutputIndex = n;
    txoutFrom = n < ptxFrom->vout.size() ? ptxFrom->vout[n] : CTxOut();
    fIndexFromGiven = false;
    return true;
}

void CKovStake::SetStakedOutput(const COutPoint& prevout, const CTxOut& txout, CBlockIndex* pindexFromIn)
{
    ptxFrom.reset();
    hashTxFrom = prevout.hash;
    nOutputIndex = prevout.n;
    txoutFrom = txout;
    pindexFrom = pindexFromIn;
    // Set even when pindexFromIn is null: null is then the final answer, and GetIndexFrom does no
    // lookup.
    fIndexFromGiven = true;
}

CBlockIndex* CKovStake::GetIndexFrom()
{
    AssertLockHeld(cs_main);
    if (fIndexFromGiven)
        return pindexFrom;
    CTransaction tx;
    uint256 hashBlock; // stays zero for a memory-pool hit, which has no block
    if (!GetStakeStorage().GetTransaction(hashTxFrom, tx, hashBlock)) {
        LogFormatted("%s : failed to find tx %s\n", "GetIndexFrom", hashTxFrom.GetHex());
        return pindexFrom;
    }
    CBlockIndex* pindex = LookupBlockIndex(hashBlock);
    const CBlockIndex* pindexTip = ChainTip();
    // Being indexed is not enough, as the block may lie on another branch. The ancestor of the tip
    // at the block's height must be that very entry; otherwise pindexFrom stays as it was.
    if (pindex != nullptr && pindexTip != nullptr && pindexTip->GetAncestor(pindex->nHeight) == pindex)
        pindexFrom = pindex;
    return pindexFrom;
}

bool CKovStake::CreateTxIn(CStakingWallet&, CTxIn& txIn, uint256)
{
    txIn = CTxIn(COutPoint(hashTxFrom, nOutputIndex));
    return true;
}

bool CKovStake::GetTxFrom(CTransaction& tx)
{
    if (!ptxFrom)
        return false;
    tx = *ptxFrom;
    return true;
}

CAmount CKovStake::GetValue()
{
    return txoutFrom.IsNull() ? 0 : txoutFrom.nValue;
}

bool CKovStake::CreateTxOuts(CStakingWallet& wallet, std::vector<CTxOut>& vout, CAmount nTotal)
{
    if (txoutFrom.IsNull())
        return false;
    const CScript& scriptPubKeyKernel = txoutFrom.scriptPubKey;
    std::vector<std::vector<unsigned char>> vSolutions;
    TxnOutType whichType;
    if (!Solver(scriptPubKeyKernel, whichType, vSolutions)) {
        LogFormatted("CreateCoinStake : failed to parse kernel\n");
        return false;
    }
    if (whichType != TX_PUBKEY && whichType != TX_PUBKEYHASH)
        return false;

    CScript scriptPubKey;
    if (whichType == TX_PUBKEYHASH) {
        // Pay to the key itself, so that the block signature check can read it.
        CKey key;
        // A key-hash script holds only the hash of the public key, so the full key has to come
        // from the wallet. A pay-to-public-key script already contains it and is reused below
        // without asking the wallet.
        if (!wallet.GetKey(CKeyID(uint160(vSolutions[0])), key))
            return false;
        const CPubKey pubkey = key.GetPubKey();
        scriptPubKey << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG;
    } else {
        scriptPubKey = scriptPubKeyKernel;
    }

    vout.emplace_back(0, scriptPubKey);
    // The comparison is strict and made on half the total: with a threshold of 500, a total of
    // 1000 coins stays in one output, while 1002 coins (half is 501) gives two. Both outputs pay
    // to the same script.
    if (nTotal / 2 > wallet.GetStakeSplitThreshold() * COIN)
        vout.emplace_back(0, scriptPubKey);
    return true;
}

bool CKovStake::GetModifier(uint64_t& nStakeModifier)
{
    // Called for its effect on pindexFrom, which the following lines read.
    GetIndexFrom();
    if (!pindexFrom)
        return LogError("%s: failed to get index from", "GetModifier");
    int nStakeModifierHeight = 0;
    int64_t nStakeModifierTime = 0;
    if (!GetKernelStakeModifier(pindexFrom->GetBlockHash(), nStakeModifier, nStakeModifierHeight, nStakeModifierTime,
                                ChainTip()))
        return LogError("CheckStakeKernelHash(): failed to get kernel stake modifier \n");
    return true;
}

CDataStream CKovStake::GetUniqueness()
{
    CDataStream ss(SER_TYPE_NETWORK, 0);
    // The index must stay in front of the hash: these bytes enter the kernel hash, so another
    // order would change the result for every plain stake.
    ss << nOutputIndex << hashTxFrom;
    return ss;
}

// --- CZKovStake ----------------------------------------------------------------------

CZKovStake::CZKovStake(const CParsedCoinSpend& spend)
    : nAccumulatorChecksum(spend.nAccumulatorChecksum), denom(spend.denomination)
{
    const uint256 nSerial = spend.bnSerial.GetUint256();
    // This hash also serves as the key under which CreateTxIn and MarkSpent find the mint in the
    // wallet.
    hashSerial = Hash(nSerial.begin(), nSerial.end());
}

CBlockIndex* CZKovStake::GetIndexFrom()
{
    AssertLockHeld(cs_main);
    if (pindexFrom)
        return pindexFrom;
    CBlockIndex* pindexTip = ChainTip();
    const int nHeightChecksum = GetChecksumHeight(nAccumulatorChecksum, denom, pindexTip);
    // A height below the zerocoin start or above the tip cannot name a checkpoint on this chain.
    // The null result is not final: the early return above takes only a non-null entry, so the
    // next call searches again.
    if (pindexTip == nullptr || nHeightChecksum < Params().ZerocoinStartHeight() ||
        nHeightChecksum > pindexTip->nHeight)
        pindexFrom = nullptr;
    else
        pindexFrom = pindexTip->GetAncestor(nHeightChecksum);
    return pindexFrom;
}

bool CZKovStake::CreateTxIn(CStakingWallet& wallet, CTxIn& txIn, uint256 hashTxOut)
{
    const CBlockIndex* pindexCheckpoint = GetIndexFrom();
    if (!pindexCheckpoint)
        return LogError("%s: failed to find checkpoint block index", "CreateTxIn");
    CBigNum bnSerial;
    if (!wallet.GetMintSerialFromStakeHash(hashSerial, bnSerial))
        return LogError("%s: failed to fetch mint associated with serial hash %s", "CreateTxIn", hashSerial.GetHex());
    if (GetSerialVersion(bnSerial) < 2)
        return LogError("%s: serial extract is less than v2", "CreateTxIn");
    std::string strStatus;
    if (!wallet.MintToTxIn(hashSerial, hashTxOut, txIn, strStatus, ZEROCOIN_SPEND_TYPE_STAKE, pindexCheckpoint, true))
        return LogError("%s\n", strStatus);
    return true;
}

bool CZKovStake::GetTxFrom(CTransaction&)
{
    return false;
}

CAmount CZKovStake::GetValue()
{
    return static_cast<CAmount>(denom) * COIN;
}

// Ignores the total, since the outputs follow from the denomination alone: a stake worth 10 coins
// gives four mints, of 10, 1, 1 and 1. Each mint is recorded in the wallet as soon as its output
// is appended, so a later failure does not undo the earlier records.
bool CZKovStake::CreateTxOuts(CStakingWallet& wallet, std::vector<CTxOut>& vout, CAmount)
{
    // A new mint output of the denomination, appended and stored; outputs appended
    // before a failure stay, and the caller drops the transaction.
    auto AddMint = [&](ZerocoinDenomination denomination, const char* pszStoreError) {
        CTxOut outMint;
        uint256 hashMint;
        if (!wallet.CreateZerocoinOutput(denomination, outMint, hashMint))
            return LogError("%s: failed to create zZELQ output", "CreateTxOuts");
        vout.push_back(outMint);
        if (!wallet.RecordNewMint(hashMint))
            return LogError(pszStoreError, "CreateTxOuts");
        return true;
    };
    if (!AddMint(ZerocoinDenominationFromAmount(GetValue()), "%s: failed to database the staked zZELQ"))
        return false;
    for (int i = 0; i < 3; i++) {
        if (!AddMint(ZQ_ONE, "%s: failed to database mint reward"))
            return false;
    }
    return true;
}

bool CZKovStake::GetModifier(uint64_t& nStakeModifier)
{
    const CBlockIndex* pindex = GetIndexFrom();
    if (!pindex)
        return LogError("%s: failed to get index from", "GetModifier");
    // This shortcut needs no later blocks, so a regression-test chain can stake without an hour of
    // block time behind the coin.
    if (Params().NetworkID() == CBaseChainParams::REGTEST) {
        nStakeModifier = pindex->nStakeModifier;
        return true;
    }

    // The first block of the stake's chain more than an hour after the stake's block, so
    // that its checkpoint was not known when the coin was accumulated.
    const CBlockIndex* pindexTip = ChainTip();
    const int64_t nTimeBlockFrom = pindex->GetBlockTime();
    while (true) {
        // Strictly more than 3600 seconds: if the origin has time T, a block at T + 3600 is passed
        // over and one at T + 3601 is taken. The origin itself has a difference of 0 and so never
        // qualifies.
        if (pindex->GetBlockTime() - nTimeBlockFrom > 60 * 60) {
            nStakeModifier = ReadLE64(pindex->nAccumulatorCheckpoint.begin());
            return true;
        }
        // The chain ends before a block late enough was found: the stake is still too young, and
        // nStakeModifier is left untouched.
        if (pindexTip == nullptr || pindex->nHeight >= pindexTip->nHeight)
            return false;
        // Steps upward by asking the tip for its ancestor one height higher, which keeps the walk
        // on the stake's chain where branches part.
        pindex = pindexTip->GetAncestor(pindex->nHeight + 1);
    }
}

CDataStream CZKovStake::GetUniqueness()
{
    CDataStream ss(SER_TYPE_HASH, 0);
    ss << hashSerial;
    return ss;
}

bool CZKovStake::MarkSpent(CStakingWallet& wallet, const uint256& txid)
{
    uint256 hashPubcoin;
    // The tracker is keyed by public coin, not by serial, so the serial hash is translated first;
    // a mint unknown to the wallet fails here with nothing marked.
    if (!wallet.GetPubcoinHashFromStakeHash(hashSerial, hashPubcoin))
        return LogError("%s: tracker does not have serialhash", "MarkSpent");
    wallet.SetPubcoinUsed(hashPubcoin, txid);
    return true;
}
