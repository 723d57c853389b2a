// The ZeroMQ publishers against subscriber sockets of the test (their frames, sequences
// and shared sockets, what fails to bind), the notification interface built from options
// and its dispatch, and the raw block publisher on a stored chain.

#include "zmq/zmqendpoint.h"
#include "zmq/zmqnotificationinterface.h"
#include "zmq/zmqpublishnotifier.h"

#include "chain.h"
#include "crypto/byteorder.h"
#include "headeraccept.h"
#include "logging.h"
#include "primitives/transaction.h"
#include "streams.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "version.h"

#include "test/util/regtestchainsetup.h"
#include "test/httptestclient.h"
#include "test/util/outputcapture.h"
#include "test/util/tempdir.h"
#include "test/zmqframes.h"

#include <zmq.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::vector<std::string> Frames;

/** A context of the test's own with subscribers to publishers bound in it. */
class ZmqContext
{
public:
    ZmqContext() : pcontext(zmq_ctx_new()) {}
    // zmq_ctx_term blocks until every socket of the context is closed. Only the subscribers are
    // closed here, so a test has to shut its publishers down before the context goes out of scope.
    ~ZmqContext()
    {
        for (void* psocket : vSockets) {
            // Without lingering, unsent data cannot hold up the termination of the context.
            const int nLinger = 0;
            zmq_setsockopt(psocket, ZMQ_LINGER, &nLinger, sizeof(nLinger));
            zmq_close(psocket);
        }
        zmq_ctx_term(pcontext);
    }
    void* Get() const { return pcontext; }

    /** A SUB socket on the address, subscribed to every topic. */
    void* Subscribe(const std::string& strAddress)
    {
        void* psocket = zmq_socket(pcontext, ZMQ_SUB);
        EXPECT_EQ(zmq_connect(psocket, strAddress.c_str()), 0) << zmq_strerror(errno);
        // ZeroMQ filters by prefix, and a prefix of length 0 matches every message.
        EXPECT_EQ(zmq_setsockopt(psocket, ZMQ_SUBSCRIBE, "", 0), 0);
        // In milliseconds. A message that never comes makes ReceiveFrames return no frames, which
        // fails the comparison instead of hanging the test.
        const int nTimeout = 5000;
        zmq_setsockopt(psocket, ZMQ_RCVTIMEO, &nTimeout, sizeof(nTimeout));
        vSockets.push_back(psocket);
        return psocket;
    }

    /**
     * Until the subscription has reached the publisher's socket, PUB drops what is sent:
     * probes on that socket (they take no sequence number) until one arrives.
     */
    static void AwaitSubscription(void* psocketPub, void* psocketSub)
    {
        // Each round waits at most 20 ms for its probe, so 250 rounds give up after about 5
        // seconds.
        const int nShort = 20;
        zmq_setsockopt(psocketSub, ZMQ_RCVTIMEO, &nShort, sizeof(nShort));
        bool fArrived = false;
        for (int i = 0; i < 250 && !fArrived; i++) {
            zmq_send(psocketPub, "probe", 5, 0);
            char buf[16];
            fArrived = zmq_recv(psocketSub, buf, sizeof(buf), 0) >= 0;
        }
        EXPECT_TRUE(fArrived) << "no subscription reached the publisher";
        // Probes still on their way.
        char buf[16];
        // Reads until 20 ms pass without a probe. One left in the queue would be taken by the next
        // ReceiveFrames for the message under test.
        while (zmq_recv(psocketSub, buf, sizeof(buf), 0) >= 0) {
        }
        // Back to the time-out set by Subscribe, since 20 ms may be too short for a real message
        // on a busy machine.
        const int nTimeout = 5000;
        zmq_setsockopt(psocketSub, ZMQ_RCVTIMEO, &nTimeout, sizeof(nTimeout));
    }

private:
    void* pcontext;
    // The subscriber sockets, owned and closed by this class. Sockets opened by publishers are not
    // listed.
    std::vector<void*> vSockets;
};

// The third frame of a message: the counter as four bytes, least significant first, so 1 is 01 00
// 00 00.
std::string Sequence(uint32_t n)
{
    unsigned char buf[4];
    WriteLE32(buf, n);
    // The length is given because the bytes contain zeros: read as a C string, Sequence(0) would
    // be empty.
    return std::string(reinterpret_cast<const char*>(buf), 4);
}

// The body expected from the raw transaction publishers: the transaction in its network
// serialization.
std::string Serialized(const CTransaction& tx)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << tx;
    return ss.str();
}

// Each n gives another input and amount, and so another hash, which keeps messages apart. For n =
// 2 the input is output 0 of transaction hash 2 and the output pays 2000.
CTransaction SomeTransaction(uint32_t n)
{
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(COutPoint(uint256(n), 0)));
    mtx.vout.push_back(CTxOut(n * 1000, CScript() << OP_TRUE));
    return CTransaction(mtx);
}

// uint256 keeps its least significant byte first, while the publishers send the order in which
// GetHex prints a hash.
std::string ReversedHash(const uint256& hash)
{
    std::string str(hash.begin(), hash.end());
    return std::string(str.rbegin(), str.rend());
}

// Sets up a publisher without opening a socket; that is left to Initialize. The type carries the
// prefix "pub", which the topic frame does not: "pubhashtx" publishes "hashtx".
template <typename T>
std::unique_ptr<T> Publisher(const std::string& strType, const std::string& strAddress)
{
    std::unique_ptr<T> notifier(new T());
    notifier->SetType(strType);
    notifier->SetAddress(strAddress);
    return notifier;
}

TEST(ZmqPublisherTest, FramesAndSequencesOnASharedSocket)
{
    ZmqContext context;
    auto hashtx = Publisher<CZMQPublishHashTransactionNotifier>("pubhashtx", "inproc://shared");
    auto rawtx = Publisher<CZMQPublishRawTransactionNotifier>("pubrawtx", "inproc://shared");
    std::string strLog;
    {
        // The debug category is on only around the captured calls, and the log is taken before it
        // is cleared.
        SetLogCategories({"zmq"});
        LogCapture capture;
        ASSERT_TRUE(hashtx->Initialize(context.Get()));
        ASSERT_TRUE(rawtx->Initialize(context.Get()));
        strLog = capture.TakeLog();
        SetLogCategories({});
    }
    EXPECT_NE(strLog.find("zmq: Reusing socket for address inproc://shared\n"), std::string::npos) << strLog;
    // With one socket behind both publishers, a single subscription serves both and messages
    // arrive in the order they were sent.
    ASSERT_EQ(hashtx->GetSocket(), rawtx->GetSocket());

    void* psub = context.Subscribe("inproc://shared");
    ZmqContext::AwaitSubscription(hashtx->GetSocket(), psub);

    for (uint32_t n = 0; n < 2; n++) {
        const CTransaction tx = SomeTransaction(n + 1);
        ASSERT_TRUE(hashtx->NotifyTransaction(tx));
        ASSERT_TRUE(rawtx->NotifyTransaction(tx));
        // Each topic counts on its own, from 0.
        EXPECT_EQ(ReceiveFrames(psub), (Frames{"hashtx", ReversedHash(tx.GetHash()), Sequence(n)}));
        EXPECT_EQ(ReceiveFrames(psub), (Frames{"rawtx", Serialized(tx), Sequence(n)}));
    }
    EXPECT_EQ(hashtx->GetNextSequence(), 2u);

    // The socket stays while one of its publishers is left, and closes with the last.
    {
        SetLogCategories({"zmq"});
        LogCapture capture;
        hashtx->Shutdown();
        EXPECT_EQ(capture.TakeLog().find("Close socket"), std::string::npos);
        SetLogCategories({});
    }
    // The third raw transaction after the two of the loop, hence sequence 2: the other publisher's
    // shutdown neither closed the socket nor touched this counter.
    ASSERT_TRUE(rawtx->NotifyTransaction(SomeTransaction(7)));
    EXPECT_EQ(ReceiveFrames(psub)[2], Sequence(2));
    {
        SetLogCategories({"zmq"});
        LogCapture capture;
        rawtx->Shutdown();
        EXPECT_NE(capture.TakeLog().find("Close socket at address inproc://shared\n"), std::string::npos);
        SetLogCategories({});
    }
    EXPECT_EQ(rawtx->GetSocket(), nullptr);
}

TEST(ZmqPublisherTest, HashBodiesAreMostSignificantFirst)
{
    ZmqContext context;
    auto hashblock = Publisher<CZMQPublishHashBlockNotifier>("pubhashblock", "inproc://hashblock");
    auto hashtxlock = Publisher<CZMQPublishHashTransactionLockNotifier>("pubhashtxlock", "inproc://hashblock");
    auto rawtxlock = Publisher<CZMQPublishRawTransactionLockNotifier>("pubrawtxlock", "inproc://hashblock");
    ASSERT_TRUE(hashblock->Initialize(context.Get()));
    ASSERT_TRUE(hashtxlock->Initialize(context.Get()));
    ASSERT_TRUE(rawtxlock->Initialize(context.Get()));
    void* psub = context.Subscribe("inproc://hashblock");
    ZmqContext::AwaitSubscription(hashblock->GetSocket(), psub);

    uint256 hash;
    // 10 digits and 54 make the 64 of a 256-bit hash. Sent in storage order, the body would start
    // with five ff bytes instead of 0000000a1b.
    hash.SetHex("0000000a1b" + std::string(54, 'f'));
    CBlockIndex entry;
    // The entry only points at the hash, so hash has to outlive it.
    entry.phashBlock = &hash;
    ASSERT_TRUE(hashblock->NotifyBlock(&entry));
    const Frames frames = ReceiveFrames(psub);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], "hashblock");
    EXPECT_EQ(BytesToHex(frames[1].substr(0, 5)), "0000000a1b");
    EXPECT_EQ(BytesToHex(frames[1]), hash.GetHex());
    EXPECT_EQ(frames[2], Sequence(0));

    // Each publisher answers only its own notification.
    const CTransaction tx = SomeTransaction(3);
    // Returns true although nothing is sent. A stray message from this call or the next would
    // reach the subscriber first and fail the comparison with "hashtxlock" below.
    ASSERT_TRUE(hashblock->NotifyTransaction(tx));
    ASSERT_TRUE(hashtxlock->NotifyTransaction(tx));
    ASSERT_TRUE(hashtxlock->NotifyTransactionLock(tx));
    ASSERT_TRUE(rawtxlock->NotifyTransactionLock(tx));
    EXPECT_EQ(ReceiveFrames(psub), (Frames{"hashtxlock", ReversedHash(tx.GetHash()), Sequence(0)}));
    EXPECT_EQ(ReceiveFrames(psub), (Frames{"rawtxlock", Serialized(tx), Sequence(0)}));
    // All three share one socket, which has to be closed before the context's destructor runs.
    for (auto* notifier : std::vector<CZMQAbstractNotifier*>{hashblock.get(), hashtxlock.get(), rawtxlock.get()})
        notifier->Shutdown();
}

/** A unix socket file at the path, as a node that ended without closing leaves it. */
void LeaveSocketFile(const std::string& strPath)
{
    // Binding creates the file and closing the descriptor does not remove it, so the path stays
    // occupied by a socket nobody listens on.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is never written, so the path stays
    // terminated.
    strncpy(addr.sun_path, strPath.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)), 0);
    close(fd);
}

TEST(ZmqPublisherTest, AddressesThatCannotBeBound)
{
    TemporaryDirectory dir("zelq-zmq");
    const std::string strFile = (dir.Path() / "operator.dat").string();
    std::ofstream(strFile) << "keep me";
    const std::string strStale = (dir.Path() / "stale.sock").string();
    LeaveSocketFile(strStale);

    ZmqContext context;
    // The asterisk lets the system pick a free port; ZMQ_LAST_ENDPOINT below tells which one,
    // giving an address that is certainly in use.
    auto holder = Publisher<CZMQPublishHashBlockNotifier>("pubhashblock", "tcp://127.0.0.1:*");
    ASSERT_TRUE(holder->Initialize(context.Get()));
    char endpoint[256];
    size_t nSize = sizeof(endpoint);
    ASSERT_EQ(zmq_getsockopt(holder->GetSocket(), ZMQ_LAST_ENDPOINT, endpoint, &nSize), 0);

    // A second context: within one, the same address would share the socket.
    ZmqContext other;
    // In turn: an empty address, one without a port, one without a transport, the port held above,
    // and a path occupied by an ordinary file.
    for (const std::string& strAddress : {std::string(""), std::string("tcp://localhost"), std::string("nonsense"),
                                          std::string(endpoint), "ipc://" + strFile}) {
        SCOPED_TRACE(strAddress);
        auto notifier = Publisher<CZMQPublishHashBlockNotifier>("pubhashblock", strAddress);
        LogCapture capture;
        EXPECT_FALSE(notifier->Initialize(other.Get()));
        // Logged whatever the debug categories.
        EXPECT_NE(capture.TakeLog().find("zmq: Error: Failed to bind address, errno="), std::string::npos);
        // A failed Initialize leaves no socket behind, so these notifiers need no Shutdown.
        EXPECT_EQ(notifier->GetSocket(), nullptr);
    }
    std::string strContent;
    // The refused ipc bind must not have removed or overwritten the file that was at its path.
    std::getline(std::ifstream(strFile), strContent);
    EXPECT_EQ(strContent, "keep me");

    // A socket left at the path is replaced.
    auto stale = Publisher<CZMQPublishHashBlockNotifier>("pubhashblock", "ipc://" + strStale);
    EXPECT_TRUE(stale->Initialize(other.Get()));
    stale->Shutdown();
    holder->Shutdown();
}

TEST(ZmqEndpointTest, LoopbackAndIpcRules)
{
    // Public means reachable from beyond the loopback interface. All of 127.x.x.x, ::1 and lo
    // count as loopback; wildcards and other interfaces are public, and transports other than tcp
    // never are.
    const std::pair<const char*, bool> publicCases[] = {
        {"tcp://127.0.0.1:28332", false}, {"tcp://127.1.2.3:1", false}, {"tcp://[::1]:28332", false},
        {"tcp://lo:28332", false},        {"tcp://*:28332", true},      {"tcp://0.0.0.0:28332", true},
        {"tcp://192.168.1.2:28332", true}, {"tcp://eth0:28332", true},  {"tcp://[::]:28332", true},
        {"ipc:///tmp/x", false},          {"inproc://x", false},
    };
    for (const auto& c : publicCases)
        EXPECT_EQ(IsPublicTcpEndpoint(c.first), c.second) << c.first;

    TemporaryDirectory dir("zelq-zmq");
    const std::string strFile = (dir.Path() / "file").string();
    std::ofstream(strFile) << "x";
    const std::string strSocket = (dir.Path() / "socket").string();
    LeaveSocketFile(strSocket);
    // The link leads to a socket that is bindable itself, so the refusal below shows that the link
    // is judged and not its target.
    boost::filesystem::create_symlink(strSocket, dir.Path() / "link");
    // A path may be absent or hold a socket; a file, a directory or a link is refused. Names
    // starting with @ are abstract and have no file, and addresses of other transports pass
    // because the rule does not concern them.
    EXPECT_TRUE(IpcEndpointBindable("ipc://" + (dir.Path() / "absent").string()));
    EXPECT_TRUE(IpcEndpointBindable("ipc://" + strSocket));
    EXPECT_FALSE(IpcEndpointBindable("ipc://" + strFile));
    EXPECT_FALSE(IpcEndpointBindable("ipc://" + dir.Path().string()));
    EXPECT_FALSE(IpcEndpointBindable("ipc://" + (dir.Path() / "link").string()));
    EXPECT_TRUE(IpcEndpointBindable("ipc://@abstract"));
    EXPECT_TRUE(IpcEndpointBindable("tcp://127.0.0.1:1"));
}

/** What a fake notifier does and what reached it; outlives the notifier, which a failed
 *  dispatch destroys. */
struct FakeState {
    // The three flags are the answers the notifier gives, changed by a test between dispatches.
    bool fInitializes = true;
    bool fNotifies = true;
    bool fCorrupts = false;
    void* psocketGiven = nullptr;
    // Mirrors the notifier's own socket pointer, so that it can still be read once the notifier is
    // gone.
    void* psocketHeld = nullptr;
    int nInitialized = 0;
    int nShutdowns = 0;
    int nNotified = 0;
};

// Opens no real socket: it takes the pointer its state supplies and counts the calls that reach
// it.
class FakeNotifier : public CZMQAbstractNotifier
{
public:
    explicit FakeNotifier(FakeState& stateIn) : state(stateIn) {}

    bool Initialize(void*) override
    {
        state.nInitialized++;
        if (state.fInitializes)
            psocket = state.psocketGiven;
        state.psocketHeld = psocket;
        return state.fInitializes;
    }
    void Shutdown() override
    {
        // Counts only a shutdown that gives up a socket, so one that never initialized, or is shut
        // down again, adds nothing.
        if (psocket != nullptr)
            state.nShutdowns++;
        psocket = nullptr;
        state.psocketHeld = nullptr;
    }
    bool NotifyTransaction(const CTransaction&) override
    {
        state.nNotified++;
        return state.fNotifies;
    }
    bool SocketCorrupted() const override { return state.fCorrupts; }

private:
    FakeState& state;
};

/** The interface over fake notifiers, which the test keeps pointers to. */
class TestInterface : public CZMQNotificationInterface
{
public:
    explicit TestInterface(std::list<std::unique_ptr<CZMQAbstractNotifier>> notifiers)
        : CZMQNotificationInterface(std::move(notifiers))
    {
    }
    using CZMQNotificationInterface::Initialize;
    using CZMQNotificationInterface::Shutdown;
};

struct FakeSet {
    // Declared before the interface and so destroyed after it, because the notifiers the interface
    // owns refer to these states. Each state has its own allocation, which keeps its address fixed
    // while the vector grows.
    std::vector<std::unique_ptr<FakeState>> v;
    std::unique_ptr<TestInterface> interface;

    // One notifier per entry, named fake0, fake1 and so on. Equal pointers stand for notifiers
    // sharing a socket.
    explicit FakeSet(const std::vector<void*>& vSockets)
    {
        std::list<std::unique_ptr<CZMQAbstractNotifier>> list;
        for (size_t i = 0; i < vSockets.size(); i++) {
            v.emplace_back(new FakeState());
            v.back()->psocketGiven = vSockets[i];
            std::unique_ptr<CZMQAbstractNotifier> fake(new FakeNotifier(*v.back()));
            fake->SetType("fake" + std::to_string(i));
            list.push_back(std::move(fake));
        }
        interface.reset(new TestInterface(std::move(list)));
    }
};

// Only the addresses of these two matter, as distinct pointer values in place of sockets.
int socketA;
int socketB;

TEST(ZmqInterfaceTest, FailedNotifiersAreDroppedAndTheRestStillServed)
{
    FakeSet set({&socketA, &socketB, &socketB});
    ASSERT_TRUE(set.interface->Initialize());
    set.v[0]->fNotifies = false;
    const CTransaction tx = SomeTransaction(1);
    set.interface->SyncTransaction(tx, nullptr);
    // Dropped at once; those after it got the same notification.
    EXPECT_EQ(set.v[0]->nShutdowns, 1);
    EXPECT_EQ(set.v[1]->nNotified, 1);
    EXPECT_EQ(set.v[2]->nNotified, 1);
    // The dropped notifier's count stays at 1 while the others go to 2.
    set.interface->SyncTransaction(tx, nullptr);
    EXPECT_EQ(set.v[0]->nNotified, 1);
    EXPECT_EQ(set.v[1]->nNotified, 2);
    EXPECT_EQ(set.interface->ActiveNotifiers().size(), 2u);

    // A message cut short on socket B stops every notifier of B.
    set.v[1]->fNotifies = false;
    // The failure now also reports the socket as corrupted, which condemns the third notifier too.
    // It is stopped before its turn, so its count stays at 2.
    set.v[1]->fCorrupts = true;
    set.interface->SyncTransaction(tx, nullptr);
    EXPECT_EQ(set.v[1]->nShutdowns, 1);
    EXPECT_EQ(set.v[2]->nShutdowns, 1);
    EXPECT_EQ(set.v[2]->nNotified, 2);
    EXPECT_TRUE(set.interface->ActiveNotifiers().empty());
}

// The counterpart of the case above: the notifiers share a socket, but the failing one does not
// report it corrupted, so only that one goes.
TEST(ZmqInterfaceTest, UncutFailureKeepsTheSocketsOtherNotifiers)
{
    FakeSet set({&socketA, &socketA});
    ASSERT_TRUE(set.interface->Initialize());
    set.v[0]->fNotifies = false;
    set.interface->SyncTransaction(SomeTransaction(1), nullptr);
    EXPECT_EQ(set.v[1]->nShutdowns, 0);
    ASSERT_EQ(set.interface->ActiveNotifiers().size(), 1u);
    EXPECT_EQ(set.interface->ActiveNotifiers()[0].first, "fake1");
}

TEST(ZmqInterfaceTest, FailedInitialisationStopsAtTheFailure)
{
    FakeSet set({&socketA, &socketA, &socketB});
    // The second of three fails, which separates the one already initialized from the one never
    // reached.
    set.v[1]->fInitializes = false;
    EXPECT_FALSE(set.interface->Initialize());
    EXPECT_EQ(set.v[2]->nInitialized, 0);
    set.interface->Shutdown();
    // The first one's socket is given up again; the third never had one.
    EXPECT_EQ(set.v[0]->nShutdowns, 1);
    EXPECT_EQ(set.v[2]->nShutdowns, 0);
    EXPECT_EQ(set.v[0]->psocketHeld, nullptr);

    SetLogCategories({"zmq"});
    LogCapture capture;
    set.interface->Shutdown();
    const std::string strLog = capture.TakeLog();
    SetLogCategories({});
    // A second shutdown only logs its first line.
    EXPECT_NE(strLog.find("zmq: Shutdown notification interface\n"), std::string::npos);
    // No notifier held a socket any more, so none was shut down twice.
    EXPECT_EQ(strLog.find("Shutdown notifier"), std::string::npos);
}

TEST(ZmqInterfaceTest, CreatedFromOptionsInTypeOrder)
{
    TemporaryDirectory dir("zelq-zmq");
    const std::string strA = "ipc://" + (dir.Path() / "a").string();
    const std::string strB = "tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort());

    EXPECT_EQ(CZMQNotificationInterface::CreateFromOptions({{"-server", "1"}}), nullptr);
    // "0", as -nozmqpubrawtx gives it, counts as not set.
    EXPECT_EQ(CZMQNotificationInterface::CreateFromOptions({{"-zmqpubrawtx", "0"}}), nullptr);

    // Options are given in another order than the publishers come out, and two of them share an
    // address. The lock publisher set to "0" is left out.
    std::unique_ptr<CZMQNotificationInterface> interface =
        CZMQNotificationInterface::CreateFromOptions({{"-zmqpubrawtx", strA}, {"-zmqpubhashblock", strB},
                                                      {"-zmqpubhashtx", strA}, {"-zmqpubhashtxlock", "0"}});
    ASSERT_NE(interface, nullptr);
    EXPECT_EQ(interface->ActiveNotifiers(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"pubhashblock", strB}, {"pubhashtx", strA}, {"pubrawtx", strA}}));
    // Gives up the tcp port, which the next two calls bind again.
    interface.reset();

    // An empty address does not bind: no interface at all, and the log says why.
    LogCapture capture;
    // The block hash publisher binds first and the raw block one then fails, so a working
    // publisher has to be undone as well.
    EXPECT_EQ(CZMQNotificationInterface::CreateFromOptions({{"-zmqpubhashblock", strB}, {"-zmqpubrawblock", ""}}),
              nullptr);
    const std::string strLog = capture.TakeLog();
    EXPECT_NE(strLog.find("zmq: Error: Failed to bind address, errno="), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("  Notifier pubrawblock failed (address = )\n"), std::string::npos) << strLog;
    // The first publisher's socket was closed again: its port binds anew.
    interface = CZMQNotificationInterface::CreateFromOptions({{"-zmqpubhashblock", strB}});
    EXPECT_NE(interface, nullptr);
}

class ZmqRawBlockTest : public ActivationTest
{
};

TEST_F(ZmqRawBlockTest, StoredBlocksAndUnreadableOnes)
{
    Extend(2);
    ZmqContext context;
    auto rawblock = Publisher<CZMQPublishRawBlockNotifier>("pubrawblock", "inproc://rawblock");
    ASSERT_TRUE(rawblock->Initialize(context.Get()));
    void* psub = context.Subscribe("inproc://rawblock");
    ZmqContext::AwaitSubscription(rawblock->GetSocket(), psub);

    const CBlockIndex* ptip = Tip();
    ASSERT_TRUE(rawblock->NotifyBlock(ptip));
    // The expected body is the block read back from storage, serialized for the network.
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << ReadBlock(ptip);
    const Frames frames = ReceiveFrames(psub);
    EXPECT_EQ(frames, (Frames{"rawblock", ss.str(), Sequence(0)}));
    // Regression-test blocks have version 4 or later: the 112-byte header first.
    EXPECT_EQ(frames[1].substr(0, 112), ss.str().substr(0, 112));

    // A header without its block: skipped, the publisher stays and the next message counts on.
    const CBlock child = MineRegtestChildBlock(ptip);
    CBlockIndex* pheader = nullptr;
    {
        // Accepting only the header gives child an index entry while its block is never stored, so
        // the publisher has nothing to read.
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptBlockHeader(child, state, &pheader));
    }
    EXPECT_TRUE(rawblock->NotifyBlock(pheader));
    // One message has been sent so far; the skipped block used up no number, so subscribers see no
    // gap.
    EXPECT_EQ(rawblock->GetNextSequence(), 1u);
    ASSERT_TRUE(rawblock->NotifyBlock(ptip));
    EXPECT_EQ(ReceiveFrames(psub)[2], Sequence(1));
    rawblock->Shutdown();
}

} // namespace
