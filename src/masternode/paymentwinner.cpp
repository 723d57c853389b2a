/*
 * Builds, signs and judges one payment vote. SignedText is the single source of the signed bytes,
 * so Sign and CheckSignature can't drift apart. IsValid judges the voter's standing (listed,
 * protocol, rank) and doesn't look at the signature, so a vote needs both checks before it counts.
 * The voter's key and version come from the masternode list at the time of the call, so one vote
 * may fail now and pass once the list is updated.
 */
#include "masternode/paymentwinner.h"

#include "activeprotocol.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/obfuscationsigner.h"
#include "protocol.h"
#include "relay.h"
#include "textformat.h"
#include "version.h"

#include <optional>

namespace
{
/** Up to 20 is the ranking's drift between nodes. */
const int DRIFT_RANKS = 20;
} // namespace

uint256 CMasternodePaymentWinner::GetHash() const
{
    // The signature is left out, so a vote signed again keeps its hash, while a change of payee or
    // height gives a new one.
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << payee << nBlockHeight << vin.prevout;
    return ss.GetHash();
}

std::string CMasternodePaymentWinner::SignedText() const
{
    return vin.prevout.ToStringShort() + std::to_string(nBlockHeight) + payee.ToString();
}

bool CMasternodePaymentWinner::Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode)
{
    std::string strError;
    const std::string strMessage = SignedText();
    // The second step catches a private key that doesn't belong to the given public key. By then
    // vchSig is already overwritten, so a false result doesn't mean the old signature is still
    // there.
    if (!CObfuScationSigner::SignMessage(strMessage, strError, vchSig, keyMasternode) ||
        !CObfuScationSigner::VerifyMessage(pubKeyMasternode, vchSig, strMessage, strError)) {
        LogIfCategory("masternode", "CMasternodePing::Sign() - Error: %s\n", strError);
        return false;
    }
    return true;
}

VoteSignature CMasternodePaymentWinner::CheckSignature() const
{
    const std::optional<CMasternode> mn = masternodeMan.Find(vin);
    if (!mn)
        return VoteSignature::UnknownMasternode;
    std::string strError;
    if (CObfuScationSigner::VerifyMessage(mn->pubKeyMasternode, vchSig, SignedText(), strError))
        return VoteSignature::Valid;
    LogError("CMasternodePaymentWinner::SignatureValid() - Got bad Masternode address signature %s\n",
             vin.prevout.hash.ToString());
    // VerifyMessage leaves strError untouched when another key signed and fills it when no key is
    // recovered; the empty text is what separates the two cases, so strError must start empty.
    return strError.empty() ? VoteSignature::OtherKey : VoteSignature::NotRecovered;
}

bool CMasternodePaymentWinner::IsValid(CNode* pnode, std::string& strError) const
{
    // Ranks 11 to 20 return false without setting a text, so an old message from the caller must
    // not survive.
    strError.clear();
    const std::optional<CMasternode> mn = masternodeMan.Find(vin);
    if (!mn) {
        strError = FormatToString("Unknown Masternode %s", vin.prevout.hash.ToString());
        LogIfCategory("masternode", "CMasternodePaymentWinner::IsValid - %s\n", strError);
        if (pnode != nullptr)
            AskForMN(pnode, vin);
        return false;
    }
    if (mn->nProtocolVersion < ActiveProtocol()) {
        strError = FormatToString("Masternode protocol too old %d - req %d", mn->nProtocolVersion, ActiveProtocol());
        LogIfCategory("masternode", "CMasternodePaymentWinner::IsValid - %s\n", strError);
        return false;
    }
    // The rank is taken 100 blocks back: a vote for height 1000 is ranked at height 900.
    const int nRank = masternodeMan.GetRank(vin, nBlockHeight - 100, ActiveProtocol(), true);
    if (nRank == -1) {
        // Not ranked at all: counting it would let any listed entry vote.
        strError = FormatToString("Masternode not ranked for block %d", nBlockHeight);
        LogIfCategory("masternode", "CMasternodePaymentWinner::IsValid - %s\n", strError);
        return false;
    }
    if (nRank > DRIFT_RANKS) {
        strError = FormatToString("Masternode not in the top %d (%d)", DRIFT_RANKS, nRank);
        LogIfCategory("masternode", "CMasternodePaymentWinner::IsValid - %s\n", strError);
        return false;
    }
    // Rank 10 passes, rank 15 fails with no text, and rank 21 has already failed above with one.
    return nRank <= PAYMENT_VOTING_RANKS;
}

void CMasternodePaymentWinner::Relay() const
{
    RelayInv(CInv(MSG_MASTERNODE_WINNER, GetHash()));
}
