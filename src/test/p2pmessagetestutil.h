#ifndef ZELQUENT_TEST_P2PMESSAGETESTUTIL_H
#define ZELQUENT_TEST_P2PMESSAGETESTUTIL_H

// The fixture of the message-handling tests: message handling connected to the node
// signals, and a test peer without a socket whose received bytes the test feeds and whose
// sent messages it decodes.

#include "addrman.h"
#include "chainlocks.h"
#include "lightclientservice.h"
#include "localaddresses.h"
#include "messagehandoff.h"
#include "messagesignals.h"
#include "net.h"
#include "nodesignals.h"
#include "orphantxs.h"
#include "peersyncstate.h"
#include "processmessages.h"
#include "protocol.h"
#include "relay.h"
#include "sendmessages.h"
#include "streams.h"
#include "test/p2ppeertestutil.h"
#include "test/util/chainsetup.h"
#include "version.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

/** Message handling's process-wide state as at start. */
inline void ResetMessageHandlingState()
{
    UnregisterNodeSignals(GetNodeSignals());
    ClearPeerStates();
    ResetPeerLineFilter();
    ResetMessageHandoffs();
    ResetSendState();
    SetLightClientService(nullptr);
    {
        LOCK(cs_main);
        mapOrphanTxs.clear();
        mapOrphanTxsByPrev.clear();
        mapAlreadyAskedFor = limitedmap<CInv, int64_t>(MAX_ALREADY_ASKED_FOR);
    }
    {
        LOCK(cs_mapRelay);
        mapRelay.clear();
        vRelayExpiration.clear();
    }
    CNode::SetBanned(banmap_t());
    CNode::SetBannedSetDirty(false);
    GetAddrMan().Clear();
}

/** The test peers of the message-handling fixtures: peers without a socket whose
 *  received bytes a test feeds and whose sent messages it decodes. */
class TestPeerWire
{
protected:
    /** A peer without a socket (its record is made by the signal). */
    static std::unique_ptr<CNode> NewPeer(bool fInbound = true, const char* pszAddr = "1.2.3.4")
    {
        return std::make_unique<CNode>(INVALID_SOCKET, CAddress(CService(CNetAddr(pszAddr), 37020), NODE_NETWORK), "",
                                       fInbound);
    }

    /** Feeds the bytes and runs the receive step once. */
    static bool Receive(CNode& node, const std::vector<char>& vBytes)
    {
        LOCK(node.cs_vRecvMsg);
        EXPECT_TRUE(node.ReceiveMsgBytes(vBytes.data(), vBytes.size()));
        return ProcessMessages(&node);
    }

    static bool ReceiveMessage(CNode& node, const char* pszCommand, const CDataStream& ss)
    {
        return Receive(node, Frame(pszCommand, std::vector<char>(ss.begin(), ss.end())));
    }

    /** The object's wire form received from the peer as the command. */
    template <typename T>
    static bool Send(CNode& node, const char* pszCommand, const T& obj)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << obj;
        return ReceiveMessage(node, pszCommand, ss);
    }

    /** Everything queued for the peer since the last call, decoded. */
    static std::vector<SentMessage> TakeSent(CNode& node) { return TakeSentMessages(node); }

    /** The inventory queued for the peer since the last call. */
    static std::vector<CInv> TakeInventory(CNode& node)
    {
        LOCK(node.cs_inventory);
        std::vector<CInv> vInv;
        vInv.swap(node.vInventoryToSend);
        return vInv;
    }

    static std::vector<std::string> Commands(const std::vector<SentMessage>& vSent)
    {
        std::vector<std::string> v;
        for (const SentMessage& msg : vSent)
            v.push_back(msg.strCommand);
        return v;
    }

    /** A "version" payload: the four mandatory fields, then the optional ones given. */
    static CDataStream VersionPayload(int nVersion = NETWORK_PROTOCOL_VERSION, int nOptional = 5, uint64_t nNonce = 42,
                                      const std::string& strSubVer = "/test:1.0/", int nHeight = 7)
    {
        CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
        ss << int32_t(nVersion) << uint64_t(NODE_NETWORK) << int64_t(1600000000)
           << CAddress(CService(CNetAddr("5.6.7.8"), 37020), NODE_NETWORK);
        if (nOptional >= 1) ss << CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK) << nNonce;
        if (nOptional >= 2) ss << strSubVer;
        if (nOptional >= 3) ss << int32_t(nHeight);
        if (nOptional >= 4) ss << uint8_t(0);
        return ss;
    }

    static int Score(const CNode& node)
    {
        LOCK(cs_main);
        const CPeerState* state = FindPeerState(node.GetId());
        return state ? state->nMisbehaviour : -1;
    }

    /** A peer past "version" and "verack". */
    static std::unique_ptr<CNode> HandshakenPeer(bool fInbound = true, const char* pszAddr = "1.2.3.4")
    {
        std::unique_ptr<CNode> node = NewPeer(fInbound, pszAddr);
        EXPECT_TRUE(ReceiveMessage(*node, "version", VersionPayload()));
        EXPECT_TRUE(Receive(*node, Frame("verack", {})));
        TakeSent(*node);
        return node;
    }
};

/** Message handling over a block tree of the unit-test network (BlockTreeTest). */
class MessageHandlingTest : public BlockTreeTest, protected TestPeerWire
{
protected:
    MessageHandlingTest() { AddProcessStateReset(&ResetMessageHandlingState); }

    void SetUp() override
    {
        BlockTreeTest::SetUp();
        ResetMessageHandlingState();
        RegisterNodeSignals(GetNodeSignals());
    }
    void TearDown() override
    {
        ResetMessageHandlingState();
        BlockTreeTest::TearDown();
    }
};

#endif // ZELQUENT_TEST_P2PMESSAGETESTUTIL_H
