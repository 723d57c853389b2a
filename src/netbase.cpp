// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "netbase.h"

#include "hash.h"
#include "textformat.h"
#include "utilstrencodings.h"

#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>

namespace {

// An IPv4 address is kept in the 16-byte array as these 12 bytes followed by its 4 octets. One
// layout serves every network, and the class tests below are plain prefix comparisons.
const unsigned char IPV4_MAPPED_PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
// Marks an onion address: these 6 bytes lead the array and the 10 bytes decoded from the name fill
// the rest. The first byte also satisfies IsRFC4193, which IsRoutable has to allow for.
const unsigned char ONION_PREFIX[6] = {0xFD, 0x87, 0xD8, 0x7E, 0xEB, 0x43};
const char ONION_SUFFIX[] = ".onion";

// Extended classes of the reach score beyond the Network values.
const int EXT_NET_ABSENT = 4;
// Both extra classes must differ from the values GetNetwork returns, because they meet in the same
// switches of GetReachScore.
const int EXT_NET_TEREDO = 5;

// Teredo is tested first: GetNetwork would report such an address as plain NET_IPV6 and its lower
// score would be lost.
int ExtendedNetwork(const CNetAddr* paddr)
{
    if (paddr == nullptr)
        return EXT_NET_ABSENT;
    if (paddr->IsRFC4380())
        return EXT_NET_TEREDO;
    return paddr->GetNetwork();
}

// Eight big-endian 16-bit groups in lower-case hex, without zero compression.
std::string FormatIPv6Groups(const unsigned char* p)
{
    // The bytes are promoted to int before the shift, so 0x0D and 0xB8 join to 0x0DB8 and print as
    // "db8".
    return textformat::FormatToString("%x:%x:%x:%x:%x:%x:%x:%x", p[0] << 8 | p[1], p[2] << 8 | p[3],
                                      p[4] << 8 | p[5], p[6] << 8 | p[7], p[8] << 8 | p[9],
                                      p[10] << 8 | p[11], p[12] << 8 | p[13], p[14] << 8 | p[15]);
}

} // namespace

std::string GetNetworkName(Network net)
{
    switch (net) {
    case NET_IPV4:
        return "ipv4";
    case NET_IPV6:
        return "ipv6";
    case NET_ONION:
        return "onion";
    default:
        return "";
    }
}

// Case doesn't matter, and "tor" and "onion" mean the same. An unknown or empty name gives
// NET_UNROUTABLE, which callers must test for, as there is no other sign of failure.
Network ParseNetwork(const std::string& strNet)
{
    std::string str(strNet);
    // std::tolower is defined only for unsigned char values and EOF; passing a negative plain char
    // would be undefined.
    std::transform(str.begin(), str.end(), str.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (str == "ipv4")
        return NET_IPV4;
    if (str == "ipv6")
        return NET_IPV6;
    if (str == "tor" || str == "onion")
        return NET_ONION;
    return NET_UNROUTABLE;
}

CNetAddr::CNetAddr(const struct in_addr& ipv4Addr)
{
    // in_addr is in network byte order, so its bytes in memory already run from the first octet to
    // the last and need no swap.
    SetFromBytes(NET_IPV4, reinterpret_cast<const uint8_t*>(&ipv4Addr));
}

// The caller supplies 4 bytes for NET_IPV4 and 16 for NET_IPV6; other networks fail the assertion.
// The network isn't stored but read back from the bytes, so 16 bytes that begin with the mapped
// prefix become an IPv4 address.
void CNetAddr::SetFromBytes(Network net, const uint8_t* pbytes)
{
    switch (net) {
    case NET_IPV4:
        std::memcpy(ip, IPV4_MAPPED_PREFIX, sizeof(IPV4_MAPPED_PREFIX));
        std::memcpy(ip + 12, pbytes, 4);
        break;
    case NET_IPV6:
        std::memcpy(ip, pbytes, 16);
        break;
    default:
        assert(!"invalid network");
    }
}

// Writes the address only after every check has passed, so a refused name leaves the old value in
// place.
bool CNetAddr::SetOnionName(const std::string& strName)
{
    const size_t nSuffix = sizeof(ONION_SUFFIX) - 1;
    // The <= also refuses a bare ".onion", which has no name to decode.
    if (strName.size() <= nSuffix || strName.compare(strName.size() - nSuffix, nSuffix, ONION_SUFFIX) != 0)
        return false;
    const std::string strBase32 = strName.substr(0, strName.size() - nSuffix);
    const std::vector<unsigned char> vchName = Base32ToBytes(strBase32.c_str());
    // The 10 bytes wanted are 80 bits, or 16 base32 characters of 5 bits each. A 56-character name
    // decodes to 35 bytes and is refused.
    if (vchName.size() != 16 - sizeof(ONION_PREFIX))
        return false;
    std::memcpy(ip, ONION_PREFIX, sizeof(ONION_PREFIX));
    std::memcpy(ip + sizeof(ONION_PREFIX), vchName.data(), vchName.size());
    return true;
}

bool CNetAddr::IsIPv4() const { return std::memcmp(ip, IPV4_MAPPED_PREFIX, sizeof(IPV4_MAPPED_PREFIX)) == 0; }
bool CNetAddr::IsOnion() const { return std::memcmp(ip, ONION_PREFIX, sizeof(ONION_PREFIX)) == 0; }
// IPv6 is whatever the other two tests leave over, so exactly one of the three holds for an
// address, even for one that IsValid rejects.
bool CNetAddr::IsIPv6() const { return !IsIPv4() && !IsOnion(); }

bool CNetAddr::IsRFC1918() const
{
    return IsIPv4() &&
           (GetByte(3) == 10 || (GetByte(3) == 192 && GetByte(2) == 168) ||
            (GetByte(3) == 172 && GetByte(2) >= 16 && GetByte(2) <= 31));
}

bool CNetAddr::IsRFC2544() const { return IsIPv4() && GetByte(3) == 198 && (GetByte(2) == 18 || GetByte(2) == 19); }
bool CNetAddr::IsRFC3927() const { return IsIPv4() && GetByte(3) == 169 && GetByte(2) == 254; }
bool CNetAddr::IsRFC6598() const { return IsIPv4() && GetByte(3) == 100 && GetByte(2) >= 64 && GetByte(2) <= 127; }

bool CNetAddr::IsRFC5737() const
{
    return IsIPv4() && ((GetByte(3) == 192 && GetByte(2) == 0 && GetByte(1) == 2) ||
                        (GetByte(3) == 198 && GetByte(2) == 51 && GetByte(1) == 100) ||
                        (GetByte(3) == 203 && GetByte(2) == 0 && GetByte(1) == 113));
}

// No IsIPv4 guard is needed: a mapped address starts with a zero byte and can't match 0x20.
bool CNetAddr::IsRFC3849() const { return ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x0D && ip[3] == 0xB8; }
bool CNetAddr::IsRFC3964() const { return ip[0] == 0x20 && ip[1] == 0x02; }

bool CNetAddr::IsRFC6052() const
{
    static const unsigned char pchRFC6052[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
    return std::memcmp(ip, pchRFC6052, sizeof(pchRFC6052)) == 0;
}

bool CNetAddr::IsRFC4380() const { return ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0 && ip[3] == 0; }

bool CNetAddr::IsRFC4862() const
{
    static const unsigned char pchRFC4862[8] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0};
    return std::memcmp(ip, pchRFC4862, sizeof(pchRFC4862)) == 0;
}

// The mask drops the lowest bit, so both 0xFC and 0xFD match.
bool CNetAddr::IsRFC4193() const { return (ip[0] & 0xFE) == 0xFC; }

// Here the two 0xFF bytes sit two places earlier than in the IPv4-mapped prefix, so no address is
// both. The IPv4 octets are still the last four bytes, where GetGroup reads them.
bool CNetAddr::IsRFC6145() const
{
    static const unsigned char pchRFC6145[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    return std::memcmp(ip, pchRFC6145, sizeof(pchRFC6145)) == 0;
}

// Only the upper half of the fourth byte counts, so 0x10 to 0x1F match; Teredo has 0 there and
// stays apart.
bool CNetAddr::IsRFC4843() const { return ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x00 && (ip[3] & 0xF0) == 0x10; }

bool CNetAddr::IsLocal() const
{
    // The whole of 127.x.x.x and 0.x.x.x counts as local, not just 127.0.0.1.
    if (IsIPv4() && (GetByte(3) == 127 || GetByte(3) == 0))
        return true;
    static const unsigned char pchLocal[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(ip, pchLocal, 16) == 0;
}

bool CNetAddr::IsMulticast() const { return (IsIPv4() && (GetByte(3) & 0xF0) == 0xE0) || ip[0] == 0xFF; }

bool CNetAddr::IsValid() const
{
    // The last nine bytes of the IPv4-mapped prefix at the start: a mapped address that
    // was shifted into the wrong place.
    if (std::memcmp(ip, IPV4_MAPPED_PREFIX + 3, sizeof(IPV4_MAPPED_PREFIX) - 3) == 0)
        return false;

    static const unsigned char pchZero[16] = {};
    if (std::memcmp(ip, pchZero, 16) == 0)
        return false;

    if (IsRFC3849())
        return false;

    if (IsIPv4()) {
        const uint32_t nAddr = (ip[12] << 24) | (ip[13] << 16) | (ip[14] << 8) | ip[15];
        if (nAddr == 0xFFFFFFFFu || nAddr == 0)
            return false;
    }
    return true;
}

// Onion addresses lie inside the IsRFC4193 range and are exempted by name; without that, all of
// them would count as unroutable.
bool CNetAddr::IsRoutable() const
{
    return IsValid() && !(IsRFC1918() || IsRFC2544() || IsRFC3927() || IsRFC4862() || IsRFC6598() || IsRFC5737() ||
                          (IsRFC4193() && !IsOnion()) || IsRFC4843() || IsLocal());
}

Network CNetAddr::GetNetwork() const
{
    if (!IsRoutable())
        return NET_UNROUTABLE;
    if (IsIPv4())
        return NET_IPV4;
    if (IsOnion())
        return NET_ONION;
    return NET_IPV6;
}

std::vector<unsigned char> CNetAddr::GetGroup() const
{
    if (!IsRoutable())
        return {0};
    if (IsIPv4() || IsRFC6145() || IsRFC6052())
        return {1, ip[12], ip[13]};
    if (IsRFC3964())
        return {1, ip[2], ip[3]};
    // Teredo stores the client's IPv4 address with its bits inverted: 1.2.x.x is held as 0xFE,
    // 0xFD, and the XOR gives back 1 and 2.
    if (IsRFC4380())
        return {1, static_cast<unsigned char>(ip[12] ^ 0xFF), static_cast<unsigned char>(ip[13] ^ 0xFF)};
    // Setting the low four bits leaves 16 possible onion groups: 0x3A and 0x31 both become 0x3F.
    if (IsOnion())
        return {3, static_cast<unsigned char>(ip[6] | 0x0F)};
    if (ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x04 && ip[3] == 0x70) // 2001:470::/32: a /36 group
        return {2, ip[0], ip[1], ip[2], ip[3], static_cast<unsigned char>(ip[4] | 0x0F)};
    return {2, ip[0], ip[1], ip[2], ip[3]};
}

uint64_t CNetAddr::GetHash() const
{
    const uint256 hash = Hash(&ip[0], &ip[16]);
    uint64_t nRet = 0;
    // Takes the first eight hash bytes with byte 0 as the lowest, by shifts and not by a copy, so
    // the number is the same on any byte order.
    for (int i = 7; i >= 0; i--)
        nRet = (nRet << 8) | hash.begin()[i];
    return nRet;
}

// Rates this address, as one of ours, for a partner who would connect to it; a higher score is
// better. The partner may be null. Towards an IPv6 partner, native IPv6 scores 5, IPv4 4, a
// tunnelled address 3 and Teredo 2.
int CNetAddr::GetReachScore(const CNetAddr* paddrPartner) const
{
    // The scores are meant to be compared, so the order of these values is the ranking itself.
    enum Reach {
        REACH_UNREACHABLE = 0,
        REACH_DEFAULT,
        REACH_TEREDO,
        REACH_IPV6_WEAK,
        REACH_IPV4,
        REACH_IPV6_STRONG,
        REACH_PRIVATE,
    };

    // From here on our own address is routable, while the partner's may still be unroutable.
    if (!IsRoutable())
        return REACH_UNREACHABLE;

    const int ourNet = ExtendedNetwork(this);
    const int theirNet = ExtendedNetwork(paddrPartner);
    // Matters only for an IPv6 partner; an address that depends on a tunnel or translation ranks
    // below plain IPv4 there.
    const bool fTunnel = IsRFC3964() || IsRFC6052() || IsRFC6145();

    switch (theirNet) {
    case NET_IPV4:
        return ourNet == NET_IPV4 ? REACH_IPV4 : REACH_DEFAULT;
    case NET_IPV6:
        switch (ourNet) {
        case EXT_NET_TEREDO:
            return REACH_TEREDO;
        case NET_IPV4:
            return REACH_IPV4;
        case NET_IPV6:
            return fTunnel ? REACH_IPV6_WEAK : REACH_IPV6_STRONG;
        default:
            return REACH_DEFAULT;
        }
    // Onion to onion gets the highest score of all; our IPv4 address comes next and everything
    // else gets the default.
    case NET_ONION:
        switch (ourNet) {
        case NET_IPV4:
            return REACH_IPV4;
        case NET_ONION:
            return REACH_PRIVATE;
        default:
            return REACH_DEFAULT;
        }
    // Towards a Teredo partner even native IPv6 is only weak, and IPv4 ranks above it.
    case EXT_NET_TEREDO:
        switch (ourNet) {
        case EXT_NET_TEREDO:
            return REACH_TEREDO;
        case NET_IPV6:
            return REACH_IPV6_WEAK;
        case NET_IPV4:
            return REACH_IPV4;
        default:
            return REACH_DEFAULT;
        }
    default: // unroutable or absent partner
        switch (ourNet) {
        case EXT_NET_TEREDO:
            return REACH_TEREDO;
        case NET_IPV6:
            return REACH_IPV6_WEAK;
        case NET_IPV4:
            return REACH_IPV4;
        case NET_ONION:
            return REACH_PRIVATE;
        default:
            return REACH_DEFAULT;
        }
    }
}

std::string CNetAddr::ToStringIP() const
{
    // Handled first because GetSockAddr refuses onion addresses, and the group format below would
    // print the raw bytes.
    if (IsOnion())
        return BytesToBase32(&ip[6], 10) + ONION_SUFFIX;

    // The system does the formatting, which shortens IPv6: ::1 stays "::1", while the fallback at
    // the end prints "0:0:0:0:0:0:0:1". The port is a filler, as only the host part is requested.
    const CService serv(*this, 0);
    struct sockaddr_storage sockaddr;
    socklen_t socklen = sizeof(sockaddr);
    if (serv.GetSockAddr(reinterpret_cast<struct sockaddr*>(&sockaddr), &socklen)) {
        char name[1025] = "";
        // NI_NUMERICHOST keeps this a pure conversion, without a reverse DNS query.
        if (getnameinfo(reinterpret_cast<const struct sockaddr*>(&sockaddr), socklen, name, sizeof(name), nullptr, 0,
                        NI_NUMERICHOST) == 0)
            return std::string(name);
    }
    if (IsIPv4())
        return textformat::FormatToString("%u.%u.%u.%u", GetByte(3), GetByte(2), GetByte(1), GetByte(0));
    return FormatIPv6Groups(ip);
}

// For an address that isn't IPv4, the output is left untouched.
bool CNetAddr::GetInAddr(struct in_addr* pipv4Addr) const
{
    if (!IsIPv4())
        return false;
    std::memcpy(pipv4Addr, ip + 12, 4);
    return true;
}

// Succeeds for every address: IPv4 comes out in its mapped form and onion as its raw 16 bytes.
bool CNetAddr::GetIn6Addr(struct in6_addr* pipv6Addr) const
{
    std::memcpy(pipv6Addr, ip, 16);
    return true;
}

// The port is kept in host byte order here and turned back by htons in GetSockAddr.
CService::CService(const struct sockaddr_in& addr) : CNetAddr(addr.sin_addr), port(ntohs(addr.sin_port))
{
    assert(addr.sin_family == AF_INET);
}

CService::CService(const struct sockaddr_in6& addr) : CNetAddr(addr.sin6_addr), port(ntohs(addr.sin6_port))
{
    assert(addr.sin6_family == AF_INET6);
}

// The sa_family field decides how the memory is read, so paddr must point to a complete structure
// of that family. An unknown family leaves the object unchanged.
bool CService::SetSockAddr(const struct sockaddr* paddr)
{
    switch (paddr->sa_family) {
    case AF_INET:
        *this = CService(*reinterpret_cast<const struct sockaddr_in*>(paddr));
        return true;
    case AF_INET6:
        *this = CService(*reinterpret_cast<const struct sockaddr_in6*>(paddr));
        return true;
    default:
        return false;
    }
}

// On entry *plen is the room at paddr, on success the size used. When it returns false, neither
// has been written.
bool CService::GetSockAddr(struct sockaddr* paddr, socklen_t* plen) const
{
    const bool fIPv4 = IsIPv4();
    if (!fIPv4 && !IsIPv6())
        return false; // an onion address has no socket address
    const socklen_t nNeeded = fIPv4 ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6);
    if (*plen < nNeeded)
        return false;
    *plen = nNeeded;
    // Clears the fields not set below, such as the IPv6 scope and flow information, which this
    // class doesn't keep.
    std::memset(paddr, 0, nNeeded);
    if (fIPv4) {
        struct sockaddr_in* paddrin = reinterpret_cast<struct sockaddr_in*>(paddr);
        GetInAddr(&paddrin->sin_addr);
        paddrin->sin_family = AF_INET;
        paddrin->sin_port = htons(port);
    } else {
        struct sockaddr_in6* paddrin6 = reinterpret_cast<struct sockaddr_in6*>(paddr);
        GetIn6Addr(&paddrin6->sin6_addr);
        paddrin6->sin6_family = AF_INET6;
        paddrin6->sin6_port = htons(port);
    }
    return true;
}

// Gives 18 bytes: the address, then the port with its high byte first. Port 8080 is 0x1F90 and
// adds 0x1F, 0x90.
std::vector<unsigned char> CService::GetKey() const
{
    std::vector<unsigned char> vKey(ip, ip + 16);
    vKey.push_back(static_cast<unsigned char>(port / 0x100));
    vKey.push_back(static_cast<unsigned char>(port & 0x0FF));
    return vKey;
}

std::string CService::ToStringPort() const { return textformat::FormatToString("%u", port); }

std::string CService::ToStringIPPort() const
{
    if (IsIPv4() || IsOnion())
        return ToStringIP() + ":" + ToStringPort();
    // The brackets keep the address's own colons apart from the one before the port; SplitHostPort
    // takes them off again.
    return "[" + ToStringIP() + "]:" + ToStringPort();
}

// An invalid subnet matches no address, whatever its mask.
CSubNet::CSubNet() : valid(false) { std::memset(netmask, 0, sizeof(netmask)); }

CSubNet::CSubNet(const CNetAddr& addr) : network(addr), valid(addr.IsValid())
{
    std::memset(netmask, 0xFF, sizeof(netmask));
}

CSubNet::CSubNet(const std::string& strSubnet, bool fAllowLookup) : valid(true)
{
    std::memset(netmask, 0xFF, sizeof(netmask));
    const size_t nSlash = strSubnet.find_last_of('/');
    // Without a slash nSlash is npos, and substr then returns the whole string; the mask stays all
    // ones, which means a single address.
    const std::string strAddress = strSubnet.substr(0, nSlash);

    std::vector<CNetAddr> vAddr;
    if (!LookupHost(strAddress, vAddr, 1, fAllowLookup)) {
        valid = false;
    } else {
        network = vAddr[0];
    }
    if (valid && nSlash != std::string::npos) {
        const std::string strMask = strSubnet.substr(nSlash + 1);
        // For IPv4 the mask is counted from the 13th byte and the 12 before it stay 0xFF. The
        // mapped prefix must therefore match too, and an IPv4 subnet can't match a native IPv6
        // address.
        const int nStartByte = network.IsIPv4() ? 12 : 0;
        int32_t n = 0;
        if (ParseDecimalInt32(strMask, &n)) {
            // A prefix length: clear every mask bit from bit (n + the start offset) on.
            if (n >= 0 && n <= (16 - nStartByte) * 8) {
                // For an IPv4 /20 this clears bits 116 to 127: byte 14 becomes 0xF0 and byte 15
                // becomes 0, which is 255.255.240.0.
                for (int nBit = n + nStartByte * 8; nBit < 128; nBit++)
                    netmask[nBit / 8] &= static_cast<unsigned char>(~(1 << (7 - nBit % 8)));
            } else {
                valid = false;
            }
        } else {
            CNetAddr addrMask;
            if (ParseNumericAddress(strMask, addrMask)) {
                // The written mask was parsed as an address, so its bytes sit at the same places
                // as the network's.
                for (int i = nStartByte; i < 16; i++)
                    netmask[i] = addrMask.ip[i];
            } else {
                valid = false;
            }
        }
    }

    for (int i = 0; i < 16; i++)
        network.ip[i] &= netmask[i];
}

// Works for IPv4 as well, because an IPv4 /32 keeps 0xFF in the 12 bytes before the octets.
bool CSubNet::IsSingleAddress() const
{
    static const unsigned char pchFull[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return std::memcmp(netmask, pchFull, sizeof(pchFull)) == 0;
}

bool CSubNet::Match(const CNetAddr& addr) const
{
    if (!valid || !addr.IsValid())
        return false;
    for (int i = 0; i < 16; i++) {
        if ((addr.ip[i] & netmask[i]) != network.ip[i])
            return false;
    }
    return true;
}

std::string CSubNet::ToString() const
{
    const int nStartByte = network.IsIPv4() ? 12 : 0;
    int nPrefix = 0;
    int i = nStartByte;
    for (; i < 16 && netmask[i] == 0xFF; i++)
        nPrefix += 8;

    bool fPrefix = true;
    if (i < 16) {
        // The index of an entry is its number of leading ones, so 0xF0 at index 4 adds 4. A byte
        // not in the table, such as 0xF5, can't end a prefix.
        static const unsigned char pchPartial[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
        const unsigned char* pFound = std::find(pchPartial, pchPartial + 8, netmask[i]);
        if (pFound == pchPartial + 8) {
            fPrefix = false;
        } else {
            nPrefix += static_cast<int>(pFound - pchPartial);
            for (int j = i + 1; j < 16; j++) {
                if (netmask[j] != 0)
                    fPrefix = false;
            }
        }
    }

    std::string strMask;
    if (fPrefix)
        strMask = textformat::FormatToString("%u", nPrefix);
    else if (network.IsIPv4())
        strMask = textformat::FormatToString("%u.%u.%u.%u", netmask[12], netmask[13], netmask[14], netmask[15]);
    else
        strMask = FormatIPv6Groups(netmask);
    return network.ToString() + "/" + strMask;
}

bool operator==(const CSubNet& a, const CSubNet& b)
{
    return a.valid == b.valid && a.network == b.network && std::memcmp(a.netmask, b.netmask, 16) == 0;
}

bool operator<(const CSubNet& a, const CSubNet& b)
{
    return a.network < b.network || (a.network == b.network && std::memcmp(a.netmask, b.netmask, 16) < 0);
}

// portOut goes in as the caller's default and changes only when the text ends in a usable port.
// "[::1]:80" gives "::1" and 80, while "::1" stays whole and keeps the default.
void SplitHostPort(const std::string& strIn, int& portOut, std::string& hostOut)
{
    std::string strHost = strIn;
    const size_t nColon = strIn.find_last_of(':');
    if (nColon != std::string::npos) {
        // Without brackets, an IPv6 address has several colons and its last one names no port.
        const bool fBracketed = strIn[0] == '[' && nColon > 0 && strIn[nColon - 1] == ']';
        // The test for 0 comes first because nColon - 1 would wrap round for a colon at the start.
        const bool fOnlyColon = nColon == 0 || strIn.find_last_of(':', nColon - 1) == std::string::npos;
        int32_t n = 0;
        // A port outside 1 to 65535 isn't cut off: "host:70000" stays whole as the host name.
        if ((fBracketed || fOnlyColon) && ParseDecimalInt32(strIn.substr(nColon + 1), &n) && n > 0 && n < 0x10000) {
            strHost = strIn.substr(0, nColon);
            portOut = n;
        }
    }
    if (strHost.size() >= 2 && strHost.front() == '[' && strHost.back() == ']')
        hostOut = strHost.substr(1, strHost.size() - 2);
    else
        hostOut = strHost;
}

// Makes no DNS query, yet accepts a valid onion name, since LookupAddresses decodes those before
// it asks the resolver. addrOut is untouched on failure.
bool ParseNumericAddress(const std::string& strName, CNetAddr& addrOut)
{
    std::vector<CNetAddr> vAddr;
    if (!LookupHost(strName, vAddr, 1, false))
        return false;
    addrOut = vAddr[0];
    return true;
}

namespace {

class CSystemNameResolver : public CNameResolver
{
public:
    bool Resolve(const std::string& strName, bool fAllowLookup, std::vector<CNetAddr>& vAnswers) override
    {
        struct addrinfo hints;
        std::memset(&hints, 0, sizeof(hints));
        hints.ai_family = AF_UNSPEC;
        // Naming one socket type keeps the system from listing the same address once for each
        // type.
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = fAllowLookup ? 0 : AI_NUMERICHOST; // numeric host: never a DNS query
        struct addrinfo* pResult = nullptr;
        if (getaddrinfo(strName.c_str(), nullptr, &hints, &pResult) != 0)
            return false;
        for (const struct addrinfo* p = pResult; p != nullptr; p = p->ai_next) {
            // Keeps the system's order and skips families other than these two, so a successful
            // call can still add no answers.
            if (p->ai_family == AF_INET)
                vAnswers.push_back(CNetAddr(reinterpret_cast<const struct sockaddr_in*>(p->ai_addr)->sin_addr));
            else if (p->ai_family == AF_INET6)
                vAnswers.push_back(CNetAddr(reinterpret_cast<const struct sockaddr_in6*>(p->ai_addr)->sin6_addr));
        }
        // The addresses have been copied into vAnswers by now, so nothing points into the freed
        // list.
        freeaddrinfo(pResult);
        return true;
    }
};

// The installed resolver (null: the system's). Owner: start-up leaves it, tests install
// theirs between cases; atomic because any thread resolves.
std::atomic<CNameResolver*> pInstalledResolver{nullptr};

std::string WithoutBrackets(const std::string& str)
{
    if (str.size() >= 2 && str.front() == '[' && str.back() == ']')
        return str.substr(1, str.size() - 2);
    return str;
}

} // namespace

CNameResolver& SystemNameResolver()
{
    // Built on first use, which C++ makes safe between threads, and so also usable while other
    // static objects are being initialised.
    static CSystemNameResolver resolver;
    return resolver;
}

CNameResolver& GetNameResolver()
{
    // One load serves both the test and the use; reading the pointer twice could yield null the
    // second time if it is reset in between.
    CNameResolver* p = pInstalledResolver.load();
    return p != nullptr ? *p : SystemNameResolver();
}

// Ownership stays with the caller: the resolver must outlive every lookup that may use it. Null
// brings the system's resolver back.
void SetNameResolver(CNameResolver* pResolver) { pInstalledResolver = pResolver; }

// Replaces the contents of vAddr; an nMaxResults of 0 means no limit.
bool LookupAddresses(const std::string& strName, std::vector<CNetAddr>& vAddr, unsigned int nMaxResults,
                     bool fAllowLookup)
{
    vAddr.clear();
    // The platform reads the name only up to a zero byte; what follows must not vanish.
    if (strName.find('\0') != std::string::npos)
        return false;
    CNetAddr addrOnion;
    // A valid onion name is decoded here, so it works with fAllowLookup false and is never sent
    // out as a DNS query.
    if (addrOnion.SetOnionName(strName)) {
        vAddr.push_back(addrOnion);
        return true;
    }
    std::vector<CNetAddr> vAnswers;
    if (!GetNameResolver().Resolve(strName, fAllowLookup, vAnswers))
        return false;
    for (const CNetAddr& addr : vAnswers) {
        if (nMaxResults != 0 && vAddr.size() >= nMaxResults)
            break;
        vAddr.push_back(addr);
    }
    // An answer without usable addresses counts as failure, so callers that get true may read
    // vAddr[0].
    return !vAddr.empty();
}

// Takes a host without a port, in brackets or not. An empty name returns before vAddr is cleared,
// so only the result tells the caller whether its contents are new.
bool LookupHost(const std::string& strName, std::vector<CNetAddr>& vAddr, unsigned int nMaxResults,
                bool fAllowLookup)
{
    if (strName.empty())
        return false;
    return LookupAddresses(WithoutBrackets(strName), vAddr, nMaxResults, fAllowLookup);
}

bool LookupServices(const std::string& strName, std::vector<CService>& vAddr, int nPortDefault, bool fAllowLookup,
                    unsigned int nMaxResults)
{
    if (strName.empty())
        return false;
    int nPort = nPortDefault;
    std::string strHost;
    SplitHostPort(strName, nPort, strHost);
    std::vector<CNetAddr> vIP;
    if (!LookupAddresses(strHost, vIP, nMaxResults, fAllowLookup))
        return false;
    vAddr.resize(vIP.size());
    for (size_t i = 0; i < vIP.size(); i++)
        vAddr[i] = CService(vIP[i], static_cast<unsigned short>(nPort));
    return true;
}

bool Lookup(const std::string& strName, CService& addr, int nPortDefault, bool fAllowLookup)
{
    std::vector<CService> vService;
    if (!LookupServices(strName, vService, nPortDefault, fAllowLookup, 1))
        return false;
    addr = vService[0];
    return true;
}

bool LookupNumeric(const std::string& strName, CService& addr, int nPortDefault)
{
    return Lookup(strName, addr, nPortDefault, false);
}

// pszName must not be null, because a std::string is built from it.
CNetAddr::CNetAddr(const char* pszName, bool fAllowLookup) : CNetAddr(std::string(pszName), fAllowLookup) {}

// Delegating to the default constructor first gives the object a value to keep when the lookup
// fails; the failure itself isn't reported.
CNetAddr::CNetAddr(const std::string& strName, bool fAllowLookup) : CNetAddr()
{
    std::vector<CNetAddr> vAddr;
    if (LookupHost(strName, vAddr, 1, fAllowLookup))
        *this = vAddr[0];
}

CService::CService(const char* pszName, bool fAllowLookup) : CService(std::string(pszName), 0, fAllowLookup) {}

CService::CService(const char* pszName, int nPortDefault, bool fAllowLookup)
    : CService(std::string(pszName), nPortDefault, fAllowLookup)
{
}

CService::CService(const std::string& strName, bool fAllowLookup) : CService(strName, 0, fAllowLookup) {}

CService::CService(const std::string& strName, int nPortDefault, bool fAllowLookup) : CService()
{
    // Looked up into a separate object, so a failed lookup leaves this one as default-constructed.
    CService addr;
    if (Lookup(strName, addr, nPortDefault, fAllowLookup))
        *this = addr;
}
