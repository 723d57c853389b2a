#include "masternode/masternodeping.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/obfuscationsigner.h"
#include "networkclock.h"
#include "protocol.h"
#include "relay.h"
#include "version.h"

namespace
{
const int MSG_MASTERNODE_PING = 15;
} // namespace

CMasternodePing::CMasternodePing(const CTxIn& vinIn) : vin(vinIn), sigTime(GetAdjustedTime())
{
    LOCK(cs_main);
    if (chainActive.Tip() != nullptr)
        blockHash = chainActive[std::max(0, chainActive.Height() - 12)]->GetBlockHash();
}

uint256 CMasternodePing::GetHash() const
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << vin << sigTime;
    return ss.GetHash();
}

std::string CMasternodePing::GetSignedText() const
{
    return vin.ToString() + blockHash.ToString() + std::to_string(sigTime);
}

bool CMasternodePing::Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode)
{
    sigTime = GetAdjustedTime();
    const std::string strMessage = GetSignedText();
    std::string strError;
    if (!CObfuScationSigner::SignMessage(strMessage, strError, vchSig, keyMasternode) ||
        !CObfuScationSigner::VerifyMessage(pubKeyMasternode, vchSig, strMessage, strError)) {
        LogIfCategory("masternode", "CMasternodePing::Sign() - Error: %s\n", strError);
        return false;
    }
    return true;
}

bool CMasternodePing::VerifySignature(const CPubKey& pubKeyMasternode, int& nDos) const
{
    std::string strError;
    if (CObfuScationSigner::VerifyMessage(pubKeyMasternode, vchSig, GetSignedText(), strError))
        return true;
    nDos = 33;
    LogError("CMasternodePing::VerifySignature - Got bad Masternode ping signature %s Error: %s", vin.ToString(),
             strError);
    return false;
}

void CMasternodePing::Relay() const
{
    RelayInv(CInv(MSG_MASTERNODE_PING, GetHash()));
}
