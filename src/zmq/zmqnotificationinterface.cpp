/*
 * Builds the notifiers that the options ask for, starts them in one ZeroMQ context and passes node
 * events on to them. CreateFromOptions walks the factory table and then calls Initialize; the
 * three event methods all go through Dispatch, which removes notifiers that fail. Shutdown closes
 * the notifiers before it ends the context. The list and the context are shared state under
 * csNotifiers.
 */
#include "zmq/zmqnotificationinterface.h"

#include "chain.h"
#include "logging.h"
#include "zmq/zmqlog.h"
#include "zmq/zmqpublishnotifier.h"

#include <zmq.h>

#include <cassert>

namespace {

// Gives each notifier class a plain function whose address fits the factory column of the table.
template <typename T>
std::unique_ptr<CZMQAbstractNotifier> Create()
{
    return std::unique_ptr<CZMQAbstractNotifier>(new T());
}

struct NotifierFactoryRow {
    const char* pszType;
    CZMQNotifierFactory factory;
};

// By type in ascending byte order: the order of the notifiers whatever the order of the options.
const NotifierFactoryRow zmqNotifierFactories[] = {
    {"pubhashblock", &Create<CZMQPublishHashBlockNotifier>},
    {"pubhashtx", &Create<CZMQPublishHashTransactionNotifier>},
    {"pubhashtxlock", &Create<CZMQPublishHashTransactionLockNotifier>},
    {"pubrawblock", &Create<CZMQPublishRawBlockNotifier>},
    {"pubrawtx", &Create<CZMQPublishRawTransactionNotifier>},
    {"pubrawtxlock", &Create<CZMQPublishRawTransactionLockNotifier>},
};

} // namespace

CZMQNotificationInterface::CZMQNotificationInterface(std::list<std::unique_ptr<CZMQAbstractNotifier>> notifiersIn)
{
    LOCK(csNotifiers);
    notifiers = std::move(notifiersIn);
}

CZMQNotificationInterface::~CZMQNotificationInterface()
{
    // Shutdown has to come before the list is cleared, because a notifier's destructor asserts
    // that its socket is null. It takes and releases csNotifiers itself.
    Shutdown();
    LOCK(csNotifiers);
    notifiers.clear();
}

std::unique_ptr<CZMQNotificationInterface> CZMQNotificationInterface::CreateFromOptions(const OptionValueMap& mapOptions)
{
    std::list<std::unique_ptr<CZMQAbstractNotifier>> list;
    for (const NotifierFactoryRow& row : zmqNotifierFactories) {
        // The row's type completes the option name: "pubhashtx" is looked up as "-zmqpubhashtx".
        const auto it = mapOptions.find(std::string("-zmq") + row.pszType);
        if (it == mapOptions.end() || it->second == "0")
            continue;
        std::unique_ptr<CZMQAbstractNotifier> notifier = row.factory();
        notifier->SetType(row.pszType);
        notifier->SetAddress(it->second);
        list.push_back(std::move(notifier));
    }
    if (list.empty())
        return nullptr;

    std::unique_ptr<CZMQNotificationInterface> interface(new CZMQNotificationInterface(std::move(list)));
    // On failure the unique_ptr destroys the interface, and its destructor shuts down what was
    // started. If the second of three notifiers fails, Shutdown is called on all three, so a
    // notifier must accept it after a failed Initialize or none at all.
    if (!interface->Initialize())
        return nullptr;
    return interface;
}

bool CZMQNotificationInterface::Initialize()
{
    LogIfCategory("zmq", "zmq: Initialize notification interface\n");
    LOCK(csNotifiers);
    // A second Initialize without a Shutdown in between would overwrite the pointer and lose the
    // first context.
    assert(pcontext == nullptr);

    pcontext = zmq_ctx_new();
    if (pcontext == nullptr) {
        LogZmqSetupError("Unable to initialize context");
        return false;
    }
    for (const std::unique_ptr<CZMQAbstractNotifier>& notifier : notifiers) {
        if (!notifier->Initialize(pcontext)) {
            LogFormatted("  Notifier %s failed (address = %s)\n", notifier->GetType(), notifier->GetAddress());
            return false;
        }
        LogIfCategory("zmq", "  Notifier %s ready (address = %s)\n", notifier->GetType(), notifier->GetAddress());
    }
    return true;
}

void CZMQNotificationInterface::Shutdown()
{
    LogIfCategory("zmq", "zmq: Shutdown notification interface\n");
    LOCK(csNotifiers);
    if (pcontext == nullptr)
        return;
    for (const std::unique_ptr<CZMQAbstractNotifier>& notifier : notifiers) {
        LogIfCategory("zmq", "   Shutdown notifier %s at %s\n", notifier->GetType(), notifier->GetAddress());
        notifier->Shutdown();
    }
    // Every socket is closed with linger 0, so this does not wait.
    zmq_ctx_term(pcontext);
    pcontext = nullptr;
}

std::vector<std::pair<std::string, std::string>> CZMQNotificationInterface::ActiveNotifiers() const
{
    // The strings are copied under the lock, so the result stays valid when a notifier is dropped
    // later.
    LOCK(csNotifiers);
    std::vector<std::pair<std::string, std::string>> vActive;
    for (const std::unique_ptr<CZMQAbstractNotifier>& notifier : notifiers)
        vActive.emplace_back(notifier->GetType(), notifier->GetAddress());
    return vActive;
}

template <typename Notify>
void CZMQNotificationInterface::Dispatch(Notify notify)
{
    LOCK2(cs_main, csNotifiers);
    for (auto it = notifiers.begin(); it != notifiers.end();) {
        // On failure the socket pointer is read before Shutdown, which sets it to null, and before
        // erase destroys the notifier.
        if (notify(**it)) {
            ++it;
            continue;
        }
        // The sockets of the others that share a corrupted one are its own.
        void* const psocketCorrupted = (*it)->SocketCorrupted() ? (*it)->GetSocket() : nullptr;
        (*it)->Shutdown();
        it = notifiers.erase(it);
        if (psocketCorrupted == nullptr)
            continue;
        // The scan restarts at the front because sharers may stand on either side of the failed
        // notifier. With three on one socket and the second failing, it points to the third after
        // the erase; this loop removes the first, then moves it past the third and removes that
        // too, which ends the outer loop.
        for (auto itOther = notifiers.begin(); itOther != notifiers.end();) {
            if ((*itOther)->GetSocket() != psocketCorrupted) {
                ++itOther;
                continue;
            }
            LogIfCategory("zmq", "   Shutdown notifier %s at %s: its socket holds part of a message\n",
                          (*itOther)->GetType(), (*itOther)->GetAddress());
            // Erasing from a std::list invalidates only iterators to the erased element, so it
            // must step on just when it refers to the one about to go.
            if (itOther == it)
                ++it;
            (*itOther)->Shutdown();
            itOther = notifiers.erase(itOther);
        }
    }
}

void CZMQNotificationInterface::UpdatedBlockTip(const CBlockIndex* pindexNew)
{
    Dispatch([pindexNew](CZMQAbstractNotifier& notifier) { return notifier.NotifyBlock(pindexNew); });
}

void CZMQNotificationInterface::SyncTransaction(const CTransaction& tx, const CBlock*)
{
    // Capturing tx by reference is enough, since Dispatch makes all its calls before it returns
    // and does not keep the lambda.
    Dispatch([&tx](CZMQAbstractNotifier& notifier) { return notifier.NotifyTransaction(tx); });
}

void CZMQNotificationInterface::NotifyTransactionLock(const CTransaction& tx)
{
    Dispatch([&tx](CZMQAbstractNotifier& notifier) { return notifier.NotifyTransactionLock(tx); });
}
