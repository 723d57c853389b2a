#include "masternode/masternodebroadcast.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/obfuscationsigner.h"
#include "netbase.h"
#include "networkclock.h"
#include "protocol.h"
#include "relay.h"
#include "textformat.h"
#include "version.h"

namespace
{
const int MSG_MASTERNODE_ANNOUNCE = 14;
const int MAIN_NETWORK_PORT = 37020;

std::string RawKeyText(const CPubKey& pubkey)
{
    return std::string(pubkey.begin(), pubkey.end());
}
} // namespace

CMasternodeBroadcast::CMasternodeBroadcast(const CService& addrIn, const CTxIn& vinIn,
                                           const CPubKey& pubKeyCollateralAddressIn,
                                           const CPubKey& pubKeyMasternodeIn, int nProtocolVersionIn)
{
    vin = vinIn;
    addr = addrIn;
    pubKeyCollateralAddress = pubKeyCollateralAddressIn;
    pubKeyMasternode = pubKeyMasternodeIn;
    nProtocolVersion = nProtocolVersionIn;
}

CMasternodeBroadcast::CMasternodeBroadcast(const CMasternode& mn) : CMasternode(mn)
{
    nLastMxeeTime = 0;
    nLastMxeepTime = 0;
}

uint256 CMasternodeBroadcast::GetHash() const
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << sigTime << pubKeyCollateralAddress;
    return ss.GetHash();
}

std::string CMasternodeBroadcast::RawKeySignText() const
{
    return addr.ToString() + std::to_string(sigTime) + RawKeyText(pubKeyCollateralAddress) +
           RawKeyText(pubKeyMasternode) + std::to_string(nProtocolVersion);
}

std::string CMasternodeBroadcast::KeyIdSignText() const
{
    return addr.ToString() + std::to_string(sigTime) + pubKeyCollateralAddress.GetID().ToString() +
           pubKeyMasternode.GetID().ToString() + std::to_string(nProtocolVersion);
}

bool CMasternodeBroadcast::Sign(const CKey& keyCollateralAddress)
{
    sigTime = GetAdjustedTime();
    bool fRawKeyText;
    {
        LOCK(cs_main);
        fRawKeyText = chainActive.Height() < Params().ZerocoinV2Height();
    }
    const std::string strMessage = fRawKeyText ? RawKeySignText() : KeyIdSignText();
    std::string strError;
    if (!CObfuScationSigner::SignMessage(strMessage, strError, vchSig, keyCollateralAddress) ||
        !CObfuScationSigner::VerifyMessage(pubKeyCollateralAddress, vchSig, strMessage, strError))
        return LogError("CMasternodeBroadcast::Sign() - Error: %s", strError);
    return true;
}

bool CMasternodeBroadcast::VerifySignature() const
{
    std::string strError;
    if (CObfuScationSigner::VerifyMessage(pubKeyCollateralAddress, vchSig, KeyIdSignText(), strError) ||
        CObfuScationSigner::VerifyMessage(pubKeyCollateralAddress, vchSig, RawKeySignText(), strError))
        return true;
    return LogError("CMasternodeBroadcast::VerifySignature() - Error: %s", strError);
}

void CMasternodeBroadcast::Relay() const
{
    RelayInv(CInv(MSG_MASTERNODE_ANNOUNCE, GetHash()));
}

bool CMasternodeBroadcast::RequireDefaultPort(const std::string& strService, std::string& strErrorRet,
                                              const std::string& strContext)
{
    CService service;
    LookupNumeric(strService, service);
    const int nDefaultPort = Params().DefaultPort();
    if (service.GetPort() == nDefaultPort)
        return true;
    strErrorRet = FormatToString("Invalid port %u for masternode %s, only %d is supported on %s-net.",
                                 service.GetPort(), strService, nDefaultPort, Params().NetworkIDString());
    LogIfCategory("masternode", "%s - %s\n", strContext, strErrorRet);
    return false;
}

bool CMasternodeBroadcast::IsPortAllowed(const CService& addrIn)
{
    const bool fMain = Params().NetworkID() == CBaseChainParams::MAIN;
    return fMain ? addrIn.GetPort() == MAIN_NETWORK_PORT : addrIn.GetPort() != MAIN_NETWORK_PORT;
}
