/*
 * Builds, signs and verifies the two kinds of masternode vote. Each class supplies its own
 * GetSignedText, and both signing and verification work on that text, so a change to it
 * invalidates existing signatures. Signing goes through the shared SignVote, which stores the
 * signature in the vote, while SignatureValid takes the key from the masternode list. GetHash
 * identifies the vote for relay and is separate from the signed text.
 */
#include "masternode/budgetvote.h"

#include "hashwriter.h"
#include "masternode/masternodeman.h"
#include "masternode/obfuscationsigner.h"
#include "networkclock.h"
#include "protocol.h"
#include "relay.h"
#include "version.h"

namespace
{
// Works for both vote types, needing only GetSignedText and vchSig. A false return can leave a
// signature in vchSig, so the caller must go by the result and not by whether the field is filled.
template <typename Vote>
bool SignVote(Vote& vote, const CKey& key, const CPubKey& pubKey, const char* pszName)
{
    const std::string strMessage = vote.GetSignedText();
    std::string strError;
    if (!CObfuScationSigner::SignMessage(strMessage, strError, vote.vchSig, key)) {
        LogIfCategory("mnbudget", "%s::Sign - Error upon calling SignMessage", pszName);
        return false;
    }
    // Checking against the public key at once catches a private key that does not belong to it,
    // before peers get a vote they would refuse.
    if (!CObfuScationSigner::VerifyMessage(pubKey, vote.vchSig, strMessage, strError)) {
        LogIfCategory("mnbudget", "%s::Sign - Error upon calling VerifyMessage", pszName);
        return false;
    }
    return true;
}
} // namespace

CBudgetVote::CBudgetVote(const CTxIn& vinIn, const uint256& nProposalHashIn, int nVoteIn)
    : vin(vinIn), nProposalHash(nProposalHashIn), nVote(nVoteIn), nTime(GetAdjustedTime())
{
}

uint256 CBudgetVote::GetHash() const
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    // The time is part of the hash, so a masternode repeating the same choice later produces a new
    // inventory item.
    ss << vin << nProposalHash << nVote << nTime;
    return ss.GetHash();
}

std::string CBudgetVote::GetSignedText() const
{
    // With no separators, vote 1 at time 1700000000 ends the text in "11700000000"; the order and
    // decimal form must be the same on every node.
    return vin.prevout.ToStringShort() + nProposalHash.ToString() + std::to_string(nVote) + std::to_string(nTime);
}

bool CBudgetVote::Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode)
{
    return SignVote(*this, keyMasternode, pubKeyMasternode, "CBudgetVote");
}

bool CBudgetVote::SignatureValid(bool fSignatureCheck) const
{
    const std::string strMessage = GetSignedText();
    // The look-up comes before the fSignatureCheck test, so an unlisted voter is refused even when
    // signatures are not checked. The result holds its own CMasternode, not a reference into the
    // list.
    const std::optional<CMasternode> mn = masternodeMan.Find(vin);
    if (!mn) {
        LogIfCategory("mnbudget", "CBudgetVote::SignatureValid() - Unknown Masternode - %s\n",
                      vin.prevout.hash.ToString());
        return false;
    }
    if (!fSignatureCheck)
        return true;
    std::string strError;
    if (!CObfuScationSigner::VerifyMessage(mn->pubKeyMasternode, vchSig, strMessage, strError)) {
        LogIfCategory("mnbudget", "CBudgetVote::SignatureValid() - Verify message failed\n");
        return false;
    }
    return true;
}

void CBudgetVote::Relay() const
{
    RelayInv(CInv(MSG_BUDGET_VOTE, GetHash()));
}

CFinalizedBudgetVote::CFinalizedBudgetVote(const CTxIn& vinIn, const uint256& nBudgetHashIn)
    : vin(vinIn), nBudgetHash(nBudgetHashIn), nTime(GetAdjustedTime())
{
}

uint256 CFinalizedBudgetVote::GetHash() const
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << vin << nBudgetHash << nTime;
    return ss.GetHash();
}

std::string CFinalizedBudgetVote::GetSignedText() const
{
    // There is no direction to sign: such a vote can only approve.
    return vin.prevout.ToStringShort() + nBudgetHash.ToString() + std::to_string(nTime);
}

bool CFinalizedBudgetVote::Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode)
{
    return SignVote(*this, keyMasternode, pubKeyMasternode, "CFinalizedBudgetVote");
}

bool CFinalizedBudgetVote::SignatureValid(bool fSignatureCheck) const
{
    // Built before the look-up because the unknown-masternode log line prints it too.
    const std::string strMessage = GetSignedText();
    const std::optional<CMasternode> mn = masternodeMan.Find(vin);
    if (!mn) {
        LogIfCategory("mnbudget", "CFinalizedBudgetVote::SignatureValid() - Unknown Masternode %s\n", strMessage);
        return false;
    }
    if (!fSignatureCheck)
        return true;
    std::string strError;
    if (!CObfuScationSigner::VerifyMessage(mn->pubKeyMasternode, vchSig, strMessage, strError)) {
        LogIfCategory("mnbudget", "CFinalizedBudgetVote::SignatureValid() - Verify message failed %s %s\n", strMessage,
                      strError);
        return false;
    }
    return true;
}

void CFinalizedBudgetVote::Relay() const
{
    RelayInv(CInv(MSG_BUDGET_FINALIZED_VOTE, GetHash()));
}
