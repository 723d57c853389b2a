// Test tool: a ZeroMQ subscriber for the daemon tests. It connects one SUB socket to every
// address given, subscribes to the topics given (all without any), prints "ready" once
// every address is connected, then one line per message:
//
//   <topic> <body as hex> <sequence> <receive time in ns on CLOCK_MONOTONIC>
//
// (the clock of Python's time.monotonic_ns). With --stall it reads nothing after "ready",
// as a subscriber that stopped reading would. It ends on SIGTERM or when standard input
// closes.
//
//   zmq_subscriber [--stall] [--topic T]... <address>...

#include <zmq.h>

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t fStop = 0;

void OnSignal(int)
{
    fStop = 1;
}

int64_t MonotonicNanos()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string Hex(const std::string& str)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(str.size() * 2);
    for (unsigned char c : str) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

bool StdinClosed()
{
    struct pollfd pfd = {0, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0)
        return false;
    char buf[256];
    return read(0, buf, sizeof(buf)) <= 0;
}

/** Waits for a connected event of the monitor per address; false after 10 s. */
bool AwaitConnections(void* pmonitor, size_t nAddresses)
{
    size_t nConnected = 0;
    const int64_t nDeadline = MonotonicNanos() + 10000000000LL;
    while (nConnected < nAddresses && MonotonicNanos() < nDeadline && !fStop) {
        zmq_msg_t msg;
        zmq_msg_init(&msg);
        if (zmq_msg_recv(&msg, pmonitor, 0) == -1) {
            zmq_msg_close(&msg);
            continue;
        }
        uint16_t nEvent = 0;
        if (zmq_msg_size(&msg) >= 2)
            std::memcpy(&nEvent, zmq_msg_data(&msg), 2);
        const bool fMore = zmq_msg_more(&msg);
        zmq_msg_close(&msg);
        if (fMore) {
            zmq_msg_init(&msg);
            zmq_msg_recv(&msg, pmonitor, 0);
            zmq_msg_close(&msg);
        }
        if (nEvent == ZMQ_EVENT_CONNECTED)
            nConnected++;
    }
    return nConnected >= nAddresses;
}

} // namespace

int main(int argc, char* argv[])
{
    bool fStall = false;
    std::vector<std::string> vTopics;
    std::vector<std::string> vAddresses;
    for (int i = 1; i < argc; i++) {
        const std::string strArg = argv[i];
        if (strArg == "--stall") {
            fStall = true;
        } else if (strArg == "--topic" && i + 1 < argc) {
            vTopics.push_back(argv[++i]);
        } else {
            vAddresses.push_back(strArg);
        }
    }
    if (vAddresses.empty()) {
        std::fprintf(stderr, "usage: %s [--stall] [--topic T]... <address>...\n", argv[0]);
        return 2;
    }
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);

    void* pcontext = zmq_ctx_new();
    void* psocket = zmq_socket(pcontext, ZMQ_SUB);
    const int nTimeout = 100;
    zmq_setsockopt(psocket, ZMQ_RCVTIMEO, &nTimeout, sizeof(nTimeout));
    const int nLinger = 0;
    zmq_setsockopt(psocket, ZMQ_LINGER, &nLinger, sizeof(nLinger));
    if (vTopics.empty())
        zmq_setsockopt(psocket, ZMQ_SUBSCRIBE, "", 0);
    for (const std::string& strTopic : vTopics)
        zmq_setsockopt(psocket, ZMQ_SUBSCRIBE, strTopic.data(), strTopic.size());

    zmq_socket_monitor(psocket, "inproc://monitor", ZMQ_EVENT_CONNECTED);
    void* pmonitor = zmq_socket(pcontext, ZMQ_PAIR);
    zmq_setsockopt(pmonitor, ZMQ_RCVTIMEO, &nTimeout, sizeof(nTimeout));
    zmq_connect(pmonitor, "inproc://monitor");
    for (const std::string& strAddress : vAddresses) {
        if (zmq_connect(psocket, strAddress.c_str()) != 0) {
            std::fprintf(stderr, "cannot connect to %s: %s\n", strAddress.c_str(), zmq_strerror(errno));
            return 1;
        }
    }
    if (!AwaitConnections(pmonitor, vAddresses.size())) {
        std::fprintf(stderr, "not connected within 10 s\n");
        return 1;
    }
    // The subscription follows the connection; give it time to reach the publisher.
    usleep(200000);
    std::printf("ready\n");
    std::fflush(stdout);

    while (!fStop && !StdinClosed()) {
        if (fStall) {
            usleep(100000);
            continue;
        }
        std::vector<std::string> vFrames;
        int64_t nReceived = 0;
        bool fMore = true;
        while (fMore) {
            zmq_msg_t msg;
            zmq_msg_init(&msg);
            if (zmq_msg_recv(&msg, psocket, 0) == -1) {
                zmq_msg_close(&msg);
                break;
            }
            if (vFrames.empty())
                nReceived = MonotonicNanos();
            vFrames.emplace_back(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
            fMore = zmq_msg_more(&msg);
            zmq_msg_close(&msg);
        }
        if (vFrames.size() != 3)
            continue;
        uint32_t nSequence = 0;
        if (vFrames[2].size() == 4) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(vFrames[2].data());
            nSequence = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
        std::printf("%s %s %u %lld\n", vFrames[0].c_str(), Hex(vFrames[1]).c_str(), nSequence,
                    static_cast<long long>(nReceived));
        std::fflush(stdout);
    }
    zmq_close(pmonitor);
    zmq_close(psocket);
    zmq_ctx_term(pcontext);
    return 0;
}
