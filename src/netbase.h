// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_NETBASE_H
#define ZELQUENT_NETBASE_H

#include "serialize.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/**
 * Network addresses: plain copyable values without locks.
 *
 * CNetAddr holds one 16-byte address in network byte order that covers three kinds:
 * - IPv4, stored IPv4-mapped: bytes 0..9 zero, bytes 10..11 0xFF, a.b.c.d in bytes 12..15;
 * - onion services, stored behind the prefix FD 87 D8 7E EB 43 (fd87:d87e:eb43::/48) with
 *   the 10 bytes of the onion name in bytes 6..15;
 * - everything else is IPv6, stored unchanged (the all-zero default counts as IPv6).
 *
 * Serialised forms:
 * - CNetAddr: the 16 bytes, in order;
 * - CService: the 16 bytes, then the port in 2 bytes big endian (18 bytes);
 * - CSubNet: network (16), netmask (16), valid flag (1 byte, 0 or 1): 33 bytes, the key of
 *   each ban-list record.
 */

/** Address networks; NET_MAX counts them and sizes every per-network table. */
enum Network {
    NET_UNROUTABLE = 0,
    NET_IPV4,
    NET_IPV6,
    NET_ONION,

    NET_MAX,
};

/** "ipv4", "ipv6", "onion"; empty for NET_UNROUTABLE and every other value. */
std::string GetNetworkName(Network net);
/** Case-insensitive: "ipv4", "ipv6", "tor" or "onion"; anything else NET_UNROUTABLE. */
Network ParseNetwork(const std::string& strNet);

class CNetAddr
{
protected:
    unsigned char ip[16]; // network byte order

public:
    CNetAddr() { std::memset(ip, 0, sizeof(ip)); }
    explicit CNetAddr(const struct in_addr& ipv4Addr);
    explicit CNetAddr(const struct in6_addr& ipv6Addr) { std::memcpy(ip, &ipv6Addr, sizeof(ip)); }
    /** The first address LookupHost finds for the text; the zero address when it finds none. */
    explicit CNetAddr(const char* pszName, bool fAllowLookup = false);
    explicit CNetAddr(const std::string& strName, bool fAllowLookup = false);

    /** NET_IPV4 takes 4 bytes (stored mapped), NET_IPV6 16; any other network asserts. */
    void SetFromBytes(Network net, const uint8_t* pbytes);
    /** A 16-character base32 name followed by ".onion"; false leaves the address unchanged. */
    bool SetOnionName(const std::string& strName);

    /** Byte n counted from the end: ip[15 - n]. */
    unsigned int GetByte(int n) const { return ip[15 - n]; }

    bool IsIPv4() const;
    bool IsIPv6() const;
    bool IsOnion() const;
    bool IsRFC1918() const; // 10.0.0.0/8, 192.168.0.0/16, 172.16.0.0/12
    bool IsRFC2544() const; // 198.18.0.0/15
    bool IsRFC3927() const; // 169.254.0.0/16
    bool IsRFC6598() const; // 100.64.0.0/10
    bool IsRFC5737() const; // 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24
    bool IsRFC3849() const; // 2001:db8::/32
    bool IsRFC3964() const; // 2002::/16 (6to4)
    bool IsRFC6052() const; // 64:ff9b::/96
    bool IsRFC4380() const; // 2001::/32 (Teredo)
    bool IsRFC4862() const; // fe80::/64
    bool IsRFC4193() const; // fc00::/7
    bool IsRFC6145() const; // ::ffff:0:0:0/96
    bool IsRFC4843() const; // 2001:10::/28
    /** 127.0.0.0/8, 0.0.0.0/8 or exactly ::1. */
    bool IsLocal() const;
    bool IsMulticast() const;
    bool IsValid() const;
    bool IsRoutable() const;

    Network GetNetwork() const;
    /** The bucket group: a class byte (0 unroutable, 1 IPv4, 2 IPv6, 3 onion) and a prefix. */
    std::vector<unsigned char> GetGroup() const;
    /** The first 8 bytes, little endian, of the double SHA-256 of the 16 bytes. */
    uint64_t GetHash() const;
    /** 0..6: how well this (local) address suits the partner; a null partner is "absent". */
    int GetReachScore(const CNetAddr* paddrPartner) const;

    std::string ToStringIP() const;
    std::string ToString() const { return ToStringIP(); }

    /** Only for IPv4 addresses; false otherwise. */
    bool GetInAddr(struct in_addr* pipv4Addr) const;
    /** Always the 16 bytes. */
    bool GetIn6Addr(struct in6_addr* pipv6Addr) const;

    friend bool operator==(const CNetAddr& a, const CNetAddr& b) { return std::memcmp(a.ip, b.ip, 16) == 0; }
    friend bool operator!=(const CNetAddr& a, const CNetAddr& b) { return !(a == b); }
    friend bool operator<(const CNetAddr& a, const CNetAddr& b) { return std::memcmp(a.ip, b.ip, 16) < 0; }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(FLATDATA(ip));
    }

    friend class CSubNet;
};

/** A network address and a TCP port (host order in memory). */
class CService : public CNetAddr
{
protected:
    unsigned short port;

public:
    CService() : port(0) {}
    CService(const CNetAddr& addr, unsigned short portIn) : CNetAddr(addr), port(portIn) {}
    CService(const struct in_addr& ipv4Addr, unsigned short portIn) : CNetAddr(ipv4Addr), port(portIn) {}
    CService(const struct in6_addr& ipv6Addr, unsigned short portIn) : CNetAddr(ipv6Addr), port(portIn) {}
    /** The address and port of a socket address; the family must match (asserted). */
    explicit CService(const struct sockaddr_in& addr);
    explicit CService(const struct sockaddr_in6& addr);
    /** The service Lookup finds for "host", "host:port" or "[host]:port" (port nPortDefault
     *  when the text names none); the zero address with port 0 when it finds none. */
    explicit CService(const char* pszName, bool fAllowLookup = false);
    CService(const char* pszName, int nPortDefault, bool fAllowLookup = false);
    explicit CService(const std::string& strName, bool fAllowLookup = false);
    CService(const std::string& strName, int nPortDefault, bool fAllowLookup = false);

    unsigned short GetPort() const { return port; }
    void SetPort(unsigned short portIn) { port = portIn; }

    /** From an IPv4 or IPv6 socket address; any other family returns false and changes nothing. */
    bool SetSockAddr(const struct sockaddr* paddr);
    /**
     * Fills a socket address (16 bytes for IPv4, 28 for IPv6) and sets *plen to its size;
     * false for onion addresses and for a buffer shorter than needed.
     */
    bool GetSockAddr(struct sockaddr* paddr, socklen_t* plen) const;

    /** The 16 address bytes, then the port's high byte and its low byte. */
    std::vector<unsigned char> GetKey() const;

    std::string ToStringPort() const;
    /** "1.2.3.4:80", "x.onion:80", "[2001:db8::1]:80". */
    std::string ToStringIPPort() const;
    std::string ToString() const { return ToStringIPPort(); }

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

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(FLATDATA(ip));
        unsigned char portBytes[2] = {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port & 0xff)};
        READWRITE(FLATDATA(portBytes));
        if (ser_action.ForRead())
            port = static_cast<unsigned short>((portBytes[0] << 8) | portBytes[1]);
    }
};

/**
 * An address range. Invariant: network is stored already masked (network & netmask).
 * For IPv4 networks the first 12 netmask bytes stay 0xFF.
 */
class CSubNet
{
protected:
    CNetAddr network;
    unsigned char netmask[16];
    bool valid;

public:
    /** Not valid. */
    CSubNet();
    /** The single address: a full mask, valid when the address is. */
    explicit CSubNet(const CNetAddr& addr);
    /**
     * "address", "address/prefix" or "address/netmask"; the address is looked up with
     * LookupHost (names only when fAllowLookup), the netmask is always numeric. Text that
     * does not parse gives a subnet that is not valid.
     */
    explicit CSubNet(const std::string& strSubnet, bool fAllowLookup = false);

    /** False for an invalid subnet or address; else whether the masked address equals the network. */
    bool Match(const CNetAddr& addr) const;
    bool IsValid() const { return valid; }
    /** The netmask keeps every bit: the subnet holds one address. */
    bool IsSingleAddress() const;
    /** The network, "/", then the prefix length, or the netmask itself when it is not a prefix. */
    std::string ToString() const;

    friend bool operator==(const CSubNet& a, const CSubNet& b);
    friend bool operator!=(const CSubNet& a, const CSubNet& b) { return !(a == b); }
    /** By network, then byte-wise by netmask; the valid flag takes no part. */
    friend bool operator<(const CSubNet& a, const CSubNet& b);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(network, FLATDATA(netmask), valid);
    }
};

/**
 * Splits "host:port" or "[host]:port" at the last colon when that is unambiguous; the port
 * is taken only when it is a strict decimal 1..65535, and brackets around the host are
 * removed. Otherwise the host is the whole text and the port is left as it was.
 */
void SplitHostPort(const std::string& strIn, int& portOut, std::string& hostOut);

/**
 * A numeric address (IPv4 or IPv6, optionally in brackets) or an onion name, parsed
 * without any name lookup; false for anything else, leaving the address unchanged.
 */
bool ParseNumericAddress(const std::string& strName, CNetAddr& addrOut);

/**
 * The platform's address lookup behind every name the resolver cannot read itself. The
 * installed resolver is a process-wide pointer (atomic; the object must outlive its
 * installation); start-up keeps the system's, tests install one that never reaches DNS.
 */
class CNameResolver
{
public:
    virtual ~CNameResolver() = default;
    /**
     * The IPv4 and IPv6 addresses of the name, in the order the lookup gives them (IPv4
     * mapped). Without fAllowLookup only numeric text may succeed: no query leaves the
     * host. False when the lookup fails.
     */
    virtual bool Resolve(const std::string& strName, bool fAllowLookup, std::vector<CNetAddr>& vAnswers) = 0;
};

/** The system's resolver (getaddrinfo; numeric-host only without fAllowLookup). */
CNameResolver& SystemNameResolver();
/** The installed resolver; null reinstalls the system's. */
CNameResolver& GetNameResolver();
void SetNameResolver(CNameResolver* pResolver);

/**
 * Clears vAddr; an onion name gives its address without any lookup; otherwise the
 * installed resolver's answers, at most nMaxResults of them (0: all). True when any was
 * found. A name holding a zero byte finds nothing.
 */
bool LookupAddresses(const std::string& strName, std::vector<CNetAddr>& vAddr, unsigned int nMaxResults,
                     bool fAllowLookup);
/** As LookupAddresses, after removing one pair of brackets around the name; false for "". */
bool LookupHost(const std::string& strName, std::vector<CNetAddr>& vAddr, unsigned int nMaxResults,
                bool fAllowLookup);
/**
 * Splits the text with SplitHostPort (from nPortDefault), looks the host up and gives
 * one service per address found with that port. On failure vAddr is left as it was.
 */
bool LookupServices(const std::string& strName, std::vector<CService>& vAddr, int nPortDefault, bool fAllowLookup,
                    unsigned int nMaxResults);
/** LookupServices for one result, copied to addr on success. */
bool Lookup(const std::string& strName, CService& addr, int nPortDefault, bool fAllowLookup);
/** Lookup without any name lookup: numeric addresses and onion names only. */
bool LookupNumeric(const std::string& strName, CService& addr, int nPortDefault = 0);

#endif // ZELQUENT_NETBASE_H
