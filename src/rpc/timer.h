#ifndef ZELQUENT_RPC_TIMER_H
#define ZELQUENT_RPC_TIMER_H

#include <cstdint>
#include <functional>
#include <string>

/**
 * One-shot named timers for RPC commands (the wallet's relock after a pass-phrase
 * unlock). The RPC layer has no clock or thread of its own for them: the transport
 * registers a factory whose timers run on its own event loop.
 */

/** A scheduled timer; destroying one that has not fired cancels it. */
class RPCTimerBase
{
public:
    virtual ~RPCTimerBase() {}
};

/** The factory a transport registers. */
class RPCTimerInterface
{
public:
    virtual ~RPCTimerInterface() {}
    /** A short name of the implementation, for the log. */
    virtual const char* Name() = 0;
    /** A new timer, owned by the caller, that runs func once after nMillis milliseconds. */
    virtual RPCTimerBase* NewTimer(std::function<void()>& func, int64_t nMillis) = 0;
};

/** Makes iface the factory in use (not owned; the transport deletes it after clearing it). */
void SetRPCTimerFactory(RPCTimerInterface* iface);
/** Clears the factory in use only when it is iface. */
void ClearRPCTimerFactory(RPCTimerInterface* iface);

/**
 * Runs func once, nSeconds from now, on the factory's loop; a pending timer of the same
 * name is cancelled. Throws -32603 "No timer handler registered for RPC" without a factory.
 */
void RPCRunLater(const std::string& strName, std::function<void()> func, int64_t nSeconds);

/** Deletes every timer, cancelling those that have not fired (the RPC layer's stop). */
void DeleteAllRPCTimers();

#endif // ZELQUENT_RPC_TIMER_H
