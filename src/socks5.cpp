/*
 * Talks to a SOCKS5 proxy in lockstep: each message goes out whole, and its reply is read and
 * checked before the next one is built. Socks5Exchange holds the protocol and knows only the
 * channel interface; Socks5Handshake puts a socket behind it through CSocketChannel, whose reads
 * end in RecvAllWithTimeout. Reads ask for exact byte counts, so success leaves the stream at the
 * first byte from the destination. A failed step ends the exchange with false, and the handshake
 * then closes the socket.
 */
#include "socks5.h"

#include "logging.h"
#include "netsocket.h"
#include "utiltime.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <boost/thread/thread.hpp>

namespace {

const unsigned char SOCKS_VERSION = 0x05;
const unsigned char METHOD_NONE = 0x00;
const unsigned char METHOD_USER_PASSWORD = 0x02;
const unsigned char AUTH_VERSION = 0x01;
const unsigned char CMD_CONNECT = 0x01;
const unsigned char ATYP_IPV4 = 0x01;
const unsigned char ATYP_DOMAINNAME = 0x03;
const unsigned char ATYP_IPV6 = 0x04;
// Lengths travel in a single byte, so 255 is the largest that fits; 256 would be cast to 0.
const size_t MAX_FIELD_SIZE = 255;

// The texts serve as the format string of a LogError call in Socks5Exchange, so they must not
// contain a percent sign.
const char* ReplyText(unsigned char nCode)
{
    switch (nCode) {
    case 0x01:
        return "Proxy error: general failure";
    case 0x02:
        return "Proxy error: connection not allowed";
    case 0x03:
        return "Proxy error: network unreachable";
    case 0x04:
        return "Proxy error: host unreachable";
    case 0x05:
        return "Proxy error: connection refused";
    case 0x06:
        return "Proxy error: TTL expired";
    case 0x07:
        return "Proxy error: protocol error";
    case 0x08:
        return "Proxy error: address type not supported";
    default:
        return "Proxy error: unknown";
    }
}

bool Send(CSocks5Channel& channel, const std::vector<unsigned char>& vch)
{
    return channel.Send(vch.data(), vch.size());
}

// Borrows the handle: destroying the channel closes nothing, and Socks5Handshake closes the
// caller's own variable on failure.
class CSocketChannel : public CSocks5Channel
{
public:
    explicit CSocketChannel(SOCKET hSocketIn) : hSocket(hSocketIn) {}

    bool Send(const unsigned char* pch, size_t n) override
    {
        // A short count and the error value -1 both differ from n, so both report failure and
        // nothing is resent. MSG_NOSIGNAL makes a write to a closed connection an error instead of
        // a SIGPIPE that could end the process.
        return send(hSocket, pch, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
    }
    bool Recv(unsigned char* pch, size_t n) override { return RecvAllWithTimeout(pch, n, hSocket); }

private:
    SOCKET hSocket;
};

} // namespace

bool Socks5Exchange(const std::string& strDest, int nPort, const ProxyLogin* pLogin, CSocks5Channel& channel)
{
    LogFormatted("SOCKS5 connecting %s\n", strDest);
    if (strDest.size() > MAX_FIELD_SIZE)
        return LogError("Hostname too long");

    // With a login the greeting is 05 02 00 02, a count of two and the methods offered; without
    // one it is 05 01 00.
    std::vector<unsigned char> vGreeting{SOCKS_VERSION};
    if (pLogin != nullptr)
        vGreeting.insert(vGreeting.end(), {0x02, METHOD_NONE, METHOD_USER_PASSWORD});
    else
        vGreeting.insert(vGreeting.end(), {0x01, METHOD_NONE});
    if (!Send(channel, vGreeting))
        return LogError("Error sending to proxy");

    unsigned char pchChoice[2];
    if (!channel.Recv(pchChoice, 2))
        return LogError("Error reading proxy response");
    if (pchChoice[0] != SOCKS_VERSION)
        return LogError("Proxy failed to initialize");

    // A proxy that picks this method when no login was offered falls to the branch below and is
    // refused.
    if (pchChoice[1] == METHOD_USER_PASSWORD && pLogin != nullptr) {
        if (pLogin->username.size() > MAX_FIELD_SIZE || pLogin->password.size() > MAX_FIELD_SIZE)
            return LogError("Proxy username or password too long");
        // Each field follows its own length byte: user "ab" with password "xyz" gives 01 02 61 62
        // 03 78 79 7A.
        std::vector<unsigned char> vAuth{AUTH_VERSION, static_cast<unsigned char>(pLogin->username.size())};
        vAuth.insert(vAuth.end(), pLogin->username.begin(), pLogin->username.end());
        vAuth.push_back(static_cast<unsigned char>(pLogin->password.size()));
        vAuth.insert(vAuth.end(), pLogin->password.begin(), pLogin->password.end());
        if (!Send(channel, vAuth))
            return LogError("Error sending authentication to proxy");
        // The user name only: the password never reaches the log.
        LogIfCategory("proxy", "SOCKS5 sending proxy authentication %s\n", pLogin->username);
        unsigned char pchAuthReply[2];
        if (!channel.Recv(pchAuthReply, 2))
            return LogError("Error reading proxy authentication response");
        if (pchAuthReply[0] != AUTH_VERSION || pchAuthReply[1] != 0x00)
            return LogError("Proxy authentication unsuccesful");
    } else if (pchChoice[1] != METHOD_NONE) {
        // The method byte is printed as the signed char it was read into, widened: FF gives ffffffff.
        const uint32_t nMethod = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(pchChoice[1])));
        return LogError("Proxy requested wrong authentication method %02x", nMethod);
    }

    // The port goes last, high byte first: "a.b" with port 8333 (0x208D) gives 05 01 00 03 03 61
    // 2E 62 20 8D.
    std::vector<unsigned char> vRequest{SOCKS_VERSION, CMD_CONNECT, 0x00, ATYP_DOMAINNAME,
                                        static_cast<unsigned char>(strDest.size())};
    vRequest.insert(vRequest.end(), strDest.begin(), strDest.end());
    vRequest.push_back(static_cast<unsigned char>((nPort >> 8) & 0xFF));
    vRequest.push_back(static_cast<unsigned char>(nPort & 0xFF));
    if (!Send(channel, vRequest))
        return LogError("Error sending to proxy");

    unsigned char pchReply[4];
    if (!channel.Recv(pchReply, 4))
        return LogError("Error reading proxy response");
    if (pchReply[0] != SOCKS_VERSION)
        return LogError("Proxy failed to accept request");
    if (pchReply[1] != 0x00)
        return LogError(ReplyText(pchReply[1]));
    if (pchReply[2] != 0x00)
        return LogError("Error: malformed proxy response");

    unsigned char pchBound[256];
    bool fRead = false;
    switch (pchReply[3]) {
    case ATYP_IPV4:
        fRead = channel.Recv(pchBound, 4);
        break;
    case ATYP_IPV6:
        fRead = channel.Recv(pchBound, 16);
        break;
    case ATYP_DOMAINNAME: {
        if (!channel.Recv(pchBound, 1))
            return LogError("Error reading from proxy");
        // The length is passed by value before the read overwrites it, and its maximum of 255 fits
        // the 256-byte buffer.
        fRead = channel.Recv(pchBound, pchBound[0]);
        break;
    }
    default:
        return LogError("Error: malformed proxy response");
    }
    if (!fRead)
        return LogError("Error reading from proxy");
    // The two port bytes must leave the stream too, or the caller would take them for the first
    // data from the destination.
    if (!channel.Recv(pchBound, 2))
        return LogError("Error reading from proxy");

    LogFormatted("SOCKS5 connected %s\n", strDest);
    return true;
}

bool RecvAllWithTimeout(unsigned char* pch, size_t nLength, SOCKET hSocket)
{
    int64_t nNow = GetTimeMilliseconds();
    const int64_t nEnd = nNow + SOCKS5_RECV_TIMEOUT_MS;
    while (nLength > 0 && nNow < nEnd) {
        const ssize_t nRet = recv(hSocket, pch, nLength, 0);
        if (nRet > 0) {
            pch += nRet;
            nLength -= static_cast<size_t>(nRet);
        } else if (nRet == 0) {
            return false; // the proxy closed the connection
        } else {
            const int nErr = WSAGetLastError();
            if (nErr != WSAEWOULDBLOCK && nErr != WSAEINPROGRESS && nErr != WSAEINVAL && nErr != WSAEINTR)
                return false;
            // A wait that merely times out is no failure, as the loop tries recv again until the
            // deadline. With 5 s left it waits 1 s, with 300 ms left only 300 ms, so the
            // interruption point below is reached about once a second.
            if (WaitForSocket(hSocket, false, std::min<int64_t>(nEnd - nNow, 1000)) == SocketWait::FAILED)
                return false;
        }
        boost::this_thread::interruption_point();
        nNow = GetTimeMilliseconds();
    }
    // Judged by the bytes still missing, not by the clock: a read completed just as time ran out
    // counts, and a request for 0 bytes succeeds without touching the socket.
    return nLength == 0;
}

bool Socks5Handshake(const std::string& strDest, int nPort, const ProxyLogin* pLogin, SOCKET& hSocket)
{
    CSocketChannel channel(hSocket);
    if (!Socks5Exchange(strDest, nPort, pLogin, channel)) {
        CloseSocket(hSocket);
        return false;
    }
    return true;
}
