/*
 * Builds, signs, checks and relays a masternode's proof of life. CheckAndUpdate is the path of a
 * received ping: time window, list lookup, spacing, signature, named block, then the update of the
 * entry and the relay. The order matters, since the later tests cost more and cs_main is awaited
 * only for a ping whose signature verified. The list hands out a copy through Find and is changed
 * through Modify, so the entry can change between the two and its key is compared again before the
 * ping is stored.
 */
#include "masternode/masternodeping.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodeman.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/paymentsprotocol.h"
#include "networkclock.h"
#include "protocol.h"
#include "relay.h"
#include "validationstate.h"
#include "version.h"

namespace
{
/** How far sigTime may lie from adjusted now, either way. */
const int64_t MAX_SIGTIME_DISTANCE = 3600;
/** A masternode replaces its last ping at most once per this many seconds. */
const int64_t MIN_PING_SECONDS = 540;
/** A ping must name a block at most this far below the tip. */
const int MAX_PING_BLOCK_DEPTH = 24;

enum class BlockCheck { OK, TOO_OLD, UNKNOWN };

// Waits for cs_main: no list lock is held here, and a genuine ping refused only because an
// RPC reader held the lock would be lost (its hash is remembered, and it is relayed once).
BlockCheck CheckPingBlock(const uint256& blockHash) LOCKS_EXCLUDED(cs_main)
{
    LOCK(cs_main);
    const CBlockIndex* pindex = LookupBlockIndex(blockHash);
    if (pindex == nullptr)
        return BlockCheck::UNKNOWN;
    // With the tip at height 1000, a block at 976 still passes and one at 975 is TOO_OLD.
    return pindex->nHeight < chainActive.Height() - MAX_PING_BLOCK_DEPTH ? BlockCheck::TOO_OLD : BlockCheck::OK;
}
} // namespace

CMasternodePing::CMasternodePing(const CTxIn& vinIn) : vin(vinIn), sigTime(GetAdjustedTime())
{
    LOCK(cs_main);
    // Without a tip blockHash stays zero. At height 100 block 88 is named, at height 5 the index
    // is max(0, -7) = 0. Twelve of the 24 blocks that CheckPingBlock allows are then left for the
    // ping to travel.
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
    // The fields are joined without separators, and signer and checker must build the same bytes:
    // a change of order or format makes the signatures of other nodes fail.
    return vin.ToString() + blockHash.ToString() + std::to_string(sigTime);
}

bool CMasternodePing::Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode)
{
    // The time must be renewed before the text is built, because the text contains it. The ping's
    // hash changes with it too.
    sigTime = GetAdjustedTime();
    const std::string strMessage = GetSignedText();
    std::string strError;
    // Checking the fresh signature against the public key catches a private key that does not
    // belong to it, before the ping is used.
    if (!CObfuScationSigner::SignMessage(strMessage, strError, vchSig, keyMasternode) ||
        !CObfuScationSigner::VerifyMessage(pubKeyMasternode, vchSig, strMessage, strError)) {
        LogIfCategory("masternode", "CMasternodePing::Sign() - Error: %s\n", strError);
        return false;
    }
    return true;
}

bool CMasternodePing::VerifySignature(const CPubKey& pubKeyMasternode, CValidationState& state) const
{
    std::string strError;
    // The text is rebuilt from the fields as received, so a change to vin, blockHash or sigTime
    // after signing makes this fail.
    if (CObfuScationSigner::VerifyMessage(pubKeyMasternode, vchSig, GetSignedText(), strError))
        return true;
    state.DoS(33, false, 0, "ping with an invalid signature");
    LogError("CMasternodePing::VerifySignature - Got bad Masternode ping signature %s Error: %s", vin.ToString(),
             strError);
    return false;
}

bool CMasternodePing::CheckSigTime(CValidationState& state) const
{
    const int64_t nNow = GetAdjustedTime();
    if (sigTime > nNow + MAX_SIGTIME_DISTANCE) {
        LogIfCategory("masternode", "CMasternodePing::CheckAndUpdate - Signature rejected, too far into the future %s\n",
                      vin.prevout.hash.ToString());
        return state.DoS(1, false, 0, "ping signed too far into the future");
    }
    // With now at 10000, the times 6401 to 13600 pass, while 6400 and 13601 are refused.
    if (sigTime <= nNow - MAX_SIGTIME_DISTANCE) {
        LogIfCategory("masternode",
                      "CMasternodePing::CheckAndUpdate - Signature rejected, too far into the past %s - %d %d \n",
                      vin.prevout.hash.ToString(), sigTime, nNow);
        return state.DoS(1, false, 0, "ping signed too far into the past");
    }
    return true;
}

bool CMasternodePing::CheckAndUpdate(CValidationState& state, bool fRequireEnabled, bool* pfAskForEntry) const
{
    if (!CheckSigTime(state))
        return false;
    LogIfCategory("masternode", "CMasternodePing::CheckAndUpdate - New Ping - %s - %s - %lli\n", GetHash().ToString(),
                  blockHash.ToString(), sigTime);
    // This is a copy of the entry as it stands now. The tests below work on it without holding the
    // list.
    const std::optional<CMasternode> mn = masternodeMan.Find(vin);
    if (!mn || mn->nProtocolVersion < GetMinPaymentsProtocol()) {
        LogIfCategory("masternode", "CMasternodePing::CheckAndUpdate - Couldn't find compatible Masternode entry, vin: %s\n",
                      vin.prevout.hash.ToString());
        return false;
    }
    // A new entry is PRE_ENABLED until a ping 600 s after its broadcast: refusing its pings
    // would keep it out for ever.
    if (fRequireEnabled && !mn->IsEnabled() && mn->nState != CMasternode::MASTERNODE_PRE_ENABLED)
        return false;
    // The spacing is judged by the ping's own sigTime, not by the time it arrived.
    if (mn->HasRecentPing(MIN_PING_SECONDS, sigTime)) {
        LogIfCategory("masternode", "CMasternodePing::CheckAndUpdate - Masternode ping arrived too early, vin: %s\n",
                      vin.prevout.hash.ToString());
        return false;
    }
    // The score of 33 that VerifySignature gives goes into this local state and is dropped with
    // it, so the caller's state stays unscored.
    CValidationState stateSignature;
    if (!VerifySignature(mn->pubKeyMasternode, stateSignature)) {
        if (pfAskForEntry != nullptr)
            *pfAskForEntry = true;
        return false;
    }
    switch (CheckPingBlock(blockHash)) {
    case BlockCheck::TOO_OLD:
        LogIfCategory("masternode", "CMasternodePing::CheckAndUpdate - Masternode %s block hash %s is too old\n",
                      vin.prevout.hash.ToString(), blockHash.ToString());
        return false;
    case BlockCheck::UNKNOWN:
        LogIfCategory("masternode", "CMasternodePing::CheckAndUpdate - Masternode %s block hash %s is unknown\n",
                      vin.prevout.hash.ToString(), blockHash.ToString());
        return false;
    case BlockCheck::OK:
        break;
    }

    // Applied only to the entry whose key verified it: another thread may have refreshed
    // the entry since the lookup.
    bool fApplied = false;
    uint256 hashBroadcast;
    // When the entry has gone or its key has changed, fApplied stays false and the ping is dropped
    // without a trace. hashBroadcast is filled only together with fApplied.
    masternodeMan.Modify(vin, [&](CMasternode& entry) {
        if (entry.pubKeyMasternode != mn->pubKeyMasternode)
            return;
        entry.lastPing = *this;
        hashBroadcast = CMasternodeBroadcast(entry).GetHash();
        fApplied = true;
    });
    if (!fApplied)
        return false;
    masternodeMan.UpdateSeenBroadcastPing(hashBroadcast, *this);
    masternodeMan.CheckEntry(vin, true);
    // Looked up afresh, since mn still shows the state from before the ping was stored and the
    // entry checked.
    const std::optional<CMasternode> mnChecked = masternodeMan.Find(vin);
    // A false from here on does not undo the update: the entry keeps the ping, which is merely not
    // relayed.
    if (!mnChecked || !mnChecked->IsEnabled())
        return false;
    LogIfCategory("masternode", "CMasternodePing::CheckAndUpdate - Masternode ping accepted, vin: %s\n",
                  vin.prevout.hash.ToString());
    Relay();
    return true;
}

void CMasternodePing::Relay() const
{
    RelayInv(CInv(MSG_MASTERNODE_PING, GetHash()));
}
