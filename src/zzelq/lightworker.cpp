/*
 * Runs the background thread that computes accumulator witnesses for light clients. AddRequest
 * puts a copy of a request into a bounded queue, TakeRequest hands the oldest one to the thread
 * after a pause, and ServeRequest computes the witness and sends the result or an error code to
 * the peer. The queue and the stop flag share one mutex and one condition variable, while fRunning
 * is atomic so that it can be read without the lock. Start must come before AddRequest, which
 * refuses work otherwise.
 */
#include "zzelq/lightworker.h"

#include <chrono>
#include <exception>
#include <list>
#include <string>
#include <utility>

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "exceptionreport.h"
#include "logging.h"
#include "threadname.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/coin.h"
#include "zzelq/accumulatorwitnesses.h"

CLightWorker lightWitnessWorker;

namespace
{
const char* const THREAD_NAME = "zelquent-light-thread";

std::string PeerName(const CLightWitnessRequest& request)
{
    return request.GetPeer() ? request.GetPeer()->GetName() : std::string("(none)");
}

void Reply(const CLightWitnessRequest& request, const std::vector<unsigned char>& vPayload)
{
    const std::shared_ptr<CLightPeer>& peer = request.GetPeer();
    // The peer may have begun to disconnect while its request waited or was computed, so this is
    // tested just before sending.
    if (!peer || peer->IsGone()) {
        LogFormatted("%s NOT pushing message to %s \n", THREAD_NAME, PeerName(request));
        return;
    }
    LogFormatted("%s pushing message to %s \n", THREAD_NAME, peer->GetName());
    peer->PushPubcoins(vPayload);
}

void RejectRequest(const CLightWitnessRequest& request, LightWitnessError nError)
{
    LogFormatted("%s rejecting work %s , error code: %s\n", THREAD_NAME, request.ToString(), static_cast<int>(nError));
    Reply(request, LightReplyRejected(request.GetRequestNum(), nError));
}
} // namespace

CLightWorker::~CLightWorker()
{
    if (threadWorker.joinable())
        threadWorker.detach();
}

void CLightWorker::Start(int64_t nPauseMillis)
{
    // A thread that ended by itself stays joinable until Stop joins it, so Start does nothing
    // until Stop has been called.
    if (threadWorker.joinable())
        return;
    {
        LOCK(mutexRequests);
        fStopRequested = false;
    }
    LogFormatted("%s thread start\n", THREAD_NAME);
    // Set before the thread exists, because the thread clears it when it ends; set afterwards, it
    // could overwrite that false and leave AddRequest accepting work for a finished thread.
    fRunning = true;
    threadWorker = boost::thread([this, nPauseMillis] { ThreadLightZZELQSimplified(nPauseMillis); });
}

void CLightWorker::Stop()
{
    {
        LOCK(mutexRequests);
        // Changed under the mutex so that the thread cannot test the flag, miss the change and
        // then sleep through the notification below.
        fStopRequested = true;
    }
    cvRequests.notify_all();
    if (threadWorker.joinable()) {
        // The waits in TakeRequest use a standard condition variable, which is no boost
        // interruption point; the flag and the notification end those. The interrupt serves boost
        // interruption points reached elsewhere on the thread.
        threadWorker.interrupt();
        threadWorker.join();
        LogFormatted("%s thread interrupted\n", THREAD_NAME);
    }
    fRunning = false;
    DropQueued();
}

bool CLightWorker::AddRequest(const CLightWitnessRequest& request)
{
    if (!fRunning) {
        LogFormatted("%s not running trying to add wit work \n", THREAD_NAME);
        return false;
    }
    // The reason is noted under the lock and logged after it is released, so the mutex stays a
    // leaf.
    const char* pszRefusal = nullptr;
    {
        LOCK(mutexRequests);
        if (fStopRequested)
            pszRefusal = "stopping";
        // A request without a peer skips the one-per-peer rule and is bound only by the queue
        // limit. A request already taken by the thread is no longer in the queue, so its peer may
        // queue another while it is being served.
        if (pszRefusal == nullptr && request.GetPeer()) {
            const NodeId id = request.GetPeer()->GetId();
            for (const CLightWitnessRequest& queued : queueRequests)
                if (queued.GetPeer() && queued.GetPeer()->GetId() == id)
                    pszRefusal = "peer has a request queued";
        }
        if (pszRefusal == nullptr && queueRequests.size() >= MAX_QUEUED_REQUESTS)
            pszRefusal = "queue full";
        if (pszRefusal == nullptr)
            queueRequests.push_front(request);
    }
    if (pszRefusal != nullptr) {
        LogFormatted("%s request of %s not queued: %s\n", THREAD_NAME, PeerName(request), pszRefusal);
        return false;
    }
    cvRequests.notify_one();
    return true;
}

size_t CLightWorker::QueuedRequests()
{
    LOCK(mutexRequests);
    return queueRequests.size();
}

bool CLightWorker::TakeRequest(int64_t nPauseMillis, CLightWitnessRequest& request)
{
    WAIT_LOCK(mutexRequests, lock);
    // The pause before each request; a stop ends it at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nPauseMillis);
    // A request queued during the pause wakes this wait too, and the loop then sleeps on until the
    // deadline. That notification is not lost, since the next loop looks at the queue before it
    // waits. With a pause of 2000 ms, a request arriving after 500 ms is taken at about 2000 ms,
    // and one arriving after 5000 ms at once.
    while (!fStopRequested && std::chrono::steady_clock::now() < deadline)
        cvRequests.wait_until(lock, deadline);
    while (!fStopRequested && queueRequests.empty())
        cvRequests.wait(lock);
    // Stopping wins over a waiting request; what is left in the queue is for DropQueued.
    if (fStopRequested)
        return false;
    request = std::move(queueRequests.back());
    queueRequests.pop_back();
    return true;
}

void CLightWorker::DropQueued()
{
    // The requests go (releasing their peers) outside the queue's lock.
    std::deque<CLightWitnessRequest> queueDropped;
    {
        LOCK(mutexRequests);
        queueDropped.swap(queueRequests);
    }
}

void CLightWorker::ThreadLightZZELQSimplified(int64_t nPauseMillis)
{
    SetThreadName(THREAD_NAME);
    try {
        while (true) {
            // Declared inside the loop so that the reference to the served peer is released before
            // the next pause, not held until another request arrives.
            CLightWitnessRequest request;
            if (!TakeRequest(nPauseMillis, request))
                break;
            ServeRequest(request);
        }
    } catch (const boost::thread_interrupted&) {
    } catch (const std::exception& e) {
        ReportExceptionAndContinue(&e, "lightzzelqthread");
    }
    // Requests queued from now on would never be answered.
    fRunning = false;
    DropQueued();
}

void CLightWorker::ServeRequest(const CLightWitnessRequest& request)
{
    LogFormatted("%s pop work for %s \n\n", THREAD_NAME, request.ToString());
    const CChainParams& chainParams = Params();
    const zerocoin::ZerocoinParams* params = chainParams.GetZerocoinParams(false);
    const int nStartHeight = request.GetStartHeight();
    {
        LOCK(cs_main);
        // The start height was checked when the request was queued, and the active chain may have
        // become shorter since, so the block is looked up again.
        if (chainActive[nStartHeight] == nullptr)
            return RejectRequest(request, LIGHT_ERROR_OTHER);
    }
    LogFormatted("%s calculating work for %s \n\n", THREAD_NAME, request.ToString());
    if (nStartHeight < chainParams.ZerocoinV2Height())
        return RejectRequest(request, LIGHT_ERROR_OTHER);

    // The request carries no coin, only a filter, so the witness is built around a PublicCoin made
    // from the parameters alone. Both objects start from the value the client sent; the
    // calculation works on them in place and the reply reads them afterwards.
    zerocoin::Accumulator accumulator(params, request.GetDenom(), request.GetAccWit());
    zerocoin::AccumulatorWitness witness(params, accumulator, zerocoin::PublicCoin(params));
    const CBloomFilter& filter = request.GetFilter();
    int nMintsAdded = 0;
    std::string strError;
    std::list<CBigNum> listMatched;
    int nHeightStop = 0;
    try {
        if (!zzelq::CalculateAccumulatorWitnessFor(
                params, nStartHeight, request.GetDenom(),
                [&filter](const std::vector<unsigned char>& vchCoin) { return filter.Contains(vchCoin); },
                accumulator, witness, nMintsAdded, strError, listMatched, nHeightStop))
            return RejectRequest(request, LIGHT_ERROR_OTHER);
    } catch (const zzelq::NotEnoughMintsException& e) {
        LogFormatted("ThreadLightZZELQSimplified: %s\n", e.message);
        // Has its own code so that the client can tell a lack of mints from the other failures.
        return RejectRequest(request, LIGHT_ERROR_NOT_ENOUGH_MINTS);
    } catch (const zzelq::WitnessException& e) {
        // One request's chain it cannot walk (a block it cannot read, a checkpoint without
        // its values) must not end the service for every other client.
        LogFormatted("ThreadLightZZELQSimplified: %s\n", e.message);
        return RejectRequest(request, LIGHT_ERROR_OTHER);
    }
    Reply(request, LightReplyWitness(request.GetRequestNum(), accumulator.GetValue(), witness.GetValue(),
                                     listMatched, nHeightStop));
}
