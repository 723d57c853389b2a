// The peer object: construction and destruction, framing of what is received, building,
// sealing and writing what is sent, and the per-peer relay bookkeeping.

#include "netnode.h"

#include "alert.h"
#include "crypto/byteorder.h"
#include "hash.h"
#include "localaddresses.h"
#include "logging.h"
#include "netproxy.h"
#include "netsocket.h"
#include "networkclock.h"
#include "nodesignals.h"
#include "random.h"
#include "util.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "version.h"

#include <algorithm>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>

limitedmap<CInv, int64_t> mapAlreadyAskedFor(MAX_ALREADY_ASKED_FOR);
std::atomic<uint64_t> nLocalHostNonce{0};
std::string strSubVersion;

namespace {

// The node counter; the first node of the process gets 0. A leaf lock.
CMutex cs_nLastNodeId;
NodeId nLastNodeId GUARDED_BY(cs_nLastNodeId) = 0;

// The process-wide byte counters; they only grow. Each lock is a leaf.
CMutex cs_totalBytesSent;
uint64_t nTotalBytesSent GUARDED_BY(cs_totalBytesSent) = 0;
CMutex cs_totalBytesRecv;
uint64_t nTotalBytesRecv GUARDED_BY(cs_totalBytesRecv) = 0;

// The latest request time handed out, so that every request time is distinct and
// increasing. Owner: AskFor, under cs_main.
int64_t nLastAskTime GUARDED_BY(cs_main) = 0;

// The largest buffer option whose 1000-fold still fits 32 bits.
const int64_t MAX_BUFFER_OPTION = 4294967;

unsigned int BufferOption(const char* pszName, int64_t nDefault)
{
    const int64_t n = std::clamp<int64_t>(GetArgInt64(pszName, nDefault), 1, MAX_BUFFER_OPTION);
    return static_cast<unsigned int>(1000 * n);
}

bool IsTransientSendError(int nErr)
{
    return nErr == WSAEINTR || nErr == WSAEWOULDBLOCK || nErr == WSAEINPROGRESS || nErr == WSAEMSGSIZE;
}

} // namespace

unsigned int ReceiveFloodSize() { return BufferOption("-maxreceivebuffer", DEFAULT_MAXRECEIVEBUFFER); }

unsigned int SendBufferSize() { return BufferOption("-maxsendbuffer", DEFAULT_MAXSENDBUFFER); }

namespace {
NodeId TakeNodeId()
{
    LOCK(cs_nLastNodeId);
    return nLastNodeId++;
}
} // namespace

CNode::CNode(SOCKET hSocketIn, const CAddress& addrIn, const std::string& addrNameIn, bool fInboundIn)
    : hSocket(hSocketIn),
      ssSend(SER_TYPE_NETWORK, INIT_PROTO_VERSION),
      nRecvVersion(INIT_PROTO_VERSION),
      nTimeConnected(GetTimeOrMock()),
      addr(addrIn),
      addrName(addrNameIn.empty() ? addrIn.ToStringIPPort() : addrNameIn),
      fInbound(fInboundIn),
      pfilter(new CBloomFilter()),
      setAddrKnown(ADDR_KNOWN_BOUND),
      setKnownAlertHashes(ALERT_KNOWN_BOUND),
      setInventoryKnown(SendBufferSize() / 1000),
      id(TakeNodeId())
{
    if (fLogIPs)
        LogIfCategory("net", "Added connection to %s peer=%d\n", addrName, id);
    else
        LogIfCategory("net", "Added connection peer=%d\n", id);

    // An outbound node speaks first; an inbound one answers the peer's "version".
    if (HasSocket() && !fInbound)
        PushVersion();

    GetNodeSignals().InitializeNode(id, this);
}

CNode::~CNode()
{
    CloseSocketLocked();
    {
        LOCK(cs_filter);
        pfilter.reset();
    }
    GetNodeSignals().FinalizeNode(id);
}

int CNode::GetRefCount() const
{
    if (nRefCount < 0) {
        LogFormatted("CNode::GetRefCount: nRefCount >= 0 fails\n");
        std::abort();
    }
    return nRefCount;
}

CNode* CNode::AddRef()
{
    nRefCount++;
    return this;
}

void CNode::Release() { nRefCount--; }

bool CNode::HasSocket()
{
    LOCK(cs_hSocket);
    return hSocket != INVALID_SOCKET;
}

bool CNode::CloseSocketLocked()
{
    LOCK(cs_hSocket);
    return CloseSocket(hSocket);
}

void CNode::CloseSocketDisconnect()
{
    fDisconnect = true;
    {
        LOCK(cs_hSocket);
        if (hSocket != INVALID_SOCKET) {
            LogIfCategory("net", "disconnecting peer=%d\n", id);
            CloseSocket(hSocket);
        }
    }
    // Only tried: the socket thread must never wait here for a busy message thread.
    TRY_LOCK(cs_vRecvMsg, lockRecv);
    if (lockRecv)
        vRecvMsg.clear();
}

// --- receiving ---------------------------------------------------------------------------

unsigned int CNode::GetTotalRecvSize() const
{
    unsigned int nTotal = 0;
    for (const CNetMessage& msg : vRecvMsg)
        nTotal += msg.vRecv.size() + CMessageHeader::HEADER_SIZE;
    return nTotal;
}

void CNode::SetRecvVersion(int nVersionIn)
{
    nRecvVersion = nVersionIn;
    for (CNetMessage& msg : vRecvMsg)
        msg.SetVersion(nVersionIn);
}

bool CNode::ReceiveMsgBytes(const char* pch, unsigned int nBytes)
{
    while (nBytes > 0) {
        if (vRecvMsg.empty() || vRecvMsg.back().complete())
            vRecvMsg.emplace_back(SER_TYPE_NETWORK, nRecvVersion);
        CNetMessage& msg = vRecvMsg.back();

        const bool fHeaderWasIn = msg.in_data;
        const int handled = msg.in_data ? msg.readData(pch, nBytes) : msg.readHeader(pch, nBytes);
        if (handled < 0)
            return false;
        // Checked once, as soon as the header is in: no payload byte is buffered for a
        // message above the general limit. Each command's handler refuses a message too
        // long for it once it is in.
        if (!fHeaderWasIn && msg.in_data && msg.hdr.nMessageSize > MAX_PROTOCOL_MESSAGE_LENGTH) {
            LogIfCategory("net", "Oversized message from peer=%i, disconnecting\n", id);
            return false;
        }
        pch += handled;
        nBytes -= handled;

        if (msg.complete()) {
            msg.nTime = GetTimeMicroseconds();
            messageHandlerCondition.notify_one();
        }
    }
    return true;
}

// --- sending -----------------------------------------------------------------------------

void CNode::BeginMessage(const char* pszCommand) NO_THREAD_SAFETY_ANALYSIS
{
    // Held past the return, so taken by hand with the lock-order checker told.
    if (lockorder::IsChecking()) lockorder::Enter(&cs_vSend, "cs_vSend", __FILE__, __LINE__, false);
    cs_vSend.lock();
    if (ssSend.size() != 0) {
        LogFormatted("CNode::BeginMessage: ssSend.size() == 0 fails\n");
        std::abort();
    }
    ssSend << CMessageHeader(pszCommand, 0);
    LogIfCategory("net", "sending: %s ", FilterToSafeChars(pszCommand));
}

namespace {
void LeaveSendLock(CCriticalSection& cs) NO_THREAD_SAFETY_ANALYSIS
{
    cs.unlock();
    if (lockorder::IsChecking()) lockorder::Leave(&cs);
}
} // namespace

void CNode::AbortMessage() NO_THREAD_SAFETY_ANALYSIS
{
    ssSend.clear();
    LeaveSendLock(cs_vSend);
    LogIfCategory("net", "(aborted)\n");
}

void CNode::EndMessage() NO_THREAD_SAFETY_ANALYSIS
{
    if (IsArgSet("-dropmessagestest") && RandUniformUint64(GetArgInt64("-dropmessagestest", 2)) == 0) {
        LogIfCategory("net", "dropmessages DROPPING SEND MESSAGE\n");
        AbortMessage();
        return;
    }
    if (IsArgSet("-fuzzmessagestest"))
        Fuzz(GetArgInt64("-fuzzmessagestest", 10));

    if (ssSend.size() == 0) {
        LeaveSendLock(cs_vSend);
        return;
    }
    // Fuzzing may have cut into the header: without its 24 bytes there is no message.
    if (ssSend.size() < CMessageHeader::HEADER_SIZE) {
        AbortMessage();
        return;
    }

    const uint32_t nSize = ssSend.size() - CMessageHeader::HEADER_SIZE;
    WriteLE32(reinterpret_cast<unsigned char*>(&ssSend[CMessageHeader::MESSAGE_START_SIZE + CMessageHeader::COMMAND_SIZE]), nSize);
    const uint256 hash = Hash(ssSend.begin() + CMessageHeader::HEADER_SIZE, ssSend.end());
    std::memcpy(&ssSend[CMessageHeader::CHECKSUM_OFFSET], hash.begin(), 4);

    LogIfCategory("net", "(%d bytes) peer=%d\n", nSize, id);

    vSendMsg.emplace_back(ssSend.begin(), ssSend.end());
    ssSend.clear();
    nSendSize += vSendMsg.back().size();

    if (vSendMsg.size() == 1)
        SocketSendData(this);

    // A peer that does not read would make us hold its queue without end.
    if (nSendSize > 4 * uint64_t(SendBufferSize()) && !fDisconnect) {
        LogIfCategory("net", "send queue of peer=%d passes %u bytes, disconnecting\n", id, 4 * uint64_t(SendBufferSize()));
        fDisconnect = true;
    }
    LeaveSendLock(cs_vSend);
}

void CNode::Fuzz(int nChance)
{
    if (!fSuccessfullyConnected) return;
    if (RandUniformUint64(nChance) != 0) return;

    switch (RandUniformUint64(3)) {
    case 0:
        if (ssSend.size() > 0)
            ssSend[RandUniformUint64(ssSend.size())] ^= static_cast<char>(RandUniformUint64(256));
        break;
    case 1:
        if (ssSend.size() > 0)
            ssSend.erase(ssSend.begin() + RandUniformUint64(ssSend.size()));
        break;
    case 2: {
        const size_t nPos = ssSend.size() == 0 ? 0 : RandUniformUint64(ssSend.size());
        ssSend.insert(ssSend.begin() + nPos, static_cast<char>(RandUniformUint64(256)));
        break;
    }
    }
    // Once more, with ever better odds of stopping.
    Fuzz(2);
}

void SocketSendData(CNode* pnode)
{
    auto it = pnode->vSendMsg.begin();
    while (it != pnode->vSendMsg.end()) {
        const CDataStream::vector_type& data = *it;
        if (data.size() <= pnode->nSendOffset) {
            LogFormatted("SocketSendData: data.size() > pnode->nSendOffset fails\n");
            std::abort();
        }
        ssize_t nBytes;
        int nErr = 0;
        {
            LOCK(pnode->cs_hSocket);
            if (pnode->hSocket == INVALID_SOCKET)
                break; // closed by another thread: the node is on its way out
            // MSG_NOSIGNAL: a peer that hung up must not raise SIGPIPE in the daemon.
            nBytes = send(pnode->hSocket, data.data() + pnode->nSendOffset, data.size() - pnode->nSendOffset,
                          MSG_NOSIGNAL | MSG_DONTWAIT);
            if (nBytes < 0) nErr = WSAGetLastError();
        }
        if (nBytes > 0) {
            pnode->nLastSend = GetTimeOrMock();
            pnode->nSendBytes += nBytes;
            pnode->nSendOffset += nBytes;
            CNode::RecordBytesSent(nBytes);
            if (pnode->nSendOffset != data.size())
                break; // the socket took only part
            pnode->nSendOffset = 0;
            pnode->nSendSize -= data.size();
            ++it;
        } else {
            if (nBytes < 0 && !IsTransientSendError(nErr)) {
                LogFormatted("socket send error %s\n", NetworkErrorString(nErr));
                pnode->CloseSocketDisconnect();
            }
            break;
        }
    }
    if (it == pnode->vSendMsg.end() && (pnode->nSendOffset != 0 || pnode->nSendSize != 0)) {
        LogFormatted("SocketSendData: pnode->nSendOffset == 0 and pnode->nSendSize == 0 fail\n");
        std::abort();
    }
    pnode->vSendMsg.erase(pnode->vSendMsg.begin(), it);
}

// --- the "version" message -----------------------------------------------------------------

void CNode::PushVersion()
{
    const boost::optional<int> height = GetNodeSignals().GetHeight();
    const int nBestHeight = height ? *height : 0;
    const int64_t nTime = fInbound ? GetAdjustedTime() : GetTimeOrMock();
    struct in_addr anyIPv4;
    anyIPv4.s_addr = INADDR_ANY;
    // An address the peer cannot use is sent as 0.0.0.0 port 0.
    const CAddress addrYou = (addr.IsRoutable() && !IsProxy(addr))
                                 ? addr
                                 : CAddress(CService(anyIPv4, 0), NODE_NETWORK);
    const CAddress addrMe = GetLocalAddress(&addr);
    uint64_t nNonce;
    GetRandBytes(reinterpret_cast<unsigned char*>(&nNonce), sizeof(nNonce));
    nLocalHostNonce = nNonce;
    if (fLogIPs)
        LogIfCategory("net", "send version message: version %d, blocks=%d, us=%s, them=%s, peer=%d\n",
                      NETWORK_PROTOCOL_VERSION, nBestHeight, addrMe.ToString(), addrYou.ToString(), id);
    else
        LogIfCategory("net", "send version message: version %d, blocks=%d, us=%s, peer=%d\n",
                      NETWORK_PROTOCOL_VERSION, nBestHeight, addrMe.ToString(), id);
    PushMessage("version", int32_t(NETWORK_PROTOCOL_VERSION), uint64_t(nLocalServices), nTime, addrYou, addrMe,
                nNonce, strSubVersion, int32_t(nBestHeight), true);
}

// --- relay bookkeeping -----------------------------------------------------------------------

void CNode::PushInventory(const CInv& inv)
{
    LOCK(cs_inventory);
    if (!setInventoryKnown.count(inv))
        vInventoryToSend.push_back(inv);
}

void CNode::PushInventoryAsked(const CInv& inv)
{
    LOCK(cs_inventory);
    setInventoryKnown.erase(inv);
    vInventoryToSend.push_back(inv);
}

void CNode::AddInventoryKnown(const CInv& inv)
{
    LOCK(cs_inventory);
    setInventoryKnown.insert(inv);
}

void CNode::PushAddress(const CAddress& addrIn)
{
    if (!addrIn.IsValid() || setAddrKnown.count(addrIn))
        return;
    if (vAddrToSend.size() >= MAX_ADDR_TO_SEND)
        vAddrToSend[FastRandom32() % vAddrToSend.size()] = addrIn;
    else
        vAddrToSend.push_back(addrIn);
}

void CNode::FulfilledRequest(const std::string& strRequest)
{
    LOCK(cs_vFulfilledRequests);
    if (std::find(vFulfilledRequests.begin(), vFulfilledRequests.end(), strRequest) == vFulfilledRequests.end())
        vFulfilledRequests.push_back(strRequest);
}

bool CNode::HasFulfilledRequest(const std::string& strRequest) const
{
    LOCK(cs_vFulfilledRequests);
    return std::find(vFulfilledRequests.begin(), vFulfilledRequests.end(), strRequest) != vFulfilledRequests.end();
}

void CNode::ClearFulfilledRequest(const std::string& strRequest)
{
    LOCK(cs_vFulfilledRequests);
    auto it = std::find(vFulfilledRequests.begin(), vFulfilledRequests.end(), strRequest);
    if (it != vFulfilledRequests.end())
        vFulfilledRequests.erase(it);
}

void CNode::AskFor(const CInv& inv)
{
    if (mapAskFor.size() > MAX_ASK_FOR_PER_PEER)
        return;

    int64_t nRequestTime = 0;
    auto itAsked = mapAlreadyAskedFor.find(inv);
    if (itAsked != mapAlreadyAskedFor.end())
        nRequestTime = itAsked->second;
    LogIfCategory("net", "askfor %s  %d (%s) peer=%d\n", inv.ToString(), nRequestTime,
                  FormatDateTime("%H:%M:%S", nRequestTime / 1000000), id);

    int64_t nNow = GetTimeMicroseconds() - 1000000;
    nNow = std::max(nNow, nLastAskTime + 1);
    nLastAskTime = nNow;

    // A renewed request for the same item, from any peer, waits two minutes.
    nRequestTime = std::max(nRequestTime + 2 * 60 * 1000000, nNow);
    if (itAsked != mapAlreadyAskedFor.end())
        mapAlreadyAskedFor.set_value(itAsked, nRequestTime);
    else
        mapAlreadyAskedFor.insert(inv, nRequestTime);
    mapAskFor.insert(std::make_pair(nRequestTime, inv));
}

// --- statistics --------------------------------------------------------------------------------

void CNode::CopyStats(CNodeStats& stats)
{
    stats.nodeid = id;
    stats.nServices = nServices;
    {
        LOCK(cs_vSend);
        stats.nLastSend = nLastSend;
        stats.nSendBytes = nSendBytes;
    }
    stats.nLastRecv = nLastRecv;
    stats.nRecvBytes = nRecvBytes;
    stats.nTimeConnected = nTimeConnected;
    stats.nTimeOffset = nTimeOffset;
    stats.addrName = addrName;
    stats.nVersion = nVersion;
    stats.fInbound = fInbound;
    stats.nStartingHeight = nStartingHeight;
    stats.fWhitelisted = fWhitelisted;

    stats.dPingTime = double(nPingUsecTime) / 1e6;
    const int64_t nStart = nPingUsecStart;
    stats.dPingWait = (nPingNonceSent != 0 && nStart != 0) ? double(GetTimeMicroseconds() - nStart) / 1e6 : 0.0;

    LOCK(cs_subVer);
    stats.cleanSubVer = cleanSubVer;
    stats.addrLocal = addrLocal.IsValid() ? addrLocal.ToString() : "";
}

// --- the process-wide byte counters ------------------------------------------------------------

void CNode::RecordBytesSent(uint64_t n)
{
    LOCK(cs_totalBytesSent);
    nTotalBytesSent += n;
}

void CNode::RecordBytesRecv(uint64_t n)
{
    LOCK(cs_totalBytesRecv);
    nTotalBytesRecv += n;
}

uint64_t CNode::GetTotalBytesSent()
{
    LOCK(cs_totalBytesSent);
    return nTotalBytesSent;
}

uint64_t CNode::GetTotalBytesRecv()
{
    LOCK(cs_totalBytesRecv);
    return nTotalBytesRecv;
}

NodeId CNode::PeekNextNodeId()
{
    LOCK(cs_nLastNodeId);
    return nLastNodeId;
}
