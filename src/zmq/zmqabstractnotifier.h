#ifndef ZELQUENT_ZMQ_ZMQABSTRACTNOTIFIER_H
#define ZELQUENT_ZMQ_ZMQABSTRACTNOTIFIER_H

#include <memory>
#include <string>

class CBlockIndex;
class CTransaction;

/**
 * One ZeroMQ notifier: a type ("pubhashblock", ...), the endpoint address it was given
 * unchanged, and the socket it publishes on (null before Initialize and after Shutdown;
 * a notifier is destroyed without one). The notify operations answer false when the
 * notifier failed; the interface then drops it. The base forms do nothing and succeed,
 * so each publisher overrides only the notification of its type.
 */
class CZMQAbstractNotifier
{
public:
    virtual ~CZMQAbstractNotifier();

    /** Prepares the socket in the context; true on success. */
    virtual bool Initialize(void* pcontext) = 0;
    /** Gives the socket up. */
    virtual void Shutdown() = 0;

    virtual bool NotifyBlock(const CBlockIndex* pindex);
    virtual bool NotifyTransaction(const CTransaction& tx);
    virtual bool NotifyTransactionLock(const CTransaction& tx);

    /**
     * After a failed notification: whether the socket was left holding part of a message,
     * so that whatever else it carries would be mixed into it. Every notifier of that
     * socket must then stop.
     */
    virtual bool SocketCorrupted() const { return false; }

    const std::string& GetType() const { return type; }
    void SetType(const std::string& t) { type = t; }
    const std::string& GetAddress() const { return address; }
    void SetAddress(const std::string& a) { address = a; }
    void* GetSocket() const { return psocket; }

protected:
    void* psocket = nullptr;
    std::string type;
    std::string address;
};

/** Makes a new notifier of one class: no socket, no type or address yet. */
typedef std::unique_ptr<CZMQAbstractNotifier> (*CZMQNotifierFactory)();

#endif // ZELQUENT_ZMQ_ZMQABSTRACTNOTIFIER_H
