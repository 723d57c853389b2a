#ifndef ZELQUENT_ZMQ_ZMQNOTIFICATIONINTERFACE_H
#define ZELQUENT_ZMQ_ZMQNOTIFICATIONINTERFACE_H

#include "chainlocks.h"
#include "sync.h"
#include "util.h"
#include "validationinterface.h"
#include "zmq/zmqabstractnotifier.h"

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/**
 * The ZeroMQ notifications: a validation listener that owns the ZeroMQ context and one
 * notifier per -zmqpub option (hashblock, hashtx, hashtxlock, rawblock, rawtx, rawtxlock,
 * always in this order), hands each new tip, transaction and completed lock to every
 * notifier in turn, and drops a notifier that fails: it is shut down and never used
 * again, and when its failure left part of a message on its socket, so are the others of
 * that socket. Nothing it meets stops the node.
 *
 * Created before it is registered and destroyed after it is unregistered, so neither
 * overlaps a notification. Notifications arrive on any thread; one runs at a time: each
 * takes cs_main, then csNotifiers (the raw block publisher takes cs_main inside, and the
 * transaction notification arrives holding it).
 */
class CZMQNotificationInterface : public CValidationInterface
{
public:
    /**
     * The interface for the options that are set (an empty value too; "0", as -nozmqpubX
     * writes it, counts as not set), its notifiers initialised; null when no option is set
     * or the set-up failed (logged), which leaves the node without ZeroMQ.
     */
    static std::unique_ptr<CZMQNotificationInterface> CreateFromOptions(const OptionValueMap& mapOptions);

    /** Shuts every notifier and the context down, then destroys the notifiers. */
    ~CZMQNotificationInterface() override;

    /** (type, address) of the notifiers still publishing, in list order. */
    std::vector<std::pair<std::string, std::string>> ActiveNotifiers() const;

    void UpdatedBlockTip(const CBlockIndex* pindexNew) override;
    void SyncTransaction(const CTransaction& tx, const CBlock* pblock) override;
    void NotifyTransactionLock(const CTransaction& tx) override;

protected:
    /** Owns the notifiers, none initialised yet (tests give their own). */
    explicit CZMQNotificationInterface(std::list<std::unique_ptr<CZMQAbstractNotifier>> notifiersIn);
    /** Creates the context and initialises the notifiers in order; false at the first failure. */
    bool Initialize();
    /** Shuts every notifier down and ends the context; a second call only logs. */
    void Shutdown();

private:
    template <typename Notify>
    void Dispatch(Notify notify);

    // Every dispatch takes cs_main first (lock order: doc/lockorder.md).
    mutable CCriticalSection csNotifiers ACQUIRED_AFTER(cs_main);
    void* pcontext GUARDED_BY(csNotifiers) = nullptr;
    std::list<std::unique_ptr<CZMQAbstractNotifier>> notifiers GUARDED_BY(csNotifiers);
};

#endif // ZELQUENT_ZMQ_ZMQNOTIFICATIONINTERFACE_H
