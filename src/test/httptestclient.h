/*
 * Gives tests a small socket client and a way to pick a port for the server. Request builds the
 * bytes and SendRaw sends them; ReadReply then takes one reply at a time out of strBuffer, which
 * ReadMore fills from the socket. Failures come back as false, not as exceptions, so callers have
 * to check each step. Nothing here locks, so a client belongs to one thread at a time.
 */
#ifndef ZELQUENT_TEST_HTTPTESTCLIENT_H
#define ZELQUENT_TEST_HTTPTESTCLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// A blocking HTTP/1.1 client on one loopback connection, for tests of the in-process
// server: raw requests out, replies with a Content-Length in.
class HTTPTestClient
{
public:
    struct Reply {
        int nStatus = 0;
        std::map<std::string, std::string> mapHeaders; // names in lower case
        std::string strBody;
    };

    explicit HTTPTestClient(int nPort)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(nPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect does not throw; it shows only in Connected(), which lets a test check
        // that a port refuses connections.
        fConnected = fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~HTTPTestClient()
    {
        if (fd >= 0)
            close(fd);
    }
    // A copy would own the same descriptor, and the second destructor would close it again.
    HTTPTestClient(const HTTPTestClient&) = delete;
    HTTPTestClient& operator=(const HTTPTestClient&) = delete;

    bool Connected() const { return fConnected; }

    bool SendRaw(const std::string& str)
    {
        size_t nSent = 0;
        while (nSent < str.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a write to a
            // closed connection fail with an error instead of raising SIGPIPE, which by default
            // ends the process.
            const ssize_t n = send(fd, str.data() + nSent, str.size() - nSent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            nSent += static_cast<size_t>(n);
        }
        return true;
    }

    static std::string Request(const std::string& strMethod, const std::string& strPath, const std::string& strBody,
                               const std::string& strExtraHeaders = "")
    {
        // Extra headers are pasted in as they are, so each must end with its own "\r\n". A body of
        // "1" gives "Content-Length: 1", the blank line, then "1".
        return strMethod + " " + strPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + strExtraHeaders +
               "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
    }

    // Reads one reply; false when the connection closes first or nothing comes within the time-out.
    bool ReadReply(Reply& reply, int nTimeoutMillis = 10000)
    {
        size_t nHeaderEnd;
        while ((nHeaderEnd = strBuffer.find("\r\n\r\n")) == std::string::npos) {
            // The time-out starts anew with each read, so a reply that arrives in pieces may take
            // longer than nTimeoutMillis in total.
            if (!ReadMore(nTimeoutMillis))
                return false;
        }
        const std::string strHead = strBuffer.substr(0, nHeaderEnd);
        strBuffer.erase(0, nHeaderEnd + 4);

        reply = Reply();
        size_t nLineEnd = strHead.find("\r\n");
        const std::string strStatusLine = strHead.substr(0, nLineEnd);
        const size_t nSpace = strStatusLine.find(' ');
        if (nSpace == std::string::npos)
            return false;
        // In "HTTP/1.1 200 OK" the first space is at index 8; atoi starts at index 9 and stops
        // after 200.
        reply.nStatus = std::atoi(strStatusLine.c_str() + nSpace + 1);
        while (nLineEnd != std::string::npos) {
            const size_t nStart = nLineEnd + 2;
            // The last header line has no "\r\n" left in strHead, so find gives npos, the line
            // runs to the end and the loop stops after it.
            nLineEnd = strHead.find("\r\n", nStart);
            const std::string strLine = strHead.substr(nStart, nLineEnd == std::string::npos ? std::string::npos : nLineEnd - nStart);
            const size_t nColon = strLine.find(':');
            if (nColon == std::string::npos)
                continue;
            std::string strName = strLine.substr(0, nColon);
            for (char& c : strName)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t nValue = nColon + 1;
            while (nValue < strLine.size() && strLine[nValue] == ' ')
                nValue++;
            reply.mapHeaders[strName] = strLine.substr(nValue);
        }
        // Without a Content-Length header, operator[] adds an empty entry, atol returns 0 and the
        // body is empty.
        const size_t nLength = static_cast<size_t>(std::atol(reply.mapHeaders["content-length"].c_str()));
        while (strBuffer.size() < nLength) {
            if (!ReadMore(nTimeoutMillis))
                return false;
        }
        reply.strBody = strBuffer.substr(0, nLength);
        // Bytes beyond this body stay in the buffer as the start of the next reply on the
        // connection.
        strBuffer.erase(0, nLength);
        return true;
    }

    // Whether the server closed the connection (within the time-out) without sending anything.
    bool ClosedWithoutReply(int nTimeoutMillis = 10000)
    {
        if (!strBuffer.empty())
            return false;
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, nTimeoutMillis) <= 0)
            return false;
        char buf[4096];
        // poll also reports a closed connection as readable; recv tells the cases apart, with 0
        // for an orderly close, -1 for a reset and more for data.
        return recv(fd, buf, sizeof(buf), 0) <= 0;
    }

private:
    bool ReadMore(int nTimeoutMillis)
    {
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, nTimeoutMillis) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return false;
        strBuffer.append(buf, static_cast<size_t>(n));
        return true;
    }

    int fd = -1;
    bool fConnected = false;
    std::string strBuffer;
};

// A loopback port that was free a moment ago.
inline int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0, which lets the kernel choose a free port at bind; getsockname reads it
    // back. If either call fails, the result is 0.
    socklen_t len = sizeof(addr);
    int nPort = 0;
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<struct sockaddr*>(&addr), &len) == 0)
        nPort = ntohs(addr.sin_port);
    close(fd);
    return nPort;
}

#endif // ZELQUENT_TEST_HTTPTESTCLIENT_H
