/*
 * Builds, signs, checks and relays masternode announcements. A received one goes through
 * CheckAndUpdate, which makes the cheap refusals before recovering signatures and hands a newer
 * announcement of an enabled entry to masternodeMan. CheckCollateralAndAdd does the part that
 * waits for cs_main: it tests the collateral of a masternode that is unlisted or not enabled and
 * adds it to the list. Entries are looked up by vin as copies, so a change must go through
 * masternodeMan, and a copy taken before a change is stale after it.
 */
#include "masternode/masternodebroadcast.h"

#include "blockrecords.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/activemasternode.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/obfuscationpool.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/paymentsprotocol.h"
#include "mempoolaccept.h"
#include "netbase.h"
#include "networkclock.h"
#include "protocol.h"
#include "relay.h"
#include "textformat.h"
#include "txmempool.h"
#include "validationstate.h"
#include "version.h"

namespace
{
const int MAIN_NETWORK_PORT = 37020;

// Slack for clocks that run ahead: at an adjusted time of 1,000,000 a sigTime of 1,003,600 still
// passes and 1,003,601 is refused.
const int64_t MAX_FUTURE_SECONDS = 3600;
/** A listed entry takes a newer broadcast at most once per this many seconds. */
const int64_t MIN_UPDATE_SECONDS = 300;
/** Below this version a bad broadcast signature costs the sender nothing. */
const int BAD_SIGNATURE_SCORED_VERSION = 70913;
// One header byte carrying the recovery id, then 32 bytes each for r and s.
const size_t COMPACT_SIGNATURE_SIZE = 65;
} // namespace

std::string RawKeyText(const CPubKey& pubkey)
{
    // The iterator pair keeps zero bytes inside the key, where a C string would end early.
    return std::string(pubkey.begin(), pubkey.end());
}

// Waits for cs_main (then mempool.cs): no list lock is held here, and a broadcast refused
// only because an RPC reader held the lock would reach this node no more (it is relayed
// once).
CollateralCheck CheckMasternodeCollateral(const CTxIn& vin, int64_t sigTime, CValidationState& state)
{
    const CTransaction tx(mixingPool.CollateralTestTransaction(vin));
    LOCK(cs_main);
    if (!AcceptableInputs(mempool, state, tx, false, nullptr)) {
        // The test's own reason is kept behind the prefix, so the caller's log tells both which
        // step refused and why.
        state.SetLogReason("collateral test transaction refused: " + state.GetLogReason());
        return CollateralCheck::REFUSED;
    }
    LogIfCategory("masternode", "mnb - Accepted Masternode entry\n");
    if (GetInputAge(vin) < CMasternodeBroadcast::MIN_CONFIRMATIONS) {
        LogIfCategory("masternode", "mnb - Input must have at least %d confirmations\n",
                      CMasternodeBroadcast::MIN_CONFIRMATIONS);
        // Kept apart from REFUSED because time alone cures it: CheckCollateralAndAdd forgets the
        // hash for this answer, not for the others.
        return CollateralCheck::TOO_YOUNG;
    }
    CTransaction txCollateral;
    uint256 hashBlock;
    const CBlockIndex* pindexCollateral = GetTransaction(vin.prevout.hash, txCollateral, hashBlock, true)
                                              ? LookupBlockIndex(hashBlock)
                                              : nullptr;
    if (pindexCollateral != nullptr) {
        // The block of the 20th confirmation; none in the active chain: refused.
        const CBlockIndex* pindexConf =
            chainActive[pindexCollateral->nHeight + CMasternodeBroadcast::MIN_CONFIRMATIONS - 1];
        // The collateral's own block counts as its first confirmation: for block 1000 the lookup
        // is 1000 + 20 - 1 = 1019. A height above the tip gives null.
        if (pindexConf == nullptr)
            return CollateralCheck::REFUSED;
        // A later block time means the announcement was signed before the collateral had matured.
        // Equal times pass.
        if (pindexConf->GetBlockTime() > sigTime) {
            LogIfCategory("masternode", "mnb - Bad sigTime %d for Masternode %s (%i conf block is at %d)\n", sigTime,
                          vin.prevout.hash.ToString(), CMasternodeBroadcast::MIN_CONFIRMATIONS,
                          pindexConf->GetBlockTime());
            return CollateralCheck::BAD_SIGTIME;
        }
    }
    return CollateralCheck::OK;
}

// The signature and the ping are still empty here. Both must be filled in before CheckAndUpdate
// can accept the broadcast, as it wants 65 bytes in each signature.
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
    // The base copy has just taken these two over from mn, so they are cleared afterwards.
    nLastMxeeTime = 0;
    nLastMxeepTime = 0;
}

// Signing again at another second gives a new hash and so a new inventory item, while replacing
// only the ping inside leaves the hash as it was.
uint256 CMasternodeBroadcast::GetHash() const
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << sigTime << pubKeyCollateralAddress;
    return ss.GetHash();
}

// The parts are joined without separators, and signer and verifier must build the same bytes.
// Their order and number format are therefore part of the protocol, and the same holds for
// KeyIdSignText.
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
    // Set before the text is built, because the text contains it. It stays changed even when
    // signing fails.
    sigTime = GetAdjustedTime();
    bool fRawKeyText;
    {
        // cs_main covers just the height lookup and is released before the signing work.
        LOCK(cs_main);
        fRawKeyText = chainActive.Height() < Params().ZerocoinV2Height();
    }
    const std::string strMessage = fRawKeyText ? RawKeySignText() : KeyIdSignText();
    std::string strError;
    // Checking the fresh signature against pubKeyCollateralAddress catches a private key that does
    // not belong to the announced public key.
    if (!CObfuScationSigner::SignMessage(strMessage, strError, vchSig, keyCollateralAddress) ||
        !CObfuScationSigner::VerifyMessage(pubKeyCollateralAddress, vchSig, strMessage, strError))
        return LogError("CMasternodeBroadcast::Sign() - Error: %s", strError);
    return true;
}

bool CMasternodeBroadcast::VerifySignature() const
{
    std::string strError;
    // The height that Sign looks at plays no part here, so announcements signed on either side of
    // it verify. The raw-key text is tried only when the key-id text fails.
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

bool CMasternodeBroadcast::CheckPing(CValidationState& state) const
{
    // The time window comes before the signature, which costs more to check.
    if (lastPing.IsEmpty() || !lastPing.CheckSigTime(state))
        return false;
    return lastPing.VerifySignature(pubKeyMasternode, state);
}

bool CMasternodeBroadcast::CheckAndUpdate(CValidationState& state) const
{
    // Cheap refusals first, before any signature is recovered.
    if (vchSig.size() != COMPACT_SIGNATURE_SIZE || lastPing.vchSig.size() != COMPACT_SIGNATURE_SIZE)
        return false;
    if (sigTime > GetAdjustedTime() + MAX_FUTURE_SECONDS) {
        LogIfCategory("masternode", "mnb - Signature rejected, too far into the future %s\n",
                      vin.prevout.hash.ToString());
        return state.DoS(1, false, 0, "broadcast signed too far into the future");
    }
    if (!vin.scriptSig.empty()) {
        LogIfCategory("masternode", "mnb - Ignore Not Empty ScriptSig %s\n", vin.prevout.hash.ToString());
        return false;
    }
    if (!CheckPing(state))
        return false;
    if (nProtocolVersion < GetMinPaymentsProtocol()) {
        LogIfCategory("masternode", "mnb - ignoring outdated Masternode %s protocol version %d\n",
                      vin.prevout.hash.ToString(), nProtocolVersion);
        return false;
    }
    if (!VerifySignature()) {
        // Version 70912 would cost the sender 0 points, version 70913 costs 100.
        state.DoS(nProtocolVersion < BAD_SIGNATURE_SCORED_VERSION ? 0 : 100, false, 0,
                  "broadcast with an invalid signature");
        LogError("CMasternodeBroadcast::CheckAndUpdate - Got bad Masternode address signature : %s",
                 vin.prevout.hash.ToString());
        return false;
    }
    if (!IsPortAllowed(addr))
        return false;

    const std::optional<CMasternode> mn = masternodeMan.Find(vin);
    // An unlisted masternode is left to CheckCollateralAndAdd; true means not refused, not listed.
    if (!mn)
        return true;
    // Equal times are refused too, so the broadcast already in the list is not applied twice.
    if (mn->sigTime >= sigTime) {
        LogError("CMasternodeBroadcast::CheckAndUpdate - Bad sigTime %d for Masternode %20s %105s (existing broadcast "
                 "is at %d)",
                 sigTime, addr.ToString(), vin.ToString(), mn->sigTime);
        return false;
    }
    // CheckCollateralAndAdd replaces such an entry after a new collateral test.
    if (!mn->IsEnabled())
        return true;
    // With another collateral key, or within 300 seconds of the listed broadcast, the entry stays
    // as it is and the answer is still true.
    if (mn->pubKeyCollateralAddress == pubKeyCollateralAddress && !mn->HasRecentBroadcast(MIN_UPDATE_SECONDS)) {
        LogIfCategory("masternode", "mnb - Got updated entry for %s\n", vin.prevout.hash.ToString());
        if (masternodeMan.ApplyNewerBroadcast(*this)) {
            // The state is worked out afresh from the new data, and the entry is fetched again
            // because mn predates the update. It is relayed only if it is still enabled.
            masternodeMan.CheckEntry(vin);
            const std::optional<CMasternode> mnUpdated = masternodeMan.Find(vin);
            if (mnUpdated && mnUpdated->IsEnabled())
                Relay();
        }
        // Reported to the synchronisation even when the list did not take the update.
        masternodeSync.AddedMasternodeList(GetHash());
    }
    return true;
}

bool CMasternodeBroadcast::CheckCollateralAndAdd(CValidationState& state) const
{
    // Our own broadcast.
    if (fMasterNode && vin.prevout == activeMasternode.GetVin().prevout &&
        pubKeyMasternode == activeMasternode.GetPubKeyMasternode())
        return true;
    if (!CheckPing(state))
        return false;
    if (const std::optional<CMasternode> mn = masternodeMan.Find(vin)) {
        // Nothing is left to do: CheckAndUpdate deals with newer broadcasts for enabled entries.
        if (mn->IsEnabled())
            return true;
        // The old entry goes before the collateral test, so after a refusal below the masternode
        // is not listed.
        masternodeMan.Remove(mn->vin);
    }

    switch (CheckMasternodeCollateral(vin, sigTime, state)) {
    case CollateralCheck::OK:
        break;
    case CollateralCheck::TOO_YOUNG:
        // The same broadcast can become valid once the collateral is deep enough. Its hash must
        // leave both records, or a later copy would count as already seen.
        masternodeMan.EraseSeenBroadcast(GetHash());
        masternodeSync.EraseSeenListItem(GetHash());
        return false;
    case CollateralCheck::REFUSED:
    case CollateralCheck::BAD_SIGTIME:
        return false;
    }

    LogIfCategory("masternode", "mnb - Got NEW Masternode entry - %s - %lli \n", vin.prevout.hash.ToString(), sigTime);
    CMasternode mn(*this);
    // The copy carries over nState, which can differ from ENABLED when the broadcast was built
    // from a listed entry.
    mn.nState = MASTERNODE_ENABLED;
    masternodeMan.Add(mn);
    // Started from elsewhere: the local masternode runs from now on.
    if (pubKeyMasternode == activeMasternode.GetPubKeyMasternode() &&
        nProtocolVersion == ACTIVE_MASTERNODE_PROTOCOL_VERSION)
        activeMasternode.EnableHotColdMasterNode(vin, addr);
    if ((!addr.IsRFC1918() && !addr.IsLocal()) || Params().NetworkID() == CBaseChainParams::REGTEST)
        Relay();
    return true;
}
