// A peer's payment votes ("mnw"), vote requests ("mnget") and data requests of inventory
// type 7 through the payments hand-off, on a regression-test chain of headers (tip height
// 200, a recent tip) with seven listed masternodes whose keys the target holds. Each input
// is one connection. After every input the store holds only what its checks let in: every
// vote is signed by the key of a listed masternode, its height is inside the vote window,
// no masternode has two votes for one height, and each height's tally counts exactly its
// stored votes. The store, the list and the sync state are rebuilt before the next input.
//
// Input: records of u8 kind (modulo 4), then
//   0  raw "mnw": u16 little-endian length, that many payload bytes (fewer at the end)
//   1  signed "mnw": u8 voter (modulo 8; 7 signs with a key no entry has), i8 height offset
//      from the tip, u8 payee, u8 flags (bit 0 flips a signature byte, bit 1 sends it twice)
//   2  "mnget": 4 payload bytes (fewer at the end)
//   3  u8 index: a data request for that stored vote (modulo their number) and a check
//      of the store's answer to AlreadyHave for it

#include "blocktree.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "masternode/blockpayees.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/paymentmessages.h"
#include "masternode/paymentvotes.h"
#include "masternode/paymentwinner.h"
#include "messagehandoff.h"
#include "net.h"
#include "pow.h"
#include "protocol.h"
#include "pubkey.h"
#include "script/standard.h"
#include "streams.h"
#include "test/util/masternodesetup.h"
#include "utiltime.h"
#include "version.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

const int TIP = 200;
const int VOTE_HEIGHTS_AHEAD = 20;
const int LISTED = 7;

std::vector<CKey>& Keys()
{
    static std::vector<CKey> vKeys;
    return vKeys;
}

COutPoint Collateral(int n) { return COutPoint(uint256(0xC0 + n), n); }

CScript Payee(uint8_t n) { return GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, n)))); }

void ListMasternodes()
{
    masternodeMan.Clear();
    for (int i = 0; i < LISTED; i++)
        masternodeMan.Add(EnabledTestEntry(Collateral(i), Keys()[i].GetPubKey()));
}

std::vector<char> Serialized(const CMasternodePaymentWinner& winner)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << winner;
    return std::vector<char>(ss.begin(), ss.end());
}

void Deliver(CNode& node, const char* pszCommand, const std::vector<char>& vPayload)
{
    CDataStream ss(vPayload.data(), vPayload.data() + vPayload.size(), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    try {
        GetMessageHandoff(HandoffSlot::Payments).ProcessMessage(&node, pszCommand, ss);
    } catch (const std::ios_base::failure&) {
        // A short payload: the message layer drops it the same way.
    }
    LOCK(node.cs_vSend);
    node.vSendMsg.clear();
    node.nSendSize = 0;
}

std::vector<char> SignedVote(const uint8_t* p)
{
    const int nVoter = p[0] % (LISTED + 1);
    CMasternodePaymentWinner winner{CTxIn(Collateral(nVoter))};
    winner.nBlockHeight = TIP + static_cast<int8_t>(p[1]);
    winner.payee = Payee(p[2]);
    static const CKey keyStranger = [] {
        CKey key;
        const std::vector<unsigned char> vSecret(32, 0x5a);
        key.Set(vSecret.begin(), vSecret.end(), true);
        return key;
    }();
    const CKey& key = nVoter < LISTED ? Keys()[nVoter] : keyStranger;
    if (!winner.Sign(key, key.GetPubKey()))
        std::abort();
    if ((p[3] & 1) && !winner.vchSig.empty())
        winner.vchSig[winner.vchSig.size() / 2] ^= 0x01;
    return Serialized(winner);
}

// What only the checks may let into the store.
void CheckStore()
{
    const int nWindow = static_cast<int>(LISTED * 1.25);
    std::set<std::pair<COutPoint, int>> setVoters;
    std::map<int, int> mapStored;
    for (const uint256& hash : masternodePayments.VotesBetween(INT_MIN, INT_MAX)) {
        const std::optional<CMasternodePaymentWinner> winner = masternodePayments.GetVote(hash);
        if (!winner || winner->GetHash() != hash || !winner->SignatureValid())
            std::abort();
        if (winner->nBlockHeight < TIP - nWindow || winner->nBlockHeight > TIP + VOTE_HEIGHTS_AHEAD)
            std::abort();
        if (!setVoters.emplace(winner->vin.prevout, winner->nBlockHeight).second)
            std::abort();
        mapStored[winner->nBlockHeight]++;
    }
    for (const auto& stored : mapStored) {
        const std::optional<CMasternodeBlockPayees> tally = masternodePayments.GetTally(stored.first);
        int nVotes = 0;
        if (tally)
            for (const CMasternodePayee& payee : tally->vecPayees)
                nVotes += payee.nVotes;
        if (nVotes != stored.second)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SelectParams(CBaseChainParams::REGTEST);
    EllipticCurveStart();
    // The vote checks recover keys through the verification context, held for the run.
    static CVerifyContextHandle verifyHandle;
    for (int i = 0; i < LISTED; i++) {
        CKey key;
        const std::vector<unsigned char> vSecret(32, static_cast<unsigned char>(i + 1));
        key.Set(vSecret.begin(), vSecret.end(), true);
        Keys().push_back(key);
    }
    {
        LOCK(cs_main);
        CBlockIndex* pprev = nullptr;
        for (int nHeight = 0; nHeight <= TIP; nHeight++) {
            uint256 hash = Params().HashGenesisBlock();
            if (nHeight > 0) {
                hash = uint256(nHeight);
                hash |= uint256(0xEE) << 248; // never the genesis hash
            }
            CBlockIndex* pindex = InsertBlockIndex(hash);
            pindex->pprev = pprev;
            pindex->nHeight = nHeight;
            pindex->nBits = 0x207fffff;
            pindex->nTime = 1600000000 + nHeight * 60;
            pindex->BuildSkip();
            pindex->nChainWork = (pprev ? pprev->nChainWork : uint256()) + GetBlockProof(*pindex);
            pindex->RaiseValidity(BLOCK_VALID_TREE);
            pprev = pindex;
        }
        chainActive.SetTip(pprev);
    }
    // The tip a minute old: the chain counts as synced.
    SetMockedTime(1600000000 + TIP * 60 + 60);
    fLiteMode = false;
    SetMessageHandoff(HandoffSlot::Payments, &paymentVoteHandoff);
    SetPaymentVotes(&masternodePayments);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ListMasternodes();
    masternodePayments.Clear();
    masternodeSync.Clear();
    {
        CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 51476), NODE_NETWORK), "fuzz", true);
        node.nVersion = NETWORK_PROTOCOL_VERSION;
        size_t nPos = 0;
        while (nPos < size) {
            const uint8_t nKind = data[nPos++] % 4;
            const size_t nLeft = size - nPos;
            if (nKind == 0 && nLeft >= 2) {
                const size_t nLen = std::min<size_t>(data[nPos] | (size_t(data[nPos + 1]) << 8), nLeft - 2);
                nPos += 2;
                Deliver(node, "mnw", std::vector<char>(data + nPos, data + nPos + nLen));
                nPos += nLen;
            } else if (nKind == 1 && nLeft >= 4) {
                const std::vector<char> vVote = SignedVote(data + nPos);
                Deliver(node, "mnw", vVote);
                if (data[nPos + 3] & 2)
                    Deliver(node, "mnw", vVote);
                nPos += 4;
            } else if (nKind == 2) {
                const size_t nLen = std::min<size_t>(4, nLeft);
                Deliver(node, "mnget", std::vector<char>(data + nPos, data + nPos + nLen));
                nPos += nLen;
            } else if (nKind == 3 && nLeft >= 1) {
                const std::vector<uint256> vHashes = masternodePayments.VotesBetween(INT_MIN, INT_MAX);
                if (!vHashes.empty()) {
                    const CInv inv(MSG_MASTERNODE_WINNER, vHashes[data[nPos] % vHashes.size()]);
                    CMessageHandoff& handoff = GetMessageHandoff(HandoffSlot::Payments);
                    if (!handoff.AlreadyHave(inv) || !handoff.ProcessGetData(&node, inv))
                        std::abort();
                }
                nPos += 1;
            } else {
                break;
            }
        }
        CheckStore();
    }
    return 0;
}
