/*
 * Works out a masternode's state, its score for a block and how long ago it was paid. A check
 * first judges the age of the last ping, and only an entry that passes goes on to the collateral
 * test, which needs cs_main. Scores come from hashing a block hash with the collateral outpoint.
 * Payment times come from one walk back over the chain that yields a map by payee script, which
 * callers can build once and use for many entries.
 */
#include "masternode/masternode.h"

#include "chain.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/obfuscationpool.h"
#include "masternode/paymentvotes.h"
#include "script/standard.h"
#include "masternode/scoreblockhashes.h"
#include "mempoolaccept.h"
#include "networkclock.h"
#include "shutdown.h"
#include "txmempool.h"
#include "utiltime.h"
#include "validationstate.h"
#include "version.h"

CMasternode::CMasternode() : sigTime(GetAdjustedTime()) {}

// nLastCheckTime starts at 0 instead of being copied, so the first unforced check of a copy is not
// held back by the original's last one.
CMasternode::CMasternode(const CMasternode& other)
    : vin(other.vin), addr(other.addr), pubKeyCollateralAddress(other.pubKeyCollateralAddress),
      pubKeyMasternode(other.pubKeyMasternode), vchSig(other.vchSig), nState(other.nState), sigTime(other.sigTime),
      nCachedAge(other.nCachedAge), nCachedAgeHeight(other.nCachedAgeHeight),
      fSkipCollateralTest(other.fSkipCollateralTest), fFreeTxAllowed(other.fFreeTxAllowed),
      nProtocolVersion(other.nProtocolVersion), nLastMxq(other.nLastMxq), nScanErrors(other.nScanErrors),
      nLastScanErrorHeight(other.nLastScanErrorHeight), lastPing(other.lastPing), nLastMxeeTime(other.nLastMxeeTime),
      nLastMxeepTime(other.nLastMxeepTime), nLastCheckTime(0)
{
}

CMasternode& CMasternode::operator=(const CMasternode& other)
{
    vin = other.vin;
    addr = other.addr;
    pubKeyCollateralAddress = other.pubKeyCollateralAddress;
    pubKeyMasternode = other.pubKeyMasternode;
    vchSig = other.vchSig;
    nState = other.nState;
    sigTime = other.sigTime;
    nCachedAge = other.nCachedAge;
    nCachedAgeHeight = other.nCachedAgeHeight;
    fSkipCollateralTest = other.fSkipCollateralTest;
    fFreeTxAllowed = other.fFreeTxAllowed;
    nProtocolVersion = other.nProtocolVersion;
    nLastMxq = other.nLastMxq;
    nScanErrors = other.nScanErrors;
    nLastScanErrorHeight = other.nLastScanErrorHeight;
    lastPing = other.lastPing;
    return *this;
}

void CMasternode::Check(bool fForce)
{
    if (!CheckPings(fForce))
        return;
    const std::optional<bool> fAccepted = TestCollateral(vin);
    // Without a result, because cs_main was busy, the state stays as it was. CheckPings has
    // already noted the time, so an unforced retry waits CHECK_SECONDS.
    if (fAccepted)
        ApplyCollateralTest(*fAccepted);
}

bool CMasternode::CheckPings(bool fForce)
{
    return CheckPings(fForce, GetTimeOrMock());
}

// Answers true only when the collateral still has to be tested; on false the state is final for
// this round or was left alone. The interval between checks runs on the local time passed in,
// while ping ages use the network-adjusted time.
bool CMasternode::CheckPings(bool fForce, int64_t nLocalNow)
{
    if (fStopRequested)
        return false;
    if (!fForce && nLocalNow - nLastCheckTime < CHECK_SECONDS)
        return false;
    nLastCheckTime = nLocalNow;
    // Spent is a final state: not even a forced check leaves it.
    if (nState == MASTERNODE_VIN_SPENT)
        return false;

    const int64_t nNow = GetAdjustedTime();
    // The longest age is tested first, since a ping old enough for removal would also count as
    // expired below.
    if (lastPing.IsEmpty() || nNow - lastPing.sigTime >= REMOVAL_SECONDS) {
        nState = MASTERNODE_REMOVE;
        return false;
    }
    if (!HasRecentPing(EXPIRATION_SECONDS)) {
        nState = MASTERNODE_EXPIRED;
        return false;
    }
    // Measures from the broadcast to the last ping, not to now, so waiting alone does not enable
    // an entry; a later ping must arrive.
    if (lastPing.sigTime - sigTime < MIN_PING_AFTER_BROADCAST_SECONDS) {
        nState = MASTERNODE_PRE_ENABLED;
        return false;
    }
    if (fSkipCollateralTest) {
        nState = MASTERNODE_ENABLED;
        return false;
    }
    return true;
}

void CMasternode::ApplyCollateralTest(bool fAccepted)
{
    // The test may have run on an older copy of the entry, so an accepted result must not revive
    // one that has been marked spent since.
    if (nState != MASTERNODE_VIN_SPENT)
        nState = fAccepted ? MASTERNODE_ENABLED : MASTERNODE_VIN_SPENT;
}

// No value means that cs_main was busy and nothing was tested; callers must not take that for a
// refusal, which would mark the entry spent.
std::optional<bool> TestCollateral(const CTxIn& vin)
{
    const CTransaction tx(mixingPool.CollateralTestTransaction(vin));
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain)
        return std::nullopt;
    CValidationState state;
    return AcceptableInputs(mempool, state, tx, false, nullptr);
}

// An equal sigTime is refused too, so a repeated broadcast changes nothing. The last ping is kept.
bool CMasternode::ApplyNewerBroadcast(const CMasternode& mnb)
{
    if (mnb.sigTime <= sigTime)
        return false;
    pubKeyMasternode = mnb.pubKeyMasternode;
    pubKeyCollateralAddress = mnb.pubKeyCollateralAddress;
    sigTime = mnb.sigTime;
    vchSig = mnb.vchSig;
    nProtocolVersion = mnb.nProtocolVersion;
    addr = mnb.addr;
    // Lets the next unforced check run at once on the new data.
    nLastCheckTime = 0;
    return true;
}

bool CMasternode::HasRecentPing(int64_t nSeconds, int64_t nNow) const
{
    if (lastPing.IsEmpty())
        return false;
    // -1 stands for the current adjusted time.
    if (nNow == -1)
        nNow = GetAdjustedTime();
    return nNow - lastPing.sigTime < nSeconds;
}

bool CMasternode::HasRecentBroadcast(int64_t nSeconds) const
{
    return GetAdjustedTime() - sigTime < nSeconds;
}

std::string CMasternode::StatusText() const
{
    switch (nState) {
    case MASTERNODE_ENABLED:
        return "ENABLED";
    case MASTERNODE_EXPIRED:
        return "EXPIRED";
    case MASTERNODE_VIN_SPENT:
        return "VIN_SPENT";
    case MASTERNODE_REMOVE:
        return "REMOVE";
    case MASTERNODE_POS_ERROR:
        return "POS_ERROR";
    // Covers the remaining states, among them MASTERNODE_PRE_ENABLED.
    default:
        return "ACTIVE";
    }
}

int CMasternode::CollateralAge()
{
    if (chainActive.Tip() == nullptr)
        return 0;
    // The input is looked up once and its age then grows with the chain: an age of 20 cached at
    // height 1000 gives 25 at height 1005. An age of 0 is not kept, so the next call looks again.
    if (nCachedAge == 0) {
        nCachedAge = GetInputAge(vin);
        nCachedAgeHeight = chainActive.Height();
    }
    return nCachedAge + chainActive.Height() - nCachedAgeHeight;
}

uint256 CMasternode::CalculateScore(int64_t nBlockHeight) const
{
    return CMasternodeScoreBase(nBlockHeight).ScoreOf(vin.prevout);
}

// Does the part of the score that depends only on the block, so that many outpoints can be scored
// from one object. When no block hash is found, fHasBlock is not set and ScoreOf answers zero.
CMasternodeScoreBase::CMasternodeScoreBase(int64_t nBlockHeight)
{
    if (chainActive.Tip() == nullptr)
        return;
    if (!GetBlockHashForScore(hashBlock, nBlockHeight)) {
        LogIfCategory("masternode", "CalculateScore ERROR - nHeight %d - Returned 0\n", nBlockHeight);
        return;
    }
    fHasBlock = true;
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << hashBlock;
    hashOnly = ss.GetHash();
}

uint256 CMasternodeScoreBase::ScoreOf(const COutPoint& outpoint) const
{
    if (!fHasBlock)
        return uint256();
    const uint256 aux = outpoint.hash + uint256(outpoint.n);
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << hashBlock << aux;
    const uint256 hashWithAux = ss.GetHash();
    // The values are unsigned, so the smaller is taken from the larger; 7 and 10 give 3 in either
    // order, where 7 - 10 would wrap round.
    return hashWithAux > hashOnly ? hashWithAux - hashOnly : hashOnly - hashWithAux;
}

namespace
{
const int64_t PAID_HORIZON_SECONDS = 30 * 24 * 60 * 60;

// Depends only on the input and sigTime, so it is stable between calls and changes with a newer
// broadcast.
uint32_t PaidTimeHash(const CMasternode& mn)
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << mn.vin << mn.sigTime;
    return ss.GetHash().GetCompact();
}

int PaidWalkLength(int nEnabled)
{
    // The fraction is cut off: 10 enabled entries give 12 blocks.
    return static_cast<int>(nEnabled * 1.25);
}
} // namespace

// Stops after nBlocks blocks or before the genesis block, and is empty without a tip.
std::map<CScript, int64_t> LastPaidBlockTimes(int nBlocks)
{
    std::map<CScript, int64_t> mapLastPaid;
    const CPaymentVotes& votes = GetPaymentVotes();
    const CBlockIndex* pindex = chainActive.Tip();
    for (int n = 0; pindex != nullptr && pindex->nHeight > 0 && n < nBlocks; n++, pindex = pindex->pprev)
        for (const CScript& payee : votes.PayeesWithVotes(pindex->nHeight, 2))
            mapLastPaid.emplace(payee, pindex->GetBlockTime()); // the first found is the latest
    return mapLastPaid;
}

int64_t CMasternode::PaidTimeOffset() const
{
    // Gives 0 to 149 seconds, which sets apart entries that share a payee script and so the same
    // block time.
    return PaidTimeHash(*this) % 150;
}

int64_t CMasternode::LastPaidTime(int nEnabled) const
{
    if (chainActive.Tip() == nullptr)
        return 0;
    return LastPaidTime(LastPaidBlockTimes(PaidWalkLength(nEnabled)));
}

int64_t CMasternode::LastPaidTime(const std::map<CScript, int64_t>& mapLastPaid) const
{
    const auto it = mapLastPaid.find(GetScriptForDestination(pubKeyCollateralAddress.GetID()));
    // 0 means that no payment was found in the walk. A block time of 1000 with an offset of 40
    // gives 1040.
    return it == mapLastPaid.end() ? 0 : it->second + PaidTimeOffset();
}

int64_t CMasternode::TimeSincePaid(int nEnabled) const
{
    // An empty map makes every entry count as unpaid, so they are still ordered by their hash.
    if (chainActive.Tip() == nullptr)
        return TimeSincePaid(std::map<CScript, int64_t>());
    return TimeSincePaid(LastPaidBlockTimes(PaidWalkLength(nEnabled)));
}

int64_t CMasternode::TimeSincePaid(const std::map<CScript, int64_t>& mapLastPaid) const
{
    const int64_t nSince = GetAdjustedTime() - LastPaidTime(mapLastPaid);
    if (nSince < PAID_HORIZON_SECONDS)
        return nSince;
    // Entries unpaid for 30 days, or with no payment found, get at least 2592000, which is more
    // than any recently paid one, and the hash orders them among themselves.
    return PAID_HORIZON_SECONDS + PaidTimeHash(*this);
}

// Classifies the address by its printed host with the port split off; a host that does not parse
// as a numeric address counts as unroutable.
Network AddressNetwork(const CService& addr)
{
    int nPort = 0;
    std::string strHost;
    SplitHostPort(addr.ToString(), nPort, strHost);
    CNetAddr addrHost;
    if (!ParseNumericAddress(strHost, addrHost))
        return NET_UNROUTABLE;
    return addrHost.GetNetwork();
}
