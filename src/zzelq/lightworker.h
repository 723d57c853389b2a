#ifndef ZELQUENT_ZZELQ_LIGHTWORKER_H
#define ZELQUENT_ZZELQ_LIGHTWORKER_H

// The light worker: one thread ("zelquent-light-thread") that serves the queued "genwit"
// requests of light clients, oldest first, one every two seconds plus the computation, and
// answers each requesting peer with "pubcoins" (a computed witness or a rejection code).
// Message handling only checks a request and queues it.
//
// Bounds: a peer has at most one request queued, and 32 wait in all; the rest are
// refused (the handler answers them as not queued). Each queued request holds a counted
// reference to its peer, released once it has been answered or dropped; a reply to a
// peer that is being disconnected is not sent.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>

#include <boost/thread/thread.hpp>

#include "sync.h"
#include "zzelq/lightwitnessrequest.h"

class CLightWorker
{
public:
    static constexpr size_t MAX_QUEUED_REQUESTS = 32;
    static constexpr int64_t PAUSE_MILLIS = 2000;

    CLightWorker() = default;
    ~CLightWorker();
    CLightWorker(const CLightWorker&) = delete;
    CLightWorker& operator=(const CLightWorker&) = delete;

    /** Starts the thread, which pauses nPauseMillis before each request (tests shorten
     *  it). Nothing when it runs already. */
    void Start(int64_t nPauseMillis = PAUSE_MILLIS);
    /** Sets the stop flag, wakes the thread wherever it waits, interrupts and joins it,
     *  then drops what is queued (releasing the peers). Later requests are refused. */
    void Stop();
    /** Queues a copy of the request; false (logged) when the thread is not running, the
     *  request's peer has one queued already, or the queue is full. */
    bool AddRequest(const CLightWitnessRequest& request);

    bool IsRunning() const { return fRunning; }
    size_t QueuedRequests();

    /** Computes the witness of one request and answers its peer (the thread's step). */
    static void ServeRequest(const CLightWitnessRequest& request);

private:
    void ThreadLightZZELQSimplified(int64_t nPauseMillis);
    /** The next request after the pause; false when the worker is stopping. */
    bool TakeRequest(int64_t nPauseMillis, CLightWitnessRequest& request);
    void DropQueued();

    // A leaf (doc/lockorder.md): nothing is taken under it.
    CMutex mutexRequests;
    std::condition_variable_any cvRequests;
    // New requests enter at the front; the thread takes the back.
    std::deque<CLightWitnessRequest> queueRequests GUARDED_BY(mutexRequests);
    bool fStopRequested GUARDED_BY(mutexRequests) = false;
    // Set by Start, cleared when the thread ends or is stopped.
    std::atomic<bool> fRunning{false};
    // Used by start-up and shutdown (and tests) only.
    boost::thread threadWorker;
};

/**
 * The light worker. Guard: its own lock (mutexRequests, a leaf); the thread handle is
 * used by start-up and shutdown only. Owner: start-up starts it right after the P2P node
 * when the local services hold NODE_BLOOM_LIGHT_ZC; shutdown stops it before the P2P
 * node stops; the tests between cases stop it.
 */
extern CLightWorker lightWitnessWorker;

#endif // ZELQUENT_ZZELQ_LIGHTWORKER_H
