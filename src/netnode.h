#ifndef ZELQUENT_NETNODE_H
#define ZELQUENT_NETNODE_H

// The peer object of the P2P layer: one connected peer with its socket, the framing of
// what it sends and receives, and its relay bookkeeping; its static members hold the
// process-wide ban list, the whitelisted ranges and the byte counters. Defined in
// netnode.cpp, but for the ban list and the ranges, which net.cpp keeps with the ban file.

#include "banlist.h"
#include "bloom.h"
#include "boundedset.h"
#include "chainlocks.h"
#include "compat/sockets.h"
#include "limitedmap.h"
#include "netbase.h"
#include "netmessage.h"
#include "nodelist.h"
#include "peernetwork.h"
#include "protocol.h"
#include "semaphore.h"
#include "streams.h"
#include "sync.h"
#include "uint256.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

/** A peer's statistics for the network commands, filled by CNode::CopyStats. */
struct CNodeStats {
    NodeId nodeid;
    uint64_t nServices;
    int64_t nLastSend;
    int64_t nLastRecv;
    int64_t nTimeConnected;
    int64_t nTimeOffset;
    std::string addrName;
    int nVersion;
    std::string cleanSubVer;
    bool fInbound;
    int nStartingHeight;
    uint64_t nSendBytes;
    uint64_t nRecvBytes;
    bool fWhitelisted;
    double dPingTime;
    double dPingWait;
    std::string addrLocal;
};

/** -maxreceivebuffer's and -maxsendbuffer's defaults, in units of 1000 bytes. */
static const int64_t DEFAULT_MAXRECEIVEBUFFER = 5 * 1000;
static const int64_t DEFAULT_MAXSENDBUFFER = 1 * 1000;
/** Received messages announcing more payload bytes than this disconnect the peer. */
static const unsigned int MAX_PROTOCOL_MESSAGE_LENGTH = 2 * 1024 * 1024;
/** The most addresses queued for one "addr" message, and the known-address bound. */
static const size_t MAX_ADDR_TO_SEND = 1000;
static const size_t ADDR_KNOWN_BOUND = 5000;
/** The relay allowance of one peer's fresh addresses: a burst, then one per interval. */
static const double ADDR_RELAY_BURST = 10;
static const int64_t ADDR_RELAY_INTERVAL = 10;
/** AskFor schedules while a peer has at most this many pending data requests. The bound
 *  is the peer's own: a bound over all peers together lets a few peers that announce
 *  what they never send starve everyone else's requests. */
static const size_t MAX_ASK_FOR_PER_PEER = 50000;
/** The bound of mapAlreadyAskedFor. */
static const size_t MAX_ALREADY_ASKED_FOR = 50000;

/** 1000 x -maxreceivebuffer bytes (5,000,000 by default); the option is clamped to
 *  1..4,294,967 so that the product fits 32 bits and is never 0. */
unsigned int ReceiveFloodSize();
/** 1000 x -maxsendbuffer bytes (1,000,000 by default), clamped the same way. */
unsigned int SendBufferSize();

/**
 * Items by the time in microseconds at which they were last scheduled for request from
 * any peer, at most 49,999 after an insertion. Guarded by cs_main: only message handling
 * asks for data, holding it. Owner: AskFor fills it; the tests empty it between cases.
 */
extern limitedmap<CInv, int64_t> mapAlreadyAskedFor GUARDED_BY(cs_main);

/** The nonce of our latest "version" message, to recognise a connection to ourselves.
 *  Owner: PushVersion writes it; message handling reads it. */
extern std::atomic<uint64_t> nLocalHostNonce;

/** Our sub-version text; constant after start-up, which sets it (empty until then). */
extern std::string strSubVersion;

class CNode
{
public:
    // --- the socket and the send queue ---------------------------------------------
    std::atomic<uint64_t> nServices{0};
    // The handle has its own lock (a leaf), so that no thread closes it while another
    // sends or receives on it: a reused descriptor would take another peer's bytes.
    CMutex cs_hSocket;
    SOCKET hSocket GUARDED_BY(cs_hSocket);
    CCriticalSection cs_vSend;
    CDataStream ssSend GUARDED_BY(cs_vSend);
    size_t nSendSize GUARDED_BY(cs_vSend) = 0;
    size_t nSendOffset GUARDED_BY(cs_vSend) = 0;
    uint64_t nSendBytes GUARDED_BY(cs_vSend) = 0;
    std::deque<CDataStream::vector_type> vSendMsg GUARDED_BY(cs_vSend);

    // --- received messages ---------------------------------------------------------
    std::deque<CInv> vRecvGetData;
    CCriticalSection cs_vRecvMsg;
    std::deque<CNetMessage> vRecvMsg GUARDED_BY(cs_vRecvMsg);
    // Written by the socket thread under cs_vRecvMsg; atomic for CopyStats, which must not
    // wait for that lock (message handling holds it while it takes cs_main).
    std::atomic<uint64_t> nRecvBytes{0};
    int nRecvVersion GUARDED_BY(cs_vRecvMsg);

    int64_t nLastSend GUARDED_BY(cs_vSend) = 0;
    std::atomic<int64_t> nLastRecv{0};
    const int64_t nTimeConnected;
    std::atomic<int64_t> nTimeOffset{0};
    const CAddress addr;
    const std::string addrName;

    // --- the handshake (message handling fills these from the peer's "version") -------
    // The texts are read by CopyStats on other threads, hence their leaf lock.
    CMutex cs_subVer;
    CService addrLocal GUARDED_BY(cs_subVer);
    std::atomic<int> nVersion{0};
    std::string strSubVer GUARDED_BY(cs_subVer);
    std::string cleanSubVer GUARDED_BY(cs_subVer);
    std::atomic<bool> fWhitelisted{false};
    std::atomic<bool> fOneShot{false};
    std::atomic<bool> fClient{false};
    const bool fInbound;
    std::atomic<bool> fNetworkNode{false};
    std::atomic<bool> fSuccessfullyConnected{false};
    // Set by several threads, read by the socket and message threads; never cleared.
    std::atomic<bool> fDisconnect{false};
    // Set (under cs_main) when the peer's misbehaviour crosses -banscore; no further
    // message of it is processed until the send step has acted on the ban. Mutable: the
    // peer record points at it from the creation signal, which sees a const node.
    mutable std::atomic<bool> fBanPending{false};
    std::atomic<bool> fRelayTxes{false};
    std::atomic<bool> fMasternodeConnection{false};
    CSemaphoreGrant grantOutbound;
    CCriticalSection cs_filter;
    std::unique_ptr<CBloomFilter> pfilter GUARDED_BY(cs_filter);

    // --- relay bookkeeping (message thread, no lock, unless marked) --------------------
    // The masternode synchronisation marks and clears requests from its own thread: a leaf.
    mutable CMutex cs_vFulfilledRequests;
    std::vector<std::string> vFulfilledRequests GUARDED_BY(cs_vFulfilledRequests);
    uint256 hashContinue;
    std::atomic<int> nStartingHeight{-1};
    std::vector<CAddress> vAddrToSend;
    CBoundedSet<CAddress> setAddrKnown;
    bool fGetAddr = false;
    // Addresses of this peer's "addr" messages that may still be relayed to others: a
    // bucket of ADDR_RELAY_BURST, refilled at one per ADDR_RELAY_INTERVAL seconds.
    double dAddrRelayTokens = ADDR_RELAY_BURST;
    int64_t nAddrRelayTokensTime = 0;
    CBoundedSet<uint256> setKnownAlertHashes;
    CCriticalSection cs_inventory;
    CBoundedSet<CInv> setInventoryKnown GUARDED_BY(cs_inventory);
    std::vector<CInv> vInventoryToSend GUARDED_BY(cs_inventory);
    // Under cs_main, like mapAlreadyAskedFor; at most MAX_ASK_FOR_PER_PEER + 1 entries.
    std::multimap<int64_t, CInv> mapAskFor GUARDED_BY(cs_main);
    // A "mempool" is answered once per connection, and once more after each "filterload":
    // each answer walks the whole pool under cs_main, and behind a filter that matches
    // nothing a peer could repeat it for ever without reading a byte.
    bool fMempoolAnswered = false;

    // --- ping --------------------------------------------------------------------------
    std::atomic<uint64_t> nPingNonceSent{0};
    std::atomic<int64_t> nPingUsecStart{0};
    std::atomic<int64_t> nPingUsecTime{0};
    // Set by the ping command from its own thread.
    std::atomic<bool> fPingQueued{false};

    CNode(SOCKET hSocketIn, const CAddress& addrIn, const std::string& addrNameIn = "", bool fInboundIn = false);
    ~CNode();
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    NodeId GetId() const { return id; }
    int GetRefCount() const EXCLUSIVE_LOCKS_REQUIRED(cs_vNodes);
    CNode* AddRef() EXCLUSIVE_LOCKS_REQUIRED(cs_vNodes);
    void Release() EXCLUSIVE_LOCKS_REQUIRED(cs_vNodes);

    /** Over the queued received messages, each payload's size plus 24. */
    unsigned int GetTotalRecvSize() const EXCLUSIVE_LOCKS_REQUIRED(cs_vRecvMsg);
    /** Cuts received bytes into messages; false: disconnect the peer. */
    bool ReceiveMsgBytes(const char* pch, unsigned int nBytes) EXCLUSIVE_LOCKS_REQUIRED(cs_vRecvMsg);
    /** Gives every queued received message the version (at the handshake). */
    void SetRecvVersion(int nVersionIn) EXCLUSIVE_LOCKS_REQUIRED(cs_vRecvMsg);

    /** The send queue holds SendBufferSize bytes or more: nothing more is served to the
     *  peer until it reads. */
    bool SendBufferFull() LOCKS_EXCLUDED(cs_vSend)
    {
        LOCK(cs_vSend);
        return nSendSize >= SendBufferSize();
    }

    /** Marks the node for disconnection and closes its socket. */
    void CloseSocketDisconnect();
    /** The socket is still open. */
    bool HasSocket();

    /** Takes the send lock, which stays held until EndMessage or AbortMessage returns. */
    void BeginMessage(const char* pszCommand) ACQUIRE(cs_vSend);
    /** Drops the message being built and releases the send lock. */
    void AbortMessage() RELEASE(cs_vSend);
    /** Seals, queues (and writes at once on an empty queue) and releases the send lock. */
    void EndMessage() RELEASE(cs_vSend);

    /** Sends one message with the arguments serialized in order. A serialization error
     *  aborts the message and reaches the caller. */
    template <typename... Args>
    void PushMessage(const char* pszCommand, const Args&... args) LOCKS_EXCLUDED(cs_hSocket)
    {
        BeginMessage(pszCommand);
        try {
            (void)(ssSend << ... << args);
        } catch (...) {
            AbortMessage();
            throw;
        }
        EndMessage();
    }

    /** Sends our "version" message. */
    void PushVersion();

    /** Queues the item for the next "inv" unless the peer knows it. */
    void PushInventory(const CInv& inv);
    /** Queues an item the peer asked for by name, also when it was announced to the peer
     *  before: asking, the peer shows it no longer holds it. */
    void PushInventoryAsked(const CInv& inv);
    void AddInventoryKnown(const CInv& inv);
    /** Queues a valid address the peer does not know (replacing a random one at 1000). */
    void PushAddress(const CAddress& addrIn);
    void AddAddressKnown(const CAddress& addrIn) { setAddrKnown.insert(addrIn); }

    void FulfilledRequest(const std::string& strRequest) LOCKS_EXCLUDED(cs_vFulfilledRequests);
    bool HasFulfilledRequest(const std::string& strRequest) const LOCKS_EXCLUDED(cs_vFulfilledRequests);
    /** Erases the first equal entry. */
    void ClearFulfilledRequest(const std::string& strRequest) LOCKS_EXCLUDED(cs_vFulfilledRequests);

    /** Schedules a data request to this peer; nothing when it has more than
     *  MAX_ASK_FOR_PER_PEER pending. */
    void AskFor(const CInv& inv) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    void CopyStats(CNodeStats& stats);

    /** Refuses a peer below the version ("reject", then marked); true when it did. */
    bool DisconnectOldProtocol(int nVersionRequired, const std::string& strLastCommand);

    static void RecordBytesSent(uint64_t n);
    static void RecordBytesRecv(uint64_t n);
    static uint64_t GetTotalBytesSent();
    static uint64_t GetTotalBytesRecv();

    /** Tests: the next node id (so a case can tell which ids it created). */
    static NodeId PeekNextNodeId();

private:
    /** -fuzzmessagestest: corrupts the message being built once the handshake is done. */
    void Fuzz(int nChance) EXCLUSIVE_LOCKS_REQUIRED(cs_vSend);
    /** Closes the handle under its lock; says whether one was open. */
    bool CloseSocketLocked();

    int nRefCount GUARDED_BY(cs_vNodes) = 0;
    const NodeId id;

public:
    /**
     * Bans the subnet until now + nBanTimeOffset, or until nBanTimeOffset itself when
     * fSinceUnixEpoch; an offset of 0 or less means -bantime from now. The end saturates
     * at the largest time. A longer ban in force is kept (and nothing is notified);
     * otherwise the list-changed signal fires, and an operator's ban is written at once.
     */
    static void Ban(const CSubNet& subnet, const BanReason& reason, int64_t nBanTimeOffset = 0,
                    bool fSinceUnixEpoch = false);
    static void Ban(const CNetAddr& addr, const BanReason& reason, int64_t nBanTimeOffset = 0,
                    bool fSinceUnixEpoch = false);
    /** False when the subnet was not banned; else notifies and writes the file. */
    static bool Unban(const CSubNet& subnet);
    static bool Unban(const CNetAddr& addr);
    /** A ban in force matches the address. */
    static bool IsBanned(const CNetAddr& addr);
    /** Exactly this subnet has a ban in force. */
    static bool IsBanned(const CSubNet& subnet);
    /** Empties the list, writes the file, then notifies. */
    static void ClearBanned();
    static void GetBanned(banmap_t& banMap);
    static void SetBanned(const banmap_t& banMap);
    static void SetBannedSetDirty(bool fDirty = true);
    static bool BannedSetIsDirty();
    /** Removes the bans that ended before now, logging each; notifies once if any went. */
    static void SweepBanned();

    /** Adds a -whitelist range; peers from it are accepted even when banned. */
    static void AddWhitelistedRange(const CSubNet& subnet);
    static bool IsWhitelistedRange(const CNetAddr& addr);
    /** Empties the whitelisted ranges (tests between cases; the node never shrinks them). */
    static void ClearWhitelistedRanges();
};

/** Writes as much of the node's send queue as its socket takes. */
void SocketSendData(CNode* pnode) EXCLUSIVE_LOCKS_REQUIRED(pnode->cs_vSend);

#endif // ZELQUENT_NETNODE_H
