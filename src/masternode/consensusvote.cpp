/*
 * Signs and checks one masternode's vote to lock a transaction. Sign and SignatureValid both build
 * their message with SignedText, so txHash and nBlockHeight must be set before signing and stay
 * unchanged afterwards.
 */
#include "masternode/consensusvote.h"

#include "key.h"
#include "logging.h"
#include "masternode/masternodeman.h"
#include "masternode/obfuscationsigner.h"
#include "pubkey.h"

#include <optional>

uint256 CConsensusVote::GetHash() const
{
    // Leaves vchSig out, so signing does not change the hash.
    return vinVoter.prevout.hash + uint256(vinVoter.prevout.n) + txHash;
}

std::string CConsensusVote::SignedText() const
{
    // Needs no separator: the hash text has a fixed length.
    return txHash.ToString() + std::to_string(nBlockHeight);
}

bool CConsensusVote::Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode)
{
    std::string strError;
    const std::string strMessage = SignedText();
    if (!CObfuScationSigner::SignMessage(strMessage, strError, vchSig, keyMasternode)) {
        LogFormatted("CConsensusVote::Sign() - Sign message failed");
        return false;
    }
    // A private and public key that do not belong together fail here, before any peer sees the
    // vote.
    if (!CObfuScationSigner::VerifyMessage(pubKeyMasternode, vchSig, strMessage, strError)) {
        LogFormatted("CConsensusVote::Sign() - Verify message failed");
        return false;
    }
    return true;
}

bool CConsensusVote::SignatureValid() const
{
    const std::optional<CMasternode> mn = masternodeMan.Find(vinVoter);
    if (!mn) {
        LogFormatted("RorurO::CConsensusVote::SignatureValid() - Unknown Masternode\n");
        return false;
    }
    std::string strError;
    if (!CObfuScationSigner::VerifyMessage(mn->pubKeyMasternode, vchSig, SignedText(), strError)) {
        LogFormatted("RorurO::CConsensusVote::SignatureValid() - Verify message failed\n");
        return false;
    }
    return true;
}
