#include "rpc/timer.h"

#include "logging.h"
#include "rpc/protocol.h"
#include "sync.h"

#include <limits>
#include <map>
#include <memory>

namespace {

/**
 * The registry. RPCRunLater runs on the workers and the emptying at stop on the shutdown
 * thread; csRPCTimers keeps them apart. Under it only the factory and the timers run
 * (lock order: doc/lockorder.md).
 */
CMutex csRPCTimers;
RPCTimerInterface* rpcTimerFactory GUARDED_BY(csRPCTimers) = nullptr;
std::map<std::string, std::unique_ptr<RPCTimerBase>> rpcTimersByName GUARDED_BY(csRPCTimers);

} // namespace

void SetRPCTimerFactory(RPCTimerInterface* iface)
{
    LOCK(csRPCTimers);
    rpcTimerFactory = iface;
}

void ClearRPCTimerFactory(RPCTimerInterface* iface)
{
    LOCK(csRPCTimers);
    if (rpcTimerFactory == iface)
        rpcTimerFactory = nullptr;
}

void RPCRunLater(const std::string& strName, std::function<void()> func, int64_t nSeconds)
{
    LOCK(csRPCTimers);
    if (rpcTimerFactory == nullptr)
        throw JSONRPCError(RPC_INTERNAL_ERROR, "No timer handler registered for RPC");
    rpcTimersByName.erase(strName);
    LogIfCategory("rpc", "queue run of timer %s in %i seconds (using %s)\n", strName, nSeconds,
                  rpcTimerFactory->Name());
    // Saturate instead of overflowing: a huge delay simply never comes.
    const int64_t nMaxSeconds = std::numeric_limits<int64_t>::max() / 1000;
    const int64_t nMillis = nSeconds > nMaxSeconds ? std::numeric_limits<int64_t>::max()
                            : nSeconds < -nMaxSeconds ? -std::numeric_limits<int64_t>::max()
                                                      : nSeconds * 1000;
    rpcTimersByName[strName] = std::unique_ptr<RPCTimerBase>(rpcTimerFactory->NewTimer(func, nMillis));
}

void DeleteAllRPCTimers()
{
    // Destroyed outside the lock: a timer's destructor may wait for its function to finish.
    std::map<std::string, std::unique_ptr<RPCTimerBase>> mapDoomed;
    {
        LOCK(csRPCTimers);
        mapDoomed.swap(rpcTimersByName);
    }
}
