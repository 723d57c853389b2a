#ifndef ZELQUENT_BENCH_P2PBENCHPEER_H
#define ZELQUENT_BENCH_P2PBENCHPEER_H

// The message benchmarks' peer without a socket: frames built with their checksum, fed to
// the peer and handled, and the send queue emptied between rounds.

#include "hash.h"
#include "messageheader.h"
#include "net.h"
#include "processmessages.h"
#include "streams.h"
#include "version.h"

#include <cstring>
#include <vector>

inline std::vector<char> Frame(const char* pszCommand, const CDataStream& ssPayload)
{
    CMessageHeader hdr(pszCommand, ssPayload.size());
    const uint256 hash = Hash(ssPayload.begin(), ssPayload.end());
    std::memcpy(&hdr.nChecksum, hash.begin(), 4);
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ss << hdr;
    std::vector<char> vch(ss.begin(), ss.end());
    vch.insert(vch.end(), ssPayload.begin(), ssPayload.end());
    return vch;
}

inline void Receive(CNode& node, const std::vector<char>& vch) NO_THREAD_SAFETY_ANALYSIS
{
    node.ReceiveMsgBytes(vch.data(), vch.size());
    ProcessMessages(&node);
}

// Without a socket every sealed message stays queued; each round empties the queue.
inline void DropQueue(CNode& node) NO_THREAD_SAFETY_ANALYSIS
{
    node.vSendMsg.clear();
    node.nSendSize = 0;
}

/** Takes the peer past "version" (the mandatory fields only) and "verack", its replies dropped. */
inline void Handshake(CNode& node) NO_THREAD_SAFETY_ANALYSIS
{
    CDataStream ssVersion(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ssVersion << int32_t(NETWORK_PROTOCOL_VERSION) << uint64_t(NODE_NETWORK) << int64_t(1600000000)
              << CAddress(CService(CNetAddr("5.6.7.8"), 1), NODE_NETWORK);
    {
        LOCK(node.cs_vRecvMsg);
        Receive(node, Frame("version", ssVersion));
        Receive(node, Frame("verack", CDataStream(SER_TYPE_NETWORK, INIT_PROTO_VERSION)));
    }
    DropQueue(node);
}

#endif // ZELQUENT_BENCH_P2PBENCHPEER_H
