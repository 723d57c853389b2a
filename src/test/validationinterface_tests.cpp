/*
 * Sends ten notifications through the validation signal hub and checks which listeners hear them,
 * how often and in what order. FireAll produces the events, RecordingListener turns each into a
 * text under its own name, and a run is compared with ALL_EVENTS after Named has added that name.
 * The hub returned by GetMainSignals is shared by the tests, so the fixture empties it after each
 * one. The last test fires from one thread while three others connect and disconnect.
 */
#include "chain.h"
#include "validationinterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records every notification as a short text.
class RecordingListener : public CValidationInterface
{
public:
    // fUpdatedResultIn is what UpdatedTransaction will answer, so two listeners can disagree and a
    // test can see whose answer the hub returns.
    explicit RecordingListener(const std::string& strNameIn, bool fUpdatedResultIn = true)
        : strName(strNameIn), fUpdatedResult(fUpdatedResultIn) {}

    void UpdatedBlockTip(const CBlockIndex* pindexNew) override { Note("tip " + std::to_string(pindexNew->nHeight)); }
    void SyncTransaction(const CTransaction& /*tx*/, const CBlock* pblock) override
    {
        // A null pblock stands for a transaction outside a block; FireAll sends both forms.
        Note(pblock ? "sync in block" : "sync");
    }
    void NotifyTransactionLock(const CTransaction& /*tx*/) override { Note("lock"); }
    // Only the number of hashes is kept: a locator of three gives "best 3".
    void SetBestChain(const CBlockLocator& locator) override { Note("best " + std::to_string(locator.vHave.size())); }
    bool UpdatedTransaction(const uint256& /*hash*/) override
    {
        Note("updated");
        return fUpdatedResult;
    }
    void Inventory(const uint256& /*hash*/) override { Note("inventory"); }
    void ResendWalletTransactions() override { Note("resend"); }
    void BlockChecked(const CBlock& /*block*/, const CValidationState& state) override
    {
        Note("checked " + state.GetRejectReason());
    }
    void BlockFound(const uint256& /*hash*/) override { Note("found"); }

    std::vector<std::string> vEvents;

private:
    void Note(const std::string& str) { vEvents.push_back(strName + ": " + str); }
    std::string strName;
    bool fUpdatedResult;
};

// Overrides one handler only; the other eight stay connected with their defaults.
class CheckedOnlyListener : public CValidationInterface
{
public:
    void BlockChecked(const CBlock& /*block*/, const CValidationState& /*state*/) override { nChecked++; }
    int nChecked = 0;
};

// The order of calls here must match ALL_EVENTS. The arguments are locals, so a listener has to
// take what it needs during the call, as RecordingListener does with its texts.
void FireAll()
{
    CBlockIndex tip;
    tip.nHeight = 7;
    CTransaction tx;
    CBlock block;
    CValidationState state;
    // Gives the state a reject reason, which BlockChecked later turns into "checked bad-blk".
    state.Invalid(false, REJECT_INVALID, "bad-blk");
    CMainSignals& signals = GetMainSignals();
    signals.UpdatedBlockTip(&tip);
    // Goes through the free function instead of the signal object, so this also covers its path to
    // SyncTransaction.
    SyncWithWallets(tx, nullptr);
    SyncWithWallets(tx, &block);
    signals.NotifyTransactionLock(tx);
    signals.SetBestChain(CBlockLocator(std::vector<uint256>(3)));
    signals.UpdatedTransaction(uint256(1));
    signals.Inventory(uint256(2));
    signals.ResendWalletTransactions();
    signals.BlockChecked(block, state);
    signals.BlockFound(uint256(3));
}

// One text per call in FireAll, in the same order; a notification added there needs its text here.
const std::vector<std::string> ALL_EVENTS = {"tip 7",   "sync",      "sync in block", "lock",
                                             "best 3",  "updated",   "inventory",     "resend",
                                             "checked bad-blk", "found"};

std::vector<std::string> Named(const std::string& strName, const std::vector<std::string>& vEvents)
{
    std::vector<std::string> vOut;
    for (const std::string& str : vEvents)
        vOut.push_back(strName + ": " + str);
    return vOut;
}

class ValidationSignalsTest : public ::testing::Test
{
protected:
    // The listeners are locals of the test body and already destroyed here. A connection left in
    // the shared hub would make the next test call into a dead object.
    void TearDown() override { UnregisterAllValidationInterfaces(); }
};
} // namespace

TEST_F(ValidationSignalsTest, EveryHandlerReachesTheListener)
{
    RecordingListener listener("a");
    RegisterValidationInterface(&listener);
    FireAll();
    EXPECT_EQ(listener.vEvents, Named("a", ALL_EVENTS));
}

// Registration does not look for duplicates: each call adds a connection, so one Inventory reaches
// "a" twice and "b" once.
TEST_F(ValidationSignalsTest, RegisteredTwiceReceivesTwiceAndUnregisteredNothing)
{
    RecordingListener listener("a");
    RecordingListener other("b");
    RegisterValidationInterface(&listener);
    RegisterValidationInterface(&other);
    RegisterValidationInterface(&listener);
    GetMainSignals().Inventory(uint256(2));
    EXPECT_EQ(listener.vEvents, (std::vector<std::string>{"a: inventory", "a: inventory"}));
    EXPECT_EQ(other.vEvents, (std::vector<std::string>{"b: inventory"}));

    // One call removes both connections; the other listener stays.
    UnregisterValidationInterface(&listener);
    // Both records are emptied so that the comparison covers only what arrives after the removal.
    listener.vEvents.clear();
    other.vEvents.clear();
    FireAll();
    EXPECT_TRUE(listener.vEvents.empty());
    EXPECT_EQ(other.vEvents, Named("b", ALL_EVENTS));

    // Unregistering what was never registered changes nothing.
    RecordingListener stranger("c");
    UnregisterValidationInterface(&stranger);
    other.vEvents.clear();
    GetMainSignals().ResendWalletTransactions();
    EXPECT_EQ(other.vEvents, (std::vector<std::string>{"b: resend"}));
}

TEST_F(ValidationSignalsTest, HandlersRunInRegistrationOrderAndTheLastResultCounts)
{
    // With no listener connected there is no answer to return, so the optional is empty rather
    // than false.
    EXPECT_FALSE(GetMainSignals().UpdatedTransaction(uint256(1)).is_initialized());

    RecordingListener first("first", true);
    RecordingListener second("second", false);
    RegisterValidationInterface(&first);
    RegisterValidationInterface(&second);
    // Both handlers run, first true and then false, and the later one decides. Once second is
    // gone, the true from first is the last answer.
    boost::optional<bool> result = GetMainSignals().UpdatedTransaction(uint256(1));
    ASSERT_TRUE(result.is_initialized());
    EXPECT_FALSE(*result);
    UnregisterValidationInterface(&second);
    result = GetMainSignals().UpdatedTransaction(uint256(1));
    EXPECT_TRUE(*result);
}

TEST_F(ValidationSignalsTest, DefaultsAndUnregisterAll)
{
    CheckedOnlyListener listener;
    RegisterValidationInterface(&listener);
    // The listener does not override BlockFound, yet it holds a slot there, because registering
    // connects the defaults too.
    EXPECT_EQ(GetMainSignals().BlockFound.num_slots(), 1u);
    FireAll();
    EXPECT_EQ(listener.nChecked, 1);
    // The default UpdatedTransaction answers false.
    EXPECT_FALSE(*GetMainSignals().UpdatedTransaction(uint256(1)));

    UnregisterAllValidationInterfaces();
    FireAll();
    EXPECT_EQ(listener.nChecked, 1);
    EXPECT_EQ(GetMainSignals().UpdatedBlockTip.num_slots(), 0u);

    // Removing everything leaves the hub usable: the same listener connects again and its count
    // goes from 1 to 2.
    RegisterValidationInterface(&listener);
    FireAll();
    EXPECT_EQ(listener.nChecked, 2);
}

TEST_F(ValidationSignalsTest, FiringWhileOtherThreadsConnectAndDisconnect)
{
    // Counts from many threads; the handlers themselves are thread-safe.
    class CountingListener : public CValidationInterface
    {
    public:
        void Inventory(const uint256& /*hash*/) override { nCalls++; }
        std::atomic<int> nCalls{0};
    };
    // Stays registered for the whole run, so its count shows whether changes to the slot list lose
    // or repeat a call.
    CountingListener steady;
    RegisterValidationInterface(&steady);

    std::atomic<bool> fStop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; i++) {
        threads.emplace_back([&fStop] {
            CountingListener transient;
            // The flag is read only between complete pairs of calls, so a thread leaves the loop
            // with its listener unregistered.
            while (!fStop) {
                RegisterValidationInterface(&transient);
                UnregisterValidationInterface(&transient);
            }
        });
    }
    const int nFires = 20000;
    std::thread firer([&] {
        for (int i = 0; i < nFires; i++)
            GetMainSignals().Inventory(uint256(i));
    });
    // The firing thread is joined before the flag is set, so the other threads keep connecting
    // until the last of the 20000 calls is done.
    firer.join();
    fStop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(steady.nCalls, nFires);
}
