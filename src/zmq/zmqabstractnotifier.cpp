/*
 * Supplies the notifications that do nothing and succeed, and asserts on destruction that Shutdown
 * has already given up the socket.
 */
#include "zmq/zmqabstractnotifier.h"

#include <cassert>

CZMQAbstractNotifier::~CZMQAbstractNotifier()
{
    assert(psocket == nullptr);
}

bool CZMQAbstractNotifier::NotifyBlock(const CBlockIndex*)
{
    return true;
}

bool CZMQAbstractNotifier::NotifyTransaction(const CTransaction&)
{
    return true;
}

bool CZMQAbstractNotifier::NotifyTransactionLock(const CTransaction&)
{
    return true;
}
