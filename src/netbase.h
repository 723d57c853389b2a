// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_NETBASE_H
#define ZELQUENT_NETBASE_H

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

/**
 * A network address in one 16-byte form, network byte order: IPv4 addresses
 * IPv4-mapped (::ffff:a.b.c.d), onion services behind fd87:d87e:eb43::/48, anything
 * else a plain IPv6 address. The default is all zero.
 */
class CNetAddr
{
protected:
    unsigned char ip[16];

public:
    CNetAddr() { std::memset(ip, 0, sizeof(ip)); }
    explicit CNetAddr(const struct in6_addr& ipv6Addr) { std::memcpy(ip, &ipv6Addr, sizeof(ip)); }

    bool IsIPv4() const
    {
        static const unsigned char pchIPv4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        return std::memcmp(ip, pchIPv4, sizeof(pchIPv4)) == 0;
    }
    bool IsOnion() const
    {
        static const unsigned char pchOnion[6] = {0xFD, 0x87, 0xD8, 0x7E, 0xEB, 0x43};
        return std::memcmp(ip, pchOnion, sizeof(pchOnion)) == 0;
    }

    friend bool operator==(const CNetAddr& a, const CNetAddr& b) { return std::memcmp(a.ip, b.ip, 16) == 0; }
    friend bool operator!=(const CNetAddr& a, const CNetAddr& b) { return !(a == b); }
    friend bool operator<(const CNetAddr& a, const CNetAddr& b) { return std::memcmp(a.ip, b.ip, 16) < 0; }
};

/** A network address and a TCP port (host order in memory). */
class CService : public CNetAddr
{
protected:
    unsigned short port;

public:
    CService() : port(0) {}
    CService(const CNetAddr& addr, unsigned short portIn) : CNetAddr(addr), port(portIn) {}
    CService(const struct in6_addr& ipv6Addr, unsigned short portIn) : CNetAddr(ipv6Addr), port(portIn) {}

    unsigned short GetPort() const { return port; }
    void SetPort(unsigned short portIn) { port = portIn; }

    friend bool operator==(const CService& a, const CService& b)
    {
        return static_cast<const CNetAddr&>(a) == static_cast<const CNetAddr&>(b) && a.port == b.port;
    }
    friend bool operator!=(const CService& a, const CService& b) { return !(a == b); }
    friend bool operator<(const CService& a, const CService& b)
    {
        const CNetAddr& na = a;
        const CNetAddr& nb = b;
        return na < nb || (na == nb && a.port < b.port);
    }
};

#endif // ZELQUENT_NETBASE_H
