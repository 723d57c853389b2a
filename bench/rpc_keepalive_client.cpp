// Load client of the RPC benchmark: N keep-alive connections, each sending one JSON-RPC
// call after the other for a fixed time. Prints one line of JSON: requests per second,
// latency percentiles and the count of replies other than 200. With several --body options
// each client sends them in turn, client i starting at the i-th (a mix of calls).
//
//   bench_rpc_keepalive --port P --auth "Basic ..." --clients N --seconds S [--body JSON]...

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Each client thread fills its own entry and main reads it only after joining that thread, so no
// lock is needed. Latencies are in microseconds, one for each complete reply whatever its status.
struct ClientResult {
    std::vector<int64_t> vLatencyMicros;
    uint64_t nOtherStatus = 0;
    bool fFailed = false;
};

int Connect(int nPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int nOne = 1;
    // Turns off Nagle's algorithm, which could hold back a small write until earlier data is
    // acknowledged and so add its delay to the measured latency.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads one reply; returns its status, or -1 when the connection broke.
int ReadReply(int fd, std::string& strBuffer)
{
    // TCP keeps no message boundaries: one recv may bring part of a reply or more than one. The
    // caller therefore passes the same strBuffer to every call on a connection, and bytes left
    // from the last call are looked at before reading more.
    size_t nHeaderEnd;
    char buf[16384];
    while ((nHeaderEnd = strBuffer.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return -1;
        strBuffer.append(buf, static_cast<size_t>(n));
    }
    // For "HTTP/1.1 200 OK" the first space is at index 8, so atoi starts at index 9 and stops
    // after 200.
    const int nStatus = std::atoi(strBuffer.c_str() + strBuffer.find(' ') + 1);
    // Stays 0 when neither spelling of the header below is found; the reply is then taken to end
    // at the blank line.
    size_t nLength = 0;
    const std::string strHead = strBuffer.substr(0, nHeaderEnd);
    for (const char* pszName : {"Content-Length:", "content-length:"}) {
        const size_t nPos = strHead.find(pszName);
        if (nPos != std::string::npos)
            nLength = static_cast<size_t>(std::atol(strHead.c_str() + nPos + std::strlen(pszName)));
    }
    // The 4 is the length of the blank line's "\r\n\r\n". With nHeaderEnd 120 and a body of 50
    // bytes, the reply is complete at 174 bytes.
    while (strBuffer.size() < nHeaderEnd + 4 + nLength) {
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return -1;
        strBuffer.append(buf, static_cast<size_t>(n));
    }
    // Removes just this reply, so that the next call starts at the first byte of the following
    // one.
    strBuffer.erase(0, nHeaderEnd + 4 + nLength);
    return nStatus;
}

// Runs one connection as a closed loop: the next request leaves only after the previous reply was
// read in full, so at most one call per client is in flight.
void RunClient(int nPort, const std::vector<std::string>& vRequests, size_t nFirst, Clock::time_point start,
               Clock::time_point deadline, ClientResult& result)
{
    const int fd = Connect(nPort);
    if (fd < 0) {
        result.fFailed = true;
        return;
    }
    std::this_thread::sleep_until(start);
    std::string strBuffer;
    // The deadline is checked only before a send. A call under way at the deadline is still
    // finished and counted, which is why main measures the elapsed time itself.
    for (size_t nCall = nFirst; Clock::now() < deadline; nCall++) {
        // With three bodies, client 2 sends bodies 2, 0, 1, 2 and so on. vRequests must not be
        // empty, or the modulo divides by zero.
        const std::string& strRequest = vRequests[nCall % vRequests.size()];
        const Clock::time_point sent = Clock::now();
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process. A partial send also counts as a failure.
        if (send(fd, strRequest.data(), strRequest.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(strRequest.size())) {
            result.fFailed = true;
            break;
        }
        const int nStatus = ReadReply(fd, strBuffer);
        if (nStatus < 0) {
            result.fFailed = true;
            break;
        }
        result.vLatencyMicros.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count());
        if (nStatus != 200)
            result.nOtherStatus++;
    }
    close(fd);
}

double Percentile(const std::vector<int64_t>& vSorted, double p)
{
    if (vSorted.empty())
        return 0;
    const size_t i = std::min(vSorted.size() - 1, static_cast<size_t>(p * static_cast<double>(vSorted.size())));
    return static_cast<double>(vSorted[i]) / 1000.0;
}

} // namespace

int main(int argc, char* argv[])
{
    int nPort = 0;
    int nClients = 1;
    double dSeconds = 5;
    std::string strAuth;
    std::vector<std::string> vBodies;
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string strArg = argv[i];
        if (strArg == "--port")
            nPort = std::atoi(argv[i + 1]);
        else if (strArg == "--clients")
            nClients = std::atoi(argv[i + 1]);
        else if (strArg == "--seconds")
            dSeconds = std::atof(argv[i + 1]);
        else if (strArg == "--auth")
            strAuth = argv[i + 1];
        else if (strArg == "--body")
            vBodies.push_back(argv[i + 1]);
    }
    if (nPort <= 0 || nClients <= 0 || strAuth.empty()) {
        std::fprintf(stderr, "usage: %s --port P --auth HEADER --clients N --seconds S [--body JSON]\n", argv[0]);
        return 2;
    }

    if (vBodies.empty())
        vBodies.push_back("{\"method\":\"help\",\"params\":[\"stop\"],\"id\":1}");
    std::vector<std::string> vRequests;
    for (const std::string& strBody : vBodies)
        vRequests.push_back("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + strAuth +
                            "\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(strBody.size()) + "\r\n\r\n" + strBody);
    // Every client connects first, then all start together.
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
    // The cast converts fractional seconds to the clock's own ticks, so a value such as 0.5 works.
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dSeconds));
    // Sized before any thread starts and never resized, because the threads hold references to its
    // elements.
    std::vector<ClientResult> vResults(static_cast<size_t>(nClients));
    std::vector<std::thread> vThreads;
    for (int i = 0; i < nClients; i++)
        vThreads.emplace_back(RunClient, nPort, std::cref(vRequests), static_cast<size_t>(i), start, deadline,
                              std::ref(vResults[i]));
    for (std::thread& t : vThreads)
        t.join();
    const double dElapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<int64_t> vAll;
    uint64_t nOther = 0;
    bool fFailed = false;
    for (const ClientResult& r : vResults) {
        vAll.insert(vAll.end(), r.vLatencyMicros.begin(), r.vLatencyMicros.end());
        nOther += r.nOtherStatus;
        fFailed = fFailed || r.fFailed;
    }
    // Percentiles are taken over the calls of all clients together, so the samples have to be
    // merged and sorted first.
    std::sort(vAll.begin(), vAll.end());
    std::printf("{\"clients\": %d, \"requests\": %zu, \"requests_per_second\": %.0f, "
                "\"ok_per_second\": %.0f, \"p50_ms\": %.3f, \"p99_ms\": %.3f, \"not_200\": %llu, "
                "\"connection_failures\": %s}\n",
                nClients, vAll.size(), static_cast<double>(vAll.size()) / dElapsed,
                static_cast<double>(vAll.size() - nOther) / dElapsed, Percentile(vAll, 0.50), Percentile(vAll, 0.99),
                static_cast<unsigned long long>(nOther), fFailed ? "true" : "false");
    // Only broken connections make the exit status 1; replies other than 200 show up in the
    // printed line alone.
    return fFailed ? 1 : 0;
}
