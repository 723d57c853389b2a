#ifndef ZELQUENT_TEST_P2PPEERTESTUTIL_H
#define ZELQUENT_TEST_P2PPEERTESTUTIL_H

// Helpers of the peer tests: a connected socket pair whose far end the test reads, raw
// frames built by hand so that the framing under test does not check itself, and the
// messages queued for a peer without a socket, decoded.

#include "hash.h"
#include "listensockets.h"
#include "messageheader.h"
#include "net.h"
#include "streams.h"
#include "version.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

/** A stream socket pair: near() goes to the node (which closes it), far() stays with the test. */
class SocketPair
{
public:
    explicit SocketPair(int nSendBuffer = 0)
    {
        int fds[2];
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds));
        hNear = fds[0];
        hFar = fds[1];
        if (nSendBuffer > 0) {
            setsockopt(hNear, SOL_SOCKET, SO_SNDBUF, &nSendBuffer, sizeof(nSendBuffer));
            setsockopt(hFar, SOL_SOCKET, SO_RCVBUF, &nSendBuffer, sizeof(nSendBuffer));
        }
    }
    ~SocketPair() { CloseFar(); }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    int near() const { return hNear; }
    int far() const { return hFar; }
    void CloseFar()
    {
        if (hFar >= 0) close(hFar);
        hFar = -1;
    }

    /** Everything readable at the far end within nWaitMs of quiet. */
    std::vector<unsigned char> ReadFar(int nWaitMs = 50)
    {
        std::vector<unsigned char> vch;
        unsigned char buf[65536];
        while (true) {
            pollfd pfd{hFar, POLLIN, 0};
            if (poll(&pfd, 1, nWaitMs) <= 0) break;
            const ssize_t n = recv(hFar, buf, sizeof(buf), 0);
            if (n <= 0) break;
            vch.insert(vch.end(), buf, buf + n);
        }
        return vch;
    }

private:
    int hNear;
    int hFar;
};

/** Binds a listening socket on 127.0.0.1 at a free port (BindListenPort); the port. */
inline unsigned short BindLoopback(bool fWhitelisted = false)
{
    std::string strError;
    EXPECT_TRUE(BindListenPort(CService(CNetAddr("127.0.0.1"), 0), strError, fWhitelisted)) << strError;
    struct sockaddr_in sin;
    socklen_t len = sizeof(sin);
    getsockname(vListenSockets.back().hListenSocket, reinterpret_cast<struct sockaddr*>(&sin), &len);
    return ntohs(sin.sin_port);
}

/** A whole frame: the active network's header with size and checksum, then the payload. */
inline std::vector<char> Frame(const char* pszCommand, const std::vector<char>& vPayload)
{
    CMessageHeader hdr(pszCommand, vPayload.size());
    const uint256 hash = Hash(vPayload.begin(), vPayload.end());
    std::memcpy(&hdr.nChecksum, hash.begin(), 4);
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ss << hdr;
    std::vector<char> vch(ss.begin(), ss.end());
    vch.insert(vch.end(), vPayload.begin(), vPayload.end());
    return vch;
}

/** A header alone announcing nSize payload bytes. */
inline std::vector<char> HeaderOnly(const char* pszCommand, uint32_t nSize)
{
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ss << CMessageHeader(pszCommand, nSize);
    return std::vector<char>(ss.begin(), ss.end());
}

/** One message the peer was sent: its command and payload. */
struct SentMessage {
    std::string strCommand;
    CDataStream payload;
};

/** Everything queued for a peer without a socket since the last call, decoded. */
inline std::vector<SentMessage> TakeSentMessages(CNode& node)
{
    std::vector<SentMessage> vSent;
    LOCK(node.cs_vSend);
    for (const auto& vch : node.vSendMsg) {
        CDataStream ss(vch.begin(), vch.end(), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        CMessageHeader hdr;
        ss >> hdr;
        vSent.push_back(SentMessage{hdr.GetCommand(), ss});
    }
    node.vSendMsg.clear();
    node.nSendSize = 0;
    return vSent;
}

#endif // ZELQUENT_TEST_P2PPEERTESTUTIL_H
