// "version", "verack", "addr" and "getaddr": the handshake and the address exchange.

#include "messagehandlers.h"

#include "activeprotocol.h"
#include "addrman.h"
#include "alertrelay.h"
#include "chainlocks.h"
#include "hash.h"
#include "initialblockdownload.h"
#include "localaddresses.h"
#include "logging.h"
#include "misbehaviour.h"
#include "net.h"
#include "nodelist.h"
#include "peersyncstate.h"
#include "processmessages.h"
#include "random.h"
#include "relay.h"
#include "textformat.h"
#include "timedata.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "version.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

/** The most addresses one "addr" may carry. */
const size_t MAX_ADDR_PER_MESSAGE = 1000;

// Every new peer is asked, a node with stored sporks too: asked once per process, a node
// that already held them would never learn a value signed while it was cut off from the
// signer, and the two sides of a healed partition would keep different values.
void AskForSporks(CNode* pfrom)
{
    LogFormatted("asking peer for sporks\n");
    pfrom->PushMessage("getsporks");
}

// A peer's clock value can be any 64-bit number, and plain signed subtraction could overflow,
// which is undefined. Each test moves b to the side where the sum cannot overflow: with a = 0 and
// b = the minimum, max + b is -1, so 0 > -1 and the result is clamped to the maximum.
int64_t SaturatingSubtract(int64_t a, int64_t b)
{
    if (b < 0 && a > std::numeric_limits<int64_t>::max() + b)
        return std::numeric_limits<int64_t>::max();
    if (b > 0 && a < std::numeric_limits<int64_t>::min() + b)
        return std::numeric_limits<int64_t>::min();
    return a - b;
}

// The salt of the address relay's choice of peers, drawn on first use and kept for the
// process. Owner: RelayAddress.
uint256 hashAddrRelaySalt GUARDED_BY(cs_vNodes);

// One or two peers per address and day, chosen by a salted hash so that the same peers
// get an address however many times it arrives.
void RelayAddress(const CAddress& addr, bool fReachable) LOCKS_EXCLUDED(cs_vNodes)
{
    const int nRelayNodes = fReachable ? 2 : 1;
    LOCK(cs_vNodes);
    if (hashAddrRelaySalt == uint256())
        hashAddrRelaySalt = GetRandUint256();
    const uint64_t hashAddr = addr.GetHash();
    // Adding the address hash shifts the moment the day rolls over, so addresses do not all change
    // peers at midnight. With a hash of 3600, the quotient steps up at 23:00 UTC.
    const uint64_t nDay = (static_cast<uint64_t>(GetTimeOrMock()) + hashAddr) / (24 * 60 * 60);
    uint256 hashRand = hashAddrRelaySalt ^ uint256(hashAddr << 32) ^ uint256(nDay);
    hashRand = Hash(hashRand.begin(), hashRand.end());
    // Keyed by hash, so iteration order is the random ranking. Being a multimap, it keeps both
    // peers should two keys coincide, which the 32-bit cut of the pointer allows.
    std::multimap<uint256, CNode*> mapMix;
    for (CNode* pnode : vNodes) {
        if (pnode->nVersion < CADDR_TIME_VERSION)
            continue;
        const uint32_t nPointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pnode));
        uint256 hashKey = hashRand ^ uint256(uint64_t(nPointer));
        hashKey = Hash(hashKey.begin(), hashKey.end());
        mapMix.emplace(hashKey, pnode);
    }
    // The lowest keys win; with fewer eligible peers than nRelayNodes, all of them get the
    // address.
    int n = 0;
    for (auto mi = mapMix.begin(); mi != mapMix.end() && n < nRelayNodes; ++mi, ++n)
        mi->second->PushAddress(addr);
}

// Takes one relay token of the peer; false when its allowance is spent.
bool TakeAddrRelayToken(CNode* pfrom)
{
    const int64_t nNow = GetTimeOrMock();
    // Refills in proportion to the time passed, capped at the burst: half an interval adds 0.5
    // token. A first call (time 0) or a clock that stepped back adds nothing, but the time is
    // still recorded below, so refilling resumes from the new clock.
    if (pfrom->nAddrRelayTokensTime != 0 && nNow > pfrom->nAddrRelayTokensTime)
        pfrom->dAddrRelayTokens = std::min(ADDR_RELAY_BURST, pfrom->dAddrRelayTokens +
                                                                 double(nNow - pfrom->nAddrRelayTokensTime) /
                                                                     ADDR_RELAY_INTERVAL);
    pfrom->nAddrRelayTokensTime = nNow;
    // Fractions stay in the balance: at 0.75 the peer is refused and keeps the 0.75 towards its
    // next token.
    if (pfrom->dAddrRelayTokens < 1)
        return false;
    pfrom->dAddrRelayTokens -= 1;
    return true;
}

} // namespace

// Requires a peer whose nVersion is still 0; a nonzero value is what marks a "version" as
// received. The first four fields are mandatory, and the later ones are read only while bytes
// remain, so a shorter message leaves the defaults in place.
bool ProcessVersionMessage(CNode* pfrom, CDataStream& vRecv)
{
    if (pfrom->nVersion != 0) {
        pfrom->PushMessage("reject", std::string("version"), REJECT_DUPLICATE, std::string("Duplicate version message"));
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 1, "duplicate \"version\"");
        return false;
    }

    // Everything is read into locals and goes into the peer only once every check has
    // passed.
    int32_t nVersion = 0;
    uint64_t nServices = 0;
    int64_t nTime = 0;
    CAddress addrMe;
    CAddress addrFrom;
    // The default 1 stands for "no nonce sent"; the self-connection test below demands more than
    // 1, so a peer that omits the nonce is not taken for ourselves.
    uint64_t nNonce = 1;
    std::string strSubVer;
    int32_t nStartingHeight = pfrom->nStartingHeight;
    bool fRelay = true;
    vRecv >> nVersion >> nServices >> nTime >> addrMe;
    if (nVersion < ActiveProtocol()) {
        pfrom->nVersion = nVersion;
        pfrom->DisconnectOldProtocol(ActiveProtocol(), "version");
        return false;
    }
    if (!vRecv.empty())
        vRecv >> addrFrom >> nNonce;
    if (!vRecv.empty())
        vRecv >> LIMITED_STRING(strSubVer, 256);
    if (!vRecv.empty())
        vRecv >> nStartingHeight;
    if (!vRecv.empty()) {
        // Read as a byte and compared, so that any nonzero value counts as true.
        unsigned char chRelay;
        vRecv >> chRelay;
        fRelay = chRelay != 0;
    }

    if (nNonce == nLocalHostNonce && nNonce > 1) {
        LogFormatted("connected to self at %s, disconnecting\n", pfrom->addr.ToString());
        pfrom->fDisconnect = true;
        return true;
    }

    {
        LOCK(pfrom->cs_subVer);
        pfrom->strSubVer = strSubVer;
        pfrom->cleanSubVer = FilterToSafeChars(strSubVer);
        pfrom->addrLocal = addrMe;
    }
    pfrom->nServices = nServices;
    pfrom->nStartingHeight = nStartingHeight;
    pfrom->fRelayTxes = fRelay;
    // From here on a second "version" is refused as a duplicate.
    pfrom->nVersion = nVersion;

    if (pfrom->fInbound) {
        if (addrMe.IsRoutable())
            SeenLocal(addrMe);
        pfrom->PushVersion();
    }
    // After our own "version": a peer scores anything that comes before it.
    AskForSporks(pfrom);

    pfrom->fClient = !(nServices & NODE_NETWORK);

    {
        LOCK(cs_main);
        CPeerState* state = FindPeerState(pfrom->GetId());
        if (state != nullptr) {
            // The old contribution is taken out before the flag is recomputed, then the new one
            // added, so the total stays right whatever the flag was: a source that remains
            // preferred goes -1, +1.
            nPreferredSources -= state->fPreferredSource;
            state->fPreferredSource =
                (!pfrom->fInbound || pfrom->fWhitelisted) && (nServices & NODE_NETWORK) && !pfrom->fOneShot;
            nPreferredSources += state->fPreferredSource;
        }
    }

    pfrom->PushMessage("verack");
    {
        // The send stream changes version only after "verack" has been queued; the receive side
        // waits for the peer's "verack" in ProcessVerackMessage.
        LOCK(pfrom->cs_vSend);
        pfrom->ssSend.SetVersion(std::min<int>(nVersion, NETWORK_PROTOCOL_VERSION));
    }

    if (!pfrom->fInbound) {
        if (fListen && !IsInitialBlockDownload()) {
            CAddress addr = GetLocalAddress(&pfrom->addr);
            if (addr.IsRoutable()) {
                LogFormatted("ProcessMessages: advertizing address %s\n", addr.ToString());
                pfrom->PushAddress(addr);
            } else if (IsPeerAddrLocalGood(pfrom)) {
                // Our own choice is not routable, so the IP the peer sees us under is used, joined
                // to the port of our local address.
                CAddress addrSeen(CService(static_cast<const CNetAddr&>(addrMe), addr.GetPort()), addr.nServices);
                addrSeen.nTime = addr.nTime;
                LogFormatted("ProcessMessages: advertizing address %s\n", addrSeen.ToString());
                pfrom->PushAddress(addrSeen);
            }
        }
        if (pfrom->fOneShot || nVersion >= CADDR_TIME_VERSION || GetAddrMan().size() < 1000) {
            pfrom->PushMessage("getaddr");
            // While this is set, ProcessAddrMessage relays none of the addresses it receives, so
            // the answer to our own request is not spread further.
            pfrom->fGetAddr = true;
        }
        GetAddrMan().Good(pfrom->addr, GetAdjustedTime());
    } else if (static_cast<const CNetAddr&>(addrFrom) == static_cast<const CNetAddr&>(pfrom->addr)) {
        GetAddrMan().Add(addrFrom, addrFrom);
        GetAddrMan().Good(addrFrom, GetAdjustedTime());
    }

    OfferStoredAlerts(pfrom);
    pfrom->fSuccessfullyConnected = true;

    LogFormatted("receive version message: %s: version %d, blocks=%d, us=%s, peer=%d%s\n", FilterToSafeChars(strSubVer),
                 nVersion, nStartingHeight, addrMe.ToString(), pfrom->GetId(),
                 fLogIPs ? ", peeraddr=" + pfrom->addr.ToString() : std::string());

    const int64_t nTimeOffset = SaturatingSubtract(nTime, GetTimeOrMock());
    pfrom->nTimeOffset = nTimeOffset;
    AddTimeData(pfrom->addr, nTimeOffset);
    return true;
}

bool ProcessVerackMessage(CNode* pfrom)
{
    pfrom->SetRecvVersion(std::min<int>(pfrom->nVersion, NETWORK_PROTOCOL_VERSION));
    if (pfrom->fNetworkNode) {
        LOCK(cs_main);
        CPeerState* state = FindPeerState(pfrom->GetId());
        if (state != nullptr)
            state->fEstablished = true;
    }
    return true;
}

bool ProcessAddrMessage(CNode* pfrom, CDataStream& vRecv)
{
    // The count first: an oversized list is refused before a record is read.
    const uint64_t nCount = ReadCompactSize(vRecv);
    // This comes before the size check, so an old peer's list is ignored without a score even when
    // it is oversized.
    if (pfrom->nVersion < CADDR_TIME_VERSION && GetAddrMan().size() > 1000)
        return true;
    if (nCount > MAX_ADDR_PER_MESSAGE) {
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 20, FormatToString("\"addr\" of %u addresses", nCount));
        return LogError("message addr size() = %u", nCount);
    }
    std::vector<CAddress> vAddr(nCount);
    for (CAddress& addr : vAddr)
        vRecv >> addr;

    const int64_t nNow = GetAdjustedTime();
    const int64_t nSince = nNow - 10 * 60;
    std::vector<CAddress> vAddrOk;
    for (CAddress& addr : vAddr) {
        boost::this_thread::interruption_point();
        // Implausible times become five days old: with now = 1700000000, a time of 1700000700 is
        // over ten minutes ahead and turns into 1699568000. The address is still stored if
        // reachable, but fails the freshness test for relay.
        if (addr.nTime <= 100000000 || addr.nTime > nNow + 10 * 60)
            addr.nTime = nNow - 5 * 24 * 60 * 60;
        pfrom->AddAddressKnown(addr);
        const bool fReachable = IsReachable(addr);
        // Only fresh addresses from short, unsolicited lists are relayed. The token is taken last,
        // since && stops at the first failure: an address that fails another test costs the peer
        // no allowance.
        if (addr.nTime > nSince && !pfrom->fGetAddr && vAddr.size() <= 10 && addr.IsRoutable() &&
            TakeAddrRelayToken(pfrom))
            RelayAddress(addr, fReachable);
        if (fReachable)
            vAddrOk.push_back(addr);
    }
    GetAddrMan().Add(vAddrOk, pfrom->addr, 2 * 60 * 60);
    // A list below the maximum is taken as the end of the answer to "getaddr": for 2500 addresses
    // sent as 1000, 1000 and 500, the flag falls with the third.
    if (vAddr.size() < 1000)
        pfrom->fGetAddr = false;
    if (pfrom->fOneShot)
        pfrom->fDisconnect = true;
    return true;
}

bool ProcessGetAddrMessage(CNode* pfrom)
{
    // Drops what was waiting to be sent, so that the queue holds just this answer.
    pfrom->vAddrToSend.clear();
    for (const CAddress& addr : GetAddrMan().GetAddr())
        pfrom->PushAddress(addr);
    return true;
}
