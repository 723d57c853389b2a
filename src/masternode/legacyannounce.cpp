/*
 * Applies the announcements and pings of older masternodes to the masternode list and passes them
 * on to peers. Both handlers run their cheap tests first, then the signature, then the change to
 * the list, and relay last. An announcement for a listed entry updates it, while one for an
 * unlisted input must also pass the collateral tests before an entry is built. A ping works only
 * against a listed entry, whose key and address its signature is checked with. Entries are read as
 * copies and changed through masternodeMan, so the only state kept here is the map of examined
 * outpoints under cs_seen.
 */
#include "masternode/legacyannounce.h"

#include "addrman.h"
#include "logging.h"
#include "masternode/masternode.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodeping.h"
#include "masternode/obfuscationpool.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/paymentsprotocol.h"
#include "masternode/spork.h"
#include "misbehaviour.h"
#include "networkclock.h"
#include "nodelist.h"
#include "protocol.h"
#include "utiltime.h"
#include "validationstate.h"

#include <optional>

CLegacyAnnounces legacyAnnounces;

namespace
{
// Bounds an announcement only ahead of our adjusted time, but a ping on both sides.
const int64_t MAX_CLOCK_SKEW_SECONDS = 3600;
/** A listed entry takes an "mxee" at most once per this many seconds (of our clock and
 *  after its last ping), an "mxeep" only this long after the last one. */
const int64_t MIN_ANNOUNCE_SECONDS = 300;
const int64_t MIN_MXEEP_SECONDS = 600;
/** Entries of versions up to this take the fields of an "mxee" and the ping of an "mxeep";
 *  announcements up to it are listed. */
const int MAX_LEGACY_VERSION = 70076;
/** Above this version a listed entry's own pings rule how often an "mxee" counts. */
const int PINGED_VERSION = 70077;
const int64_t ADDRESS_TIME_PENALTY_SECONDS = 2 * 60 * 60;

/** Sends the message to every peer of at least the payments' protocol; skipped when the
 *  node list is busy. */
template <typename T>
void RelayLegacy(const char* pszCommand, const T& msg)
{
    TRY_LOCK(cs_vNodes, lockNodes);
    if (!lockNodes)
        return;
    // Read once before the loop, so that one relay holds every peer to the same minimum.
    const int nMinProtocol = GetMinPaymentsProtocol();
    for (CNode* pnode : vNodes)
        if (pnode->nVersion >= nMinProtocol)
            pnode->PushMessage(pszCommand, msg);
}

// Returns a copy taken under cs_subVer, so the caller can log it without holding the lock.
std::string CleanSubVer(CNode* pfrom)
{
    LOCK(pfrom->cs_subVer);
    return pfrom->cleanSubVer;
}
} // namespace

// The signer built the same bytes, so changing the order or the format of a field makes existing
// signatures fail.
std::string CLegacyAnnounce::GetSignedText() const
{
    return addr.ToString() + std::to_string(sigTime) + RawKeyText(pubKeyCollateralAddress) +
           RawKeyText(pubKeyMasternode) + std::to_string(nProtocolVersion) + donationAddress.ToString() +
           std::to_string(nDonationPercentage);
}

// The ping does not carry an address, so the caller passes the listed entry's, and a ping signed
// for a different address fails. With port 80, sigTime 1500 and the stop flag set, the text ends
// in "8015001".
std::string CLegacyPing::GetSignedText(const CService& addrEntry) const
{
    return addrEntry.ToString() + std::to_string(sigTime) + (fStop ? "1" : "0");
}

void CLegacyAnnounces::ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    // Returns before vRecv is read, which leaves the stream untouched for other commands.
    if (strCommand != "mxee" && strCommand != "mxeep")
        return;
    if (IsSporkActive(SPORK_10_MASTERNODE_PAY_UPDATED_NODES))
        return;
    if (strCommand == "mxee") {
        CLegacyAnnounce mxee;
        // A message that is cut short throws here, so ProcessAnnounce does not run on half-read
        // fields; the exception goes to the caller.
        vRecv >> mxee;
        ProcessAnnounce(pfrom, mxee);
    } else {
        CLegacyPing mxeep;
        vRecv >> mxeep;
        ProcessPing(pfrom, mxeep);
    }
}

// Scores the peer 1 for a time too far ahead or an outdated version, and 100 for a signature
// script, a bad signature or an input that is not the key's. Drops for the port, the rate or a
// repeat cost the peer nothing.
void CLegacyAnnounces::ProcessAnnounce(CNode* pfrom, const CLegacyAnnounce& mxee)
{
    const std::string strHash = mxee.vin.prevout.hash.ToString();
    if (mxee.sigTime > GetAdjustedTime() + MAX_CLOCK_SKEW_SECONDS) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mxee - Signature rejected, too far into the future %s\n",
                     strHash);
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 1, "\"mxee\" " + strHash + " signed too far into the future");
        return;
    }
    const std::string strMessage = mxee.GetSignedText();
    const int nMinProtocol = GetMinPaymentsProtocol();
    if (mxee.nProtocolVersion < nMinProtocol) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mxee - ignoring outdated Masternode %s protocol version %d < %d\n",
                     strHash, mxee.nProtocolVersion, nMinProtocol);
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 1, "\"mxee\" " + strHash + " of an outdated protocol version");
        return;
    }
    if (!mxee.vin.scriptSig.empty()) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mxee - Ignore Not Empty ScriptSig %s\n", strHash);
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 100, "\"mxee\" " + strHash + " with a signature script");
        return;
    }
    std::string strError;
    // The key comes from the message itself, so a good signature proves only that the signer holds
    // that key. That the key belongs to the input is settled later, by comparison with the listed
    // entry or by IsCollateralOfKey.
    if (!CObfuScationSigner::VerifyMessage(mxee.pubKeyCollateralAddress, mxee.vchSig, strMessage, strError)) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mxee - Got bad Masternode address signature\n");
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 100, "\"mxee\" " + strHash + " with an invalid signature");
        return;
    }
    if (!CMasternodeBroadcast::IsPortAllowed(mxee.addr))
        return;

    if (const std::optional<CMasternode> mn = masternodeMan.Find(mxee.vin)) {
        // nLastMxeeTime holds the signing time of the last announcement that counted, not its
        // arrival. If that was 1000, an announcement is dropped while our time is 1300 and goes on
        // at 1301.
        if (mxee.nCount != -1 || !(mn->pubKeyCollateralAddress == mxee.pubKeyCollateralAddress) ||
            GetAdjustedTime() - mn->nLastMxeeTime <= MIN_ANNOUNCE_SECONDS)
            return;
        // With the last ping signed at 1000, an announcement signed at 1299 is dropped and one
        // signed at 1300 goes on.
        if (mn->nProtocolVersion > PINGED_VERSION && mxee.sigTime - mn->lastPing.sigTime < MIN_ANNOUNCE_SECONDS)
            return;
        // The rate test above uses our clock, which an old copy of an announcement would pass in
        // time. This one drops whatever is not signed later than the last one that counted.
        if (mn->nLastMxeeTime >= mxee.sigTime)
            return;
        LogIfCategory("masternode", "mxee - Got updated entry for %s\n", strHash);
        const CMasternodePing ping(mxee.vin);
        masternodeMan.Modify(mxee.vin, [&](CMasternode& entry) {
            // Tests the version before it is overwritten below. An entry at 70076 that announces
            // 70077 takes all the fields this once; the next announcement finds 70077 and moves
            // only nLastMxeeTime.
            if (entry.nProtocolVersion <= MAX_LEGACY_VERSION) {
                entry.pubKeyMasternode = mxee.pubKeyMasternode;
                entry.sigTime = mxee.sigTime;
                entry.vchSig = mxee.vchSig;
                entry.nProtocolVersion = mxee.nProtocolVersion;
                entry.addr = mxee.addr;
                entry.lastPing = ping;
            }
            // Set for every version, so the rate and age tests above also hold for entries whose
            // fields stay as they are.
            entry.nLastMxeeTime = mxee.sigTime;
        });
        masternodeMan.CheckEntry(mxee.vin);
        // Looked up again because mn is a copy from before the change, and the check may have
        // altered the entry's state.
        const std::optional<CMasternode> mnChecked = masternodeMan.Find(mxee.vin);
        if (mnChecked && mnChecked->IsEnabled())
            RelayLegacy("mxee", mxee);
        return;
    }

    // The outpoint is recorded before the tests below, so an announcement that fails one of them
    // is also dropped as a repeat until its record expires.
    if (SeenOrRecord(mxee.vin.prevout, mxee.pubKeyCollateralAddress)) {
        LogIfCategory("masternode", "mxee - already seen this vin %s\n", mxee.vin.prevout.ToString());
        return;
    }
    if (!IsCollateralOfKey(mxee.vin, mxee.pubKeyCollateralAddress)) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mxee - Got mismatched pubkey and vin\n");
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 100,
                                    "\"mxee\" " + strHash + " whose input is not its key's collateral");
        return;
    }
    LogIfCategory("masternode", "mxee - Got NEW OLD Masternode entry %s\n", strHash);
    CValidationState state;
    int nDos = 0;
    switch (CheckMasternodeCollateral(mxee.vin, mxee.sigTime, state)) {
    case CollateralCheck::OK:
        break;
    case CollateralCheck::TOO_YOUNG:
        // Not scored: an honest peer relays the announcement of a masternode started early.
        LogFormatted("CMasternodeMan::ProcessMessage() : mxee - Input must have least %d confirmations\n",
                     CMasternodeBroadcast::MIN_CONFIRMATIONS);
        return;
    case CollateralCheck::BAD_SIGTIME:
        return;
    case CollateralCheck::REFUSED:
        LogIfCategory("masternode", "mxee - Rejected Masternode entry %s\n", strHash);
        // A refusal that carries no penalty ends here without a score; otherwise the peer gets the
        // penalty that validation set.
        if (state.IsInvalid(nDos) && nDos > 0) {
            LogIfCategory("masternode", "mxee - %s from %i %s was not accepted into the memory pool\n",
                          CTransaction(mixingPool.CollateralTestTransaction(mxee.vin)).GetHash().ToString(),
                          pfrom->GetId(), CleanSubVer(pfrom));
            ScoreMisbehaviourTakingMain(pfrom->GetId(), nDos, "\"mxee\" " + strHash + ": " + state.GetLogReason());
        }
        return;
    }

    // The announcing peer is named as the source, and the penalty makes the address count as seen
    // two hours earlier than it otherwise would.
    GetAddrMan().Add(CAddress(mxee.addr, NODE_NETWORK), pfrom->addr, ADDRESS_TIME_PENALTY_SECONDS);
    CMasternode mn;
    mn.addr = mxee.addr;
    mn.vin = mxee.vin;
    mn.pubKeyCollateralAddress = mxee.pubKeyCollateralAddress;
    mn.vchSig = mxee.vchSig;
    mn.sigTime = mxee.sigTime;
    mn.pubKeyMasternode = mxee.pubKeyMasternode;
    mn.nProtocolVersion = mxee.nProtocolVersion;
    mn.lastPing = CMasternodePing(mxee.vin);
    // Forced, and run on the local entry before it is added, so the list receives a state that has
    // already been worked out.
    mn.Check(true);
    // An announcement of a newer version is not listed here but can still be relayed below.
    if (mxee.nProtocolVersion <= MAX_LEGACY_VERSION) {
        LogIfCategory("masternode", "mxee - Accepted OLD Masternode entry %i %i\n", mxee.nCount, mxee.nCurrent);
        masternodeMan.Add(mn);
    }
    if (mn.IsEnabled())
        RelayLegacy("mxee", mxee);
}

void CLegacyAnnounces::ProcessPing(CNode* pfrom, const CLegacyPing& mxeep)
{
    const std::string strHash = mxeep.vin.prevout.hash.ToString();
    const int64_t nAdjusted = GetAdjustedTime();
    if (mxeep.sigTime > nAdjusted + MAX_CLOCK_SKEW_SECONDS) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mxeep - Signature rejected, too far into the future %s\n",
                     strHash);
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 1, "\"mxeep\" " + strHash + " signed too far into the future");
        return;
    }
    // This bound is inclusive, unlike the one above. With our time at 10000, a sigTime of 6400 is
    // refused and 6401 passes, while 13600 passes the test above and 13601 does not.
    if (mxeep.sigTime <= nAdjusted - MAX_CLOCK_SKEW_SECONDS) {
        LogFormatted("CMasternodeMan::ProcessMessage() : mxeep - Signature rejected, too far into the past %s - %d %d \n",
                     strHash, mxeep.sigTime, nAdjusted);
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 1, "\"mxeep\" " + strHash + " signed too far into the past");
        return;
    }
    const std::optional<int64_t> nAskedUntil = masternodeMan.WeAskedForEntryUntil(mxeep.vin.prevout);
    // While our request for this entry is still running, the ping is dropped, so the entry is not
    // asked for again on every ping.
    if (nAskedUntil && GetTimeOrMock() < *nAskedUntil)
        return;

    const std::optional<CMasternode> mn = masternodeMan.Find(mxeep.vin);
    // An entry below the minimum version is treated like an unknown one: the sender is asked for
    // it and is not scored.
    if (!mn || mn->nProtocolVersion < GetMinPaymentsProtocol()) {
        LogIfCategory("masternode", "mxeep - Couldn't find Masternode entry %s peer=%i\n", strHash, pfrom->GetId());
        AskForMN(pfrom, mxeep.vin);
        return;
    }
    // Compares two signing times, so our clock plays no part. After a ping signed at 1000, one
    // signed at 1600 is dropped and 1601 goes on; a repeat of the same ping has a difference of 0
    // and is dropped too.
    if (mxeep.sigTime - mn->nLastMxeepTime <= MIN_MXEEP_SECONDS)
        return;
    std::string strError;
    // Uses the key and address we have listed, so an honest ping also fails when our entry is out
    // of date. The peer is not scored for it.
    if (!CObfuScationSigner::VerifyMessage(mn->pubKeyMasternode, mxeep.vchSig, mxeep.GetSignedText(mn->addr),
                                           strError)) {
        LogIfCategory("masternode", "mxeep - Got bad Masternode address signature %s \n", strHash);
        return;
    }
    const bool fLegacyEntry = mn->nProtocolVersion <= MAX_LEGACY_VERSION;
    const CMasternodePing ping = fLegacyEntry ? CMasternodePing(mxeep.vin) : CMasternodePing();
    masternodeMan.Modify(mxeep.vin, [&](CMasternode& entry) {
        // Newer entries keep the ping they have; for them only the time used by the rate test
        // moves.
        if (fLegacyEntry)
            entry.lastPing = ping;
        entry.nLastMxeepTime = mxeep.sigTime;
    });
    masternodeMan.CheckEntry(mxeep.vin);
    const std::optional<CMasternode> mnChecked = masternodeMan.Find(mxeep.vin);
    if (!mnChecked || !mnChecked->IsEnabled())
        return;
    LogIfCategory("masternode", "mxeep - relaying %s \n", strHash);
    RelayLegacy("mxeep", mxeep);
}

// The lookup and the insertion share one lock, so two calls cannot both find the same outpoint
// new.
bool CLegacyAnnounces::SeenOrRecord(const COutPoint& outpoint, const CPubKey& pubKeyCollateral)
{
    const uint256 key = outpoint.GetHash();
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs_seen);
    // Runs before the lookup, so an expired record counts as new. At time 20000, records received
    // before 4400 go.
    mapSeenLegacyAnnounce.EraseReceivedBefore(nNow - SEEN_EXPIRY_SECONDS, [](const uint256&, const CPubKey&) {});
    const CPubKey* pSeen = mapSeenLegacyAnnounce.Get(key);
    if (pSeen != nullptr)
        return *pSeen == pubKeyCollateral;
    mapSeenLegacyAnnounce.Insert(key, pubKeyCollateral, nNow);
    return false;
}

size_t CLegacyAnnounces::SeenCount() const
{
    LOCK(cs_seen);
    return mapSeenLegacyAnnounce.size();
}

void CLegacyAnnounces::Clear()
{
    LOCK(cs_seen);
    mapSeenLegacyAnnounce.Clear();
}
