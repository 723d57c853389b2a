#include "masternode/paymentmessages.h"

#include "activeprotocol.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/paymentsprotocol.h"
#include "misbehaviour.h"
#include "net.h"
#include "protocol.h"

#include <algorithm>
#include <optional>

CPaymentVoteHandoff paymentVoteHandoff;

namespace
{
/** The sync item of payment votes in "ssc". */
const int SYNC_ITEM_WINNERS = 3;
/** Votes are taken up to this many blocks above the tip. */
const int VOTE_HEIGHTS_AHEAD = 20;
const int SCORE_BAD_SIGNATURE = 20;

/** The number of heights below the tip whose votes count: 1.25 x the enabled entries. */
int VoteWindow()
{
    return static_cast<int>(masternodeMan.CountEnabled(GetMinPaymentsProtocol()) * 1.25);
}
} // namespace

void CPaymentVoteHandoff::ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    if (fLiteMode)
        return;
    if (!masternodeSync.IsBlockchainSynced())
        return;
    if (strCommand == "mnget")
        ProcessVotesRequest(pfrom, vRecv);
    else if (strCommand == "mnw")
        ProcessVote(pfrom, vRecv);
}

void CPaymentVoteHandoff::ProcessVotesRequest(CNode* pfrom, CDataStream& vRecv)
{
    int nCountNeeded = 0;
    vRecv >> nCountNeeded;
    if (Params().NetworkID() == CBaseChainParams::MAIN && pfrom->HasFulfilledRequest("mnget")) {
        // Not scored: a peer's sync asks again after each of its restarts.
        LogFormatted("CMasternodePayments::ProcessMessageMasternodePayments() : mnget - peer already asked me for the list\n");
        return;
    }
    pfrom->FulfilledRequest("mnget");
    SyncPaymentVotes(pfrom, nCountNeeded);
    LogIfCategory("mnpayments", "mnget - Sent Masternode winners to peer %i\n", pfrom->GetId());
}

void CPaymentVoteHandoff::ProcessVote(CNode* pfrom, CDataStream& vRecv)
{
    CMasternodePaymentWinner winner;
    vRecv >> winner;
    if (pfrom->nVersion < ActiveProtocol())
        return;
    // The window is counted before cs_main is tried: the list lock is never taken under it
    // by the payment votes.
    const int nWindow = VoteWindow();
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain || chainActive.Tip() == nullptr)
        return;
    const int nHeight = chainActive.Height();
    const uint256 hash = winner.GetHash();
    if (masternodePayments.HasVote(hash)) {
        LogIfCategory("mnpayments", "mnw - Already seen - %s bestHeight %d\n", hash.ToString(), nHeight);
        masternodeSync.AddedMasternodeWinner(hash);
        return;
    }
    const int nFirstBlock = nHeight - nWindow;
    if (winner.nBlockHeight < nFirstBlock || winner.nBlockHeight > nHeight + VOTE_HEIGHTS_AHEAD) {
        LogIfCategory("mnpayments", "mnw - winner out of range - FirstBlock %d Height %d bestHeight %d\n", nFirstBlock,
                      winner.nBlockHeight, nHeight);
        return;
    }
    std::string strError;
    if (!winner.IsValid(pfrom, strError))
        return;
    switch (winner.CheckSignature()) {
    case VoteSignature::Valid:
        break;
    case VoteSignature::NotRecovered:
        // No key at all: no list of ours can make it good.
        LogFormatted("CMasternodePayments::ProcessMessageMasternodePayments() : mnw - invalid signature\n");
        ScoreMisbehaviour(pfrom->GetId(), SCORE_BAD_SIGNATURE, "\"mnw\" whose signature recovers no key");
        AskForMN(pfrom, winner.vin);
        return;
    case VoteSignature::OtherKey:
    case VoteSignature::UnknownMasternode:
        // Our entry may be older than the voter's key: ask for it, without blame.
        AskForMN(pfrom, winner.vin);
        return;
    }
    if (!masternodePayments.CanVote(winner.vin.prevout, winner.nBlockHeight))
        return;
    if (masternodePayments.AddWinningMasternode(winner)) {
        winner.Relay();
        masternodeSync.AddedMasternodeWinner(hash);
    }
}

bool CPaymentVoteHandoff::AlreadyHave(const CInv& inv)
{
    if (!masternodePayments.HasVote(inv.hash))
        return false;
    masternodeSync.AddedMasternodeWinner(inv.hash);
    return true;
}

bool CPaymentVoteHandoff::ProcessGetData(CNode* pfrom, const CInv& inv)
{
    const std::optional<CMasternodePaymentWinner> winner = masternodePayments.GetVote(inv.hash);
    if (!winner)
        return false;
    pfrom->PushMessage("mnw", *winner);
    return true;
}

void SyncPaymentVotes(CNode* pnode, int nCountNeeded)
{
    const int nWindow = VoteWindow();
    std::optional<int> nHeight;
    {
        TRY_LOCK(cs_main, lockMain);
        if (!lockMain || chainActive.Tip() == nullptr)
            return;
        nHeight = chainActive.Height();
    }
    const int nCount = std::max(0, std::min(nCountNeeded, nWindow));
    const std::vector<uint256> vHashes = masternodePayments.VotesBetween(*nHeight - nCount, *nHeight + VOTE_HEIGHTS_AHEAD);
    for (const uint256& hash : vHashes)
        pnode->PushInventory(CInv(MSG_MASTERNODE_WINNER, hash));
    pnode->PushMessage("ssc", SYNC_ITEM_WINNERS, static_cast<int>(vHashes.size()));
}
