// The ZeroMQ notifications in process: from the tip update (the interface's UpdatedBlockTip,
// as best-chain activation calls it) to the receipt by a subscriber on a loopback tcp
// socket, for hashblock and a 1 MB rawblock (goals: hashblock p50 <= 2 ms and p99 <= 10 ms,
// rawblock p99 <= 25 ms), the time the notification holds the validating thread, and
// rawtx at 1,000 transactions a second with the sequence gaps a subscriber sees (goal: none).

#include <benchmark/benchmark.h>

#include <zmq.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "megabyteblock.h"

#include "test/httptestclient.h"
#include "test/zmqframes.h"
#include "utiltime.h"
#include "zmq/zmqnotificationinterface.h"

namespace {

typedef std::chrono::steady_clock Clock;

/** A subscriber of the benchmark's own on one address, every topic. */
class BenchSubscriber
{
public:
    explicit BenchSubscriber(const std::string& strAddress) : pcontext(zmq_ctx_new())
    {
        psocket = zmq_socket(pcontext, ZMQ_SUB);
        const int nHighWater = 0;
        zmq_setsockopt(psocket, ZMQ_RCVHWM, &nHighWater, sizeof(nHighWater));
        zmq_setsockopt(psocket, ZMQ_SUBSCRIBE, "", 0);
        zmq_connect(psocket, strAddress.c_str());
    }
    ~BenchSubscriber()
    {
        const int nLinger = 0;
        zmq_setsockopt(psocket, ZMQ_LINGER, &nLinger, sizeof(nLinger));
        zmq_close(psocket);
        zmq_ctx_term(pcontext);
    }

    /** The sequence of the next message, -1 when none came within the time-out. */
    int64_t Receive(int nTimeoutMillis = 5000)
    {
        zmq_setsockopt(psocket, ZMQ_RCVTIMEO, &nTimeoutMillis, sizeof(nTimeoutMillis));
        const std::vector<std::string> vFrames = ReceiveFrames(psocket);
        if (vFrames.size() != 3 || vFrames[2].size() != 4)
            return -1;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(vFrames[2].data());
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<int64_t>(p[3]) << 24);
    }

private:
    void* pcontext;
    void* psocket;
};

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

/** The interface with one publisher of the type, and a subscriber on its address. */
struct Publishing {
    const std::string strAddress = "tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    std::unique_ptr<CZMQNotificationInterface> interface;
    std::unique_ptr<BenchSubscriber> subscriber;

    explicit Publishing(const std::string& strType)
        : interface(CZMQNotificationInterface::CreateFromOptions({{"-zmq" + strType, strAddress}}))
    {
        if (interface)
            subscriber.reset(new BenchSubscriber(strAddress));
    }

    /**
     * Until the subscription arrives PUB drops what it sends: publishes until a message
     * arrives, then takes the ones still on their way. The last sequence seen; -1 when
     * nothing came.
     */
    int64_t AwaitSubscription(const std::function<void()>& publishOne)
    {
        if (!subscriber)
            return -1;
        int64_t nLast = -1;
        for (int i = 0; i < 500 && nLast < 0; i++) {
            publishOne();
            nLast = subscriber->Receive(10);
        }
        for (int64_t n = nLast; n >= 0; n = subscriber->Receive(100))
            nLast = n;
        return nLast;
    }
};

void BlockLatency(benchmark::State& state, const std::string& strType)
{
    SelectParams(CBaseChainParams::UNITTEST);
    StoredMegabyteBlock stored;
    if (!stored.Stored()) {
        state.SkipWithError("the block could not be stored");
        return;
    }
    const CBlockIndex* pindex = stored.Entry();
    Publishing publishing(strType);
    if (publishing.AwaitSubscription([&]() { publishing.interface->UpdatedBlockTip(pindex); }) < 0) {
        state.SkipWithError("the subscription did not arrive");
        return;
    }
    std::vector<double> vLatency;
    std::vector<double> vDispatch;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        publishing.interface->UpdatedBlockTip(pindex);
        const Clock::time_point dispatched = Clock::now();
        if (publishing.subscriber->Receive() < 0) {
            state.SkipWithError("a message was lost");
            return;
        }
        const Clock::time_point received = Clock::now();
        vDispatch.push_back(std::chrono::duration<double, std::milli>(dispatched - start).count());
        vLatency.push_back(std::chrono::duration<double, std::milli>(received - start).count());
    }
    state.counters["p50_ms"] = Percentile(vLatency, 0.5);
    state.counters["p99_ms"] = Percentile(vLatency, 0.99);
    state.counters["dispatch_p50_ms"] = Percentile(vDispatch, 0.5);
    state.counters["dispatch_p99_ms"] = Percentile(vDispatch, 0.99);
}

void ZmqHashBlockLatency(benchmark::State& state)
{
    BlockLatency(state, "pubhashblock");
}
BENCHMARK(ZmqHashBlockLatency)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void ZmqRawBlockLatency1MB(benchmark::State& state)
{
    BlockLatency(state, "pubrawblock");
}
BENCHMARK(ZmqRawBlockLatency1MB)->Unit(benchmark::kMillisecond)->Iterations(200);

/** 1,000 transactions, one a millisecond, then the count the subscriber missed. */
void ZmqRawTx1000PerSecond(benchmark::State& state)
{
    std::vector<CTransaction> vtx;
    for (uint32_t n = 0; n < 1000; n++)
        vtx.push_back(SpendLikeTx(n));
    Publishing publishing("pubrawtx");
    int64_t nLast = publishing.AwaitSubscription([&]() { publishing.interface->SyncTransaction(vtx[0], nullptr); });
    if (nLast < 0) {
        state.SkipWithError("the subscription did not arrive");
        return;
    }
    int64_t nGaps = 0;
    std::vector<double> vDispatch;
    for (auto _ : state) {
        std::thread reader([&]() {
            for (size_t i = 0; i < vtx.size(); i++) {
                const int64_t n = publishing.subscriber->Receive();
                if (n < 0) {
                    nGaps += static_cast<int64_t>(vtx.size() - i);
                    return;
                }
                if (n != nLast + 1)
                    nGaps += n - nLast - 1;
                nLast = n;
            }
        });
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < vtx.size(); i++) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
            const Clock::time_point before = Clock::now();
            publishing.interface->SyncTransaction(vtx[i], nullptr);
            vDispatch.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        }
        reader.join();
    }
    state.counters["gaps"] = static_cast<double>(nGaps);
    state.counters["dispatch_p50_us"] = Percentile(vDispatch, 0.5);
    state.counters["dispatch_p99_us"] = Percentile(vDispatch, 0.99);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vtx.size()));
}
BENCHMARK(ZmqRawTx1000PerSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
