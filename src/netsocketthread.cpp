#include "netsocketthread.h"

#include "listensockets.h"
#include "logging.h"
#include "net.h"
#include "netsocket.h"
#include "nodelist.h"
#include "ui_interface.h"
#include "utiltime.h"

#include <boost/thread/thread.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <vector>

std::list<CNode*> vDisconnectedNodes;

namespace {

// The longest wait for socket activity: accepting, disconnecting and the time-outs
// recur at least this often.
const int SOCKET_WAIT_MS = 50;
const int64_t FIRST_MESSAGE_TIMEOUT = 60;
const int64_t SEND_TIMEOUT = 20 * 60;
const int64_t RECV_TIMEOUT = 20 * 60;
const int64_t RECV_TIMEOUT_OLD_PEER = 90 * 60;
const int64_t PING_TIMEOUT_MICROS = 20 * 60 * 1000000LL;
const size_t RECV_CHUNK = 64 * 1024;

bool IsTransientRecvError(int nErr)
{
    return nErr == WSAEINTR || nErr == WSAEWOULDBLOCK || nErr == WSAEINPROGRESS || nErr == WSAEMSGSIZE;
}

// Idle: no holder, nothing queued either way. The queues are only tried: a node whose
// lock is busy is not idle.
bool IsIdle(CNode* pnode) EXCLUSIVE_LOCKS_REQUIRED(cs_vNodes) NO_THREAD_SAFETY_ANALYSIS
{
    if (pnode->GetRefCount() > 0) return false;
    TRY_LOCK(pnode->cs_vSend, lockSend);
    if (!lockSend || pnode->nSendSize != 0 || !pnode->ssSend.empty()) return false;
    TRY_LOCK(pnode->cs_vRecvMsg, lockRecv);
    return lockRecv && pnode->vRecvMsg.empty();
}

void DisconnectNodes()
{
    LOCK(cs_vNodes);
    const std::vector<CNode*> vNodesCopy = vNodes;
    for (CNode* pnode : vNodesCopy) {
        if (!pnode->fDisconnect && !IsIdle(pnode)) continue;
        vNodes.erase(std::remove(vNodes.begin(), vNodes.end(), pnode), vNodes.end());
        pnode->grantOutbound.Release();
        pnode->CloseSocketDisconnect();
        // The node list's own reference.
        if (pnode->fNetworkNode || pnode->fInbound)
            pnode->Release();
        vDisconnectedNodes.push_back(pnode);
    }
}

// Tries the three locks in the order send, receive, inventory and releases them again
// before the caller destroys the node: a mutex must not be destroyed while held.
bool LocksAreFree(CNode* pnode) NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(pnode->cs_vSend, lockSend);
    if (!lockSend) return false;
    TRY_LOCK(pnode->cs_vRecvMsg, lockRecv);
    if (!lockRecv) return false;
    TRY_LOCK(pnode->cs_inventory, lockInv);
    return lockInv.OwnsLock();
}

void DeleteDisconnectedNodes()
{
    const std::list<CNode*> vCopy = vDisconnectedNodes;
    for (CNode* pnode : vCopy) {
        {
            LOCK(cs_vNodes);
            if (pnode->GetRefCount() > 0) continue;
        }
        if (!LocksAreFree(pnode)) continue;
        vDisconnectedNodes.remove(pnode);
        delete pnode;
    }
}

void AcceptConnection(const ListenSocketEntry& entry)
{
    struct sockaddr_storage sockaddr;
    socklen_t len = sizeof(sockaddr);
    // Linux does not pass the listener's mode on: the new socket is made non-blocking
    // and close-on-exec here.
    SOCKET hSocket = accept4(entry.hListenSocket, reinterpret_cast<struct sockaddr*>(&sockaddr), &len,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    CAddress addr;
    if (hSocket != INVALID_SOCKET) {
        if (!addr.SetSockAddr(reinterpret_cast<const struct sockaddr*>(&sockaddr)))
            LogFormatted("Warning: Unknown socket family\n");
    }
    const bool fWhitelisted = entry.fWhitelisted || CNode::IsWhitelistedRange(addr);
    int nInbound = 0;
    {
        LOCK(cs_vNodes);
        for (const CNode* pnode : vNodes)
            if (pnode->fInbound) nInbound++;
    }

    if (hSocket == INVALID_SOCKET) {
        const int nErr = WSAGetLastError();
        if (nErr != WSAEWOULDBLOCK)
            LogFormatted("socket error accept failed: %s\n", NetworkErrorString(nErr));
    } else if (nInbound >= nMaxPeerConnections - MAX_OUTBOUND_SLOTS) {
        LogIfCategory("net", "connection from %s dropped (full)\n", addr.ToString());
        CloseSocket(hSocket);
    } else if (CNode::IsBanned(addr) && !fWhitelisted) {
        LogFormatted("connection from %s dropped (banned)\n", addr.ToString());
        CloseSocket(hSocket);
    } else {
        CNode* pnode = new CNode(hSocket, addr, "", true);
        pnode->fWhitelisted = fWhitelisted;
        LOCK(cs_vNodes);
        pnode->AddRef();
        vNodes.push_back(pnode);
    }
}

void ReceiveFrom(CNode* pnode) NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(pnode->cs_vRecvMsg, lockRecv);
    if (!lockRecv) return;
    char pchBuf[RECV_CHUNK];
    ssize_t nBytes;
    int nErr = 0;
    {
        LOCK(pnode->cs_hSocket);
        if (pnode->hSocket == INVALID_SOCKET) return;
        nBytes = recv(pnode->hSocket, pchBuf, sizeof(pchBuf), MSG_DONTWAIT);
        if (nBytes < 0) nErr = WSAGetLastError();
    }
    if (nBytes > 0) {
        if (!pnode->ReceiveMsgBytes(pchBuf, nBytes))
            pnode->CloseSocketDisconnect();
        pnode->nLastRecv = GetTimeOrMock();
        pnode->nRecvBytes += nBytes;
        CNode::RecordBytesRecv(nBytes);
    } else if (nBytes == 0) {
        if (!pnode->fDisconnect)
            LogIfCategory("net", "socket closed\n");
        pnode->CloseSocketDisconnect();
    } else if (!IsTransientRecvError(nErr)) {
        if (!pnode->fDisconnect)
            LogFormatted("socket recv error %s\n", NetworkErrorString(nErr));
        pnode->CloseSocketDisconnect();
    }
}

void SendTo(CNode* pnode) NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(pnode->cs_vSend, lockSend);
    if (lockSend)
        SocketSendData(pnode);
}

void CheckInactivity(CNode* pnode) NO_THREAD_SAFETY_ANALYSIS
{
    const int64_t nNow = GetTimeOrMock();
    if (nNow - pnode->nTimeConnected <= FIRST_MESSAGE_TIMEOUT) return;
    int64_t nLastRecv, nLastSend;
    {
        // Only tried, like every per-node lock of this thread; a busy node waits.
        TRY_LOCK(pnode->cs_vSend, lockSend);
        if (!lockSend) return;
        nLastSend = pnode->nLastSend;
    }
    nLastRecv = pnode->nLastRecv;
    if (nLastRecv == 0 || nLastSend == 0) {
        LogIfCategory("net", "socket no message in first 60 seconds, %d %d from %d\n", nLastRecv != 0, nLastSend != 0,
                      pnode->GetId());
        pnode->fDisconnect = true;
    } else if (nNow - nLastSend > SEND_TIMEOUT) {
        LogFormatted("socket sending timeout: %is\n", nNow - nLastSend);
        pnode->fDisconnect = true;
    } else if (nNow - nLastRecv > (pnode->nVersion > 60000 ? RECV_TIMEOUT : RECV_TIMEOUT_OLD_PEER)) {
        LogFormatted("socket receive timeout: %is\n", nNow - nLastRecv);
        pnode->fDisconnect = true;
    } else if (pnode->nPingNonceSent != 0 &&
               pnode->nPingUsecStart + PING_TIMEOUT_MICROS < GetTimeMicroseconds()) {
        // The system clock, as the ping's start: a mock clock ahead would drop every peer.
        LogFormatted("ping timeout: %fs\n", 0.000001 * (GetTimeMicroseconds() - pnode->nPingUsecStart));
        pnode->fDisconnect = true;
    }
}

// The socket a pass waits on for a node, and what it waits for.
bool PollEventsFor(CNode* pnode, short& nEvents) NO_THREAD_SAFETY_ANALYSIS
{
    nEvents = 0;
    {
        TRY_LOCK(pnode->cs_vSend, lockSend);
        // A node with data to send is not read until its queue is empty.
        if (lockSend && !pnode->vSendMsg.empty()) {
            nEvents = POLLOUT;
            return true;
        }
    }
    TRY_LOCK(pnode->cs_vRecvMsg, lockRecv);
    if (lockRecv && (pnode->vRecvMsg.empty() || !pnode->vRecvMsg.front().complete() ||
                     pnode->GetTotalRecvSize() <= ReceiveFloodSize()))
        nEvents = POLLIN;
    // Errors and hang-ups are reported whatever the events.
    return true;
}

} // namespace

void NetSocketsPass(unsigned int& nPrevNodeCount)
{
    DisconnectNodes();
    DeleteDisconnectedNodes();

    std::vector<CNode*> vNodesCopy;
    {
        LOCK(cs_vNodes);
        if (vNodes.size() != nPrevNodeCount) {
            nPrevNodeCount = vNodes.size();
            uiSignals.PeerCountChanged(nPrevNodeCount);
        }
        vNodesCopy = vNodes;
        for (CNode* pnode : vNodesCopy)
            pnode->AddRef();
    }

    // poll, not select: select's sets end at descriptor 1023, and a node with more
    // descriptors open would leave peers out or corrupt memory.
    std::vector<pollfd> vPoll;
    vPoll.reserve(vListenSockets.size() + vNodesCopy.size());
    for (const ListenSocketEntry& entry : vListenSockets)
        vPoll.push_back(pollfd{entry.hListenSocket, POLLIN, 0});
    std::vector<size_t> vPollIndex(vNodesCopy.size(), SIZE_MAX);
    for (size_t i = 0; i < vNodesCopy.size(); i++) {
        CNode* pnode = vNodesCopy[i];
        SOCKET hSocket;
        {
            LOCK(pnode->cs_hSocket);
            hSocket = pnode->hSocket;
        }
        if (hSocket == INVALID_SOCKET) continue;
        short nEvents;
        PollEventsFor(pnode, nEvents);
        vPollIndex[i] = vPoll.size();
        vPoll.push_back(pollfd{hSocket, nEvents, 0});
    }

    const int nReady = poll(vPoll.data(), vPoll.size(), SOCKET_WAIT_MS);
    boost::this_thread::interruption_point();
    if (nReady < 0) {
        const int nErr = WSAGetLastError();
        if (!vPoll.empty())
            LogFormatted("socket select error %s\n", NetworkErrorString(nErr));
        // Every socket is non-blocking: trying each for reading only reports that it
        // would block.
        for (pollfd& pfd : vPoll)
            pfd.revents = POLLIN;
        SleepMillis(SOCKET_WAIT_MS);
    }

    for (size_t i = 0; i < vListenSockets.size(); i++) {
        if (vPoll[i].revents & POLLIN)
            AcceptConnection(vListenSockets[i]);
    }

    for (size_t i = 0; i < vNodesCopy.size(); i++) {
        boost::this_thread::interruption_point();
        CNode* pnode = vNodesCopy[i];
        if (vPollIndex[i] == SIZE_MAX || !pnode->HasSocket()) continue;
        const short nRevents = vPoll[vPollIndex[i]].revents;
        if (nRevents & (POLLIN | POLLERR | POLLHUP))
            ReceiveFrom(pnode);
        if (!pnode->HasSocket()) continue;
        if (nRevents & POLLOUT)
            SendTo(pnode);
        if (pnode->HasSocket())
            CheckInactivity(pnode);
    }

    LOCK(cs_vNodes);
    for (CNode* pnode : vNodesCopy)
        pnode->Release();
}

void ThreadNetSockets()
{
    unsigned int nPrevNodeCount = 0;
    while (true)
        NetSocketsPass(nPrevNodeCount);
}
