/*
 * Publishes chain events to ZMQ subscribers. The Notify methods reduce a block or transaction to a
 * topic and a body, and PublishMessage adds the sequence number and hands the frames to
 * SendMultipart. Initialize must have succeeded before anything is published, and Shutdown undoes
 * it. Both work on the address registry under its lock, which is how publishers find, share and
 * finally close a common socket.
 */
#include "zmq/zmqpublishnotifier.h"

#include "blockrecords.h"
#include "chain.h"
#include "chainlocks.h"
#include "crypto/byteorder.h"
#include "logging.h"
#include "primitives/transaction.h"
#include "serialize.h"
#include "streams.h"
#include "sync.h"
#include "uint256.h"
#include "version.h"
#include "zmq/zmqendpoint.h"
#include "zmq/zmqlog.h"

#include <zmq.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace {

/**
 * The publishers that hold a socket, by address, in the order they took it: a new
 * publisher reuses the socket of one registered for its address in its context. Changed
 * only by Initialize and Shutdown. Built on first use; lives until exit.
 */
struct PublisherRegistry {
    /** Taken under the interface's lock; a leaf (lock order: doc/lockorder.md). */
    CMutex csPublishersByAddress;
    // A multimap, because publishers sharing a socket have an entry each, and one address may also
    // be registered from different contexts.
    std::multimap<std::string, CZMQAbstractPublishNotifier*> mapByAddress GUARDED_BY(csPublishersByAddress);
};

PublisherRegistry& Publishers()
{
    static PublisherRegistry registry;
    return registry;
}

/** 32 bytes, most significant first: the order of the hash's hex text. */
bool PublishHash(CZMQAbstractPublishNotifier& notifier, const char* pszTopic, const uint256& hash)
{
    LogIfCategory("zmq", "zmq: Publish %s %s\n", pszTopic, hash.GetHex());
    unsigned char data[32];
    // uint256 keeps its least significant byte first: the value 1 is stored as 01 00 .. 00 and
    // goes out as 00 .. 00 01.
    std::reverse_copy(hash.begin(), hash.end(), data);
    return notifier.PublishMessage(pszTopic, data, sizeof(data));
}

bool PublishTransaction(CZMQAbstractPublishNotifier& notifier, const char* pszTopic, const CTransaction& tx)
{
    LogIfCategory("zmq", "zmq: Publish %s %s\n", pszTopic, tx.GetHash().GetHex());
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << tx;
    return notifier.PublishMessage(pszTopic, ss.data(), ss.size());
}

} // namespace

ZmqSendResult SendMultipart(void* psocket, const std::vector<std::pair<const void*, size_t>>& vFrames)
{
    // Built first: a frame that cannot be made must not leave the ones before it sent.
    std::vector<zmq_msg_t> vMessages(vFrames.size());
    for (size_t i = 0; i < vFrames.size(); i++) {
        if (zmq_msg_init_size(&vMessages[i], vFrames[i].second) != 0) {
            LogZmqError("Unable to initialize ZMQ msg");
            // Only the messages before i were initialized, so the failed one is not closed: a
            // failure at frame 2 closes 0 and 1.
            for (size_t j = 0; j < i; j++)
                zmq_msg_close(&vMessages[j]);
            return ZmqSendResult::NOTHING_SENT;
        }
        // An empty body may come with a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (vFrames[i].second > 0)
            std::memcpy(zmq_msg_data(&vMessages[i]), vFrames[i].first, vFrames[i].second);
    }
    for (size_t i = 0; i < vMessages.size(); i++) {
        // ZMQ_SNDMORE joins a frame to the next one: of three frames, 0 and 1 carry it and 2 ends
        // the message.
        if (zmq_msg_send(&vMessages[i], psocket, i + 1 < vMessages.size() ? ZMQ_SNDMORE : 0) == -1) {
            LogZmqError("Unable to send ZMQ msg");
            // A failed send leaves the message with the caller, so i is closed along with the
            // unsent ones after it; those before i are closed already.
            for (size_t j = i; j < vMessages.size(); j++)
                zmq_msg_close(&vMessages[j]);
            return i == 0 ? ZmqSendResult::NOTHING_SENT : ZmqSendResult::CUT;
        }
        zmq_msg_close(&vMessages[i]);
    }
    return ZmqSendResult::SENT;
}

bool CZMQAbstractPublishNotifier::Initialize(void* pcontext)
{
    assert(psocket == nullptr);
    PublisherRegistry& registry = Publishers();
    LOCK(registry.csPublishersByAddress);

    const auto range = registry.mapByAddress.equal_range(address);
    for (auto it = range.first; it != range.second; ++it) {
        // A ZMQ socket belongs to the context that created it, so an entry from another context is
        // passed over.
        if (it->second->pcontextSocket != pcontext)
            continue;
        LogIfCategory("zmq", "zmq: Reusing socket for address %s\n", address);
        psocket = it->second->psocket;
        pcontextSocket = pcontext;
        registry.mapByAddress.emplace(address, this);
        return true;
    }

    // Binding would replace what is there, a file of the operator's for instance.
    if (!IpcEndpointBindable(address)) {
        errno = EEXIST;
        LogZmqSetupError("Failed to bind address");
        return false;
    }
    psocket = zmq_socket(pcontext, ZMQ_PUB);
    if (psocket == nullptr) {
        LogZmqSetupError("Failed to create socket");
        return false;
    }
    if (zmq_bind(psocket, address.c_str()) != 0) {
        LogZmqSetupError("Failed to bind address");
        // Closed only after logging, since zmq_close may change errno. The null pointer then makes
        // Shutdown a no-op and lets Initialize be tried again.
        zmq_close(psocket);
        psocket = nullptr;
        return false;
    }
    pcontextSocket = pcontext;
    // Registered only once the bind has succeeded, so a socket found through the registry is a
    // bound one.
    registry.mapByAddress.emplace(address, this);
    return true;
}

void CZMQAbstractPublishNotifier::Shutdown()
{
    if (psocket == nullptr)
        return;
    PublisherRegistry& registry = Publishers();
    LOCK(registry.csPublishersByAddress);

    size_t nUsers = 0;
    auto itSelf = registry.mapByAddress.end();
    const auto range = registry.mapByAddress.equal_range(address);
    for (auto it = range.first; it != range.second; ++it) {
        // Compared by socket, not just by address, so that users of another context's socket are
        // not counted.
        if (it->second->psocket != psocket)
            continue;
        nUsers++;
        if (it->second == this && itSelf == registry.mapByAddress.end())
            itSelf = it;
    }
    assert(itSelf != registry.mapByAddress.end());
    registry.mapByAddress.erase(itSelf);

    // The count was taken with this publisher included. With two on one socket, the first Shutdown
    // counts 2 and leaves it open, the second counts 1 and closes it.
    if (nUsers == 1) {
        LogIfCategory("zmq", "Close socket at address %s\n", address);
        // Unsent messages are dropped: shutdown never waits for a subscriber.
        const int nLinger = 0;
        zmq_setsockopt(psocket, ZMQ_LINGER, &nLinger, sizeof(nLinger));
        zmq_close(psocket);
    }
    psocket = nullptr;
    pcontextSocket = nullptr;
}

bool CZMQAbstractPublishNotifier::PublishMessage(const char* pszTopic, const void* pdata, size_t nSize)
{
    assert(psocket != nullptr);
    unsigned char sequence[4];
    // A fixed byte order whatever the host: 258 is sent as 02 01 00 00. After 4294967295 the
    // counter wraps to 0.
    WriteLE32(sequence, nextSequence);
    switch (SendMultipart(psocket, {{pszTopic, std::strlen(pszTopic)}, {pdata, nSize}, {sequence, sizeof(sequence)}})) {
    case ZmqSendResult::SENT:
        // A PUB socket accepts a message even when it drops it for a slow subscriber, so a gap in
        // the numbers tells that subscriber of the loss.
        nextSequence++;
        return true;
    case ZmqSendResult::CUT:
        // The socket still expects the rest of this message, and whatever is sent next would be
        // taken as its continuation.
        fSocketCorrupted = true;
        return false;
    case ZmqSendResult::NOTHING_SENT:
        break;
    }
    return false;
}

bool CZMQPublishHashBlockNotifier::NotifyBlock(const CBlockIndex* pindex)
{
    return PublishHash(*this, "hashblock", pindex->GetBlockHash());
}

bool CZMQPublishHashTransactionNotifier::NotifyTransaction(const CTransaction& tx)
{
    return PublishHash(*this, "hashtx", tx.GetHash());
}

// ZMQ subscriptions match by prefix: a subscriber to "hashtx" receives "hashtxlock" too and must
// compare the whole topic frame.
bool CZMQPublishHashTransactionLockNotifier::NotifyTransactionLock(const CTransaction& tx)
{
    return PublishHash(*this, "hashtxlock", tx.GetHash());
}

bool CZMQPublishRawBlockNotifier::NotifyBlock(const CBlockIndex* pindex)
{
    LogIfCategory("zmq", "zmq: Publish rawblock %s\n", pindex->GetBlockHash().GetHex());
    // The stored record is the network serialization: passed on without parsing it.
    std::vector<unsigned char> vchBlock;
    {
        // The lock covers the disk read only; the block is sent after cs_main is released.
        LOCK(cs_main);
        if (!ReadRawBlockFromDisk(vchBlock, pindex)) {
            // One unreadable block is no reason to stop publishing the next ones.
            LogZmqError("Can't read block from disk");
            // nextSequence does not move here, so a skipped block leaves no gap in the numbers.
            return true;
        }
    }
    return PublishMessage("rawblock", vchBlock.data(), vchBlock.size());
}

bool CZMQPublishRawTransactionNotifier::NotifyTransaction(const CTransaction& tx)
{
    return PublishTransaction(*this, "rawtx", tx);
}

bool CZMQPublishRawTransactionLockNotifier::NotifyTransactionLock(const CTransaction& tx)
{
    return PublishTransaction(*this, "rawtxlock", tx);
}
