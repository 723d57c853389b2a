#ifndef ZELQUENT_ZMQ_ZMQPUBLISHNOTIFIER_H
#define ZELQUENT_ZMQ_ZMQPUBLISHNOTIFIER_H

#include "zmq/zmqabstractnotifier.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/**
 * A notifier that publishes on a PUB socket bound to its address; publishers of one
 * context with the same address share one socket, which the last of them closes (linger
 * 0: shutdown never waits for subscribers). Nothing is received on it.
 *
 * A message is three frames: the topic (no terminating zero), the body, and nextSequence
 * as 4 bytes little endian, counted per publisher from 0 and advanced only by a message
 * that went out. Every frame is built before the first is sent.
 */
class CZMQAbstractPublishNotifier : public CZMQAbstractNotifier
{
public:
    bool Initialize(void* pcontext) override;
    void Shutdown() override;
    bool SocketCorrupted() const override { return fSocketCorrupted; }

    /** Sends one message; false (logged) when it did not go out. */
    bool PublishMessage(const char* pszTopic, const void* pdata, size_t nSize);

    uint32_t GetNextSequence() const { return nextSequence; }

private:
    uint32_t nextSequence = 0;
    /** The context of the socket, to share sockets only within it. */
    void* pcontextSocket = nullptr;
    bool fSocketCorrupted = false;
};

/** How far a multipart send got. */
enum class ZmqSendResult {
    SENT,
    /** Nothing reached the socket. */
    NOTHING_SENT,
    /** Some frames were handed over, the rest not: the socket holds part of a message. */
    CUT,
};

/** Sends the frames as one multipart message (logged on failure). */
ZmqSendResult SendMultipart(void* psocket, const std::vector<std::pair<const void*, size_t>>& vFrames);

/** The block hash, 32 bytes most significant first, on "hashblock". */
class CZMQPublishHashBlockNotifier : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyBlock(const CBlockIndex* pindex) override;
};

/** The txid, most significant byte first, on "hashtx". */
class CZMQPublishHashTransactionNotifier : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyTransaction(const CTransaction& tx) override;
};

/** The txid of a completed transaction lock on "hashtxlock". */
class CZMQPublishHashTransactionLockNotifier : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyTransactionLock(const CTransaction& tx) override;
};

/**
 * The block read from disk, in its network serialization, on "rawblock". A block that
 * cannot be read is skipped (logged) and the publisher stays.
 */
class CZMQPublishRawBlockNotifier : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyBlock(const CBlockIndex* pindex) override;
};

/** The transaction in its network serialization on "rawtx". */
class CZMQPublishRawTransactionNotifier : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyTransaction(const CTransaction& tx) override;
};

/** The locked transaction in its network serialization on "rawtxlock". */
class CZMQPublishRawTransactionLockNotifier : public CZMQAbstractPublishNotifier
{
public:
    bool NotifyTransactionLock(const CTransaction& tx) override;
};

#endif // ZELQUENT_ZMQ_ZMQPUBLISHNOTIFIER_H
