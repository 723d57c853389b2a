#ifndef ZELQUENT_TEST_UTIL_REFUSEDPORT_H
#define ZELQUENT_TEST_UTIL_REFUSEDPORT_H

// A loopback port where every connection is refused, for as long as the object lives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

/**
 * Holds a socket bound to a free port on 127.0.0.1 without listening on it: a connection
 * there is refused at once, and while the socket is held no other socket (of this process
 * or of a test running beside it) can bind the port and answer instead.
 */
class RefusedPort
{
public:
    RefusedPort() : hSocket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sin);
        if (hSocket >= 0 && bind(hSocket, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0 &&
            getsockname(hSocket, reinterpret_cast<sockaddr*>(&sin), &len) == 0)
            nPort = ntohs(sin.sin_port);
    }
    ~RefusedPort()
    {
        if (hSocket >= 0) close(hSocket);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    /** The port; 0 when no socket could be bound. */
    unsigned short Port() const { return nPort; }

private:
    int hSocket;
    unsigned short nPort = 0;
};

#endif // ZELQUENT_TEST_UTIL_REFUSEDPORT_H
