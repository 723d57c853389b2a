/*
 * These handlers let a client block until the notified block changes, instead of polling. Each one
 * checks its parameters, builds a predicate over the block seen at the start and the latest one,
 * and passes it to WaitForNotifiedBlock, which does all the locking and sleeping. A copy of the
 * latest block comes back and is turned into JSON after the lock is released. The reply has the
 * same form whether the condition held, the time ran out or the RPC layer stopped, so a client has
 * to compare the hash or height itself to tell these cases apart.
 */
#include "rpc/blockwait.h"

#include "rpc/blockchange.h"
#include "rpc/server.h"
#include "rpc/valuehelpers.h"

#include <boost/chrono/duration.hpp>
#include <boost/chrono/system_clocks.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

/** The result of every wait command. */
const char* const NOTIFIED_BLOCK_HELP =
    "{\n"
    "  \"hash\" : \"hash\",  (string) The hash of the latest notified block\n"
    "  \"height\" : n       (numeric) Its height\n"
    "}\n";

/**
 * Waits until fnDone(reference, current) holds for the notified block, the RPC layer stops
 * or the time-out (milliseconds; 0: none; negative: already over) passes, and returns the
 * notified block. The reference is the block notified when the wait began. Every test runs
 * under cs_notifiedBlock, first before any sleep.
 */
template <typename Done>
NotifiedBlock WaitForNotifiedBlock(int64_t nTimeoutMs, Done fnDone)
{
    // The lock is held from the first read of notifiedBlock to the final copy, except inside the
    // waits, which release it while sleeping and take it again before returning. A block notified
    // between a test and the sleep therefore cannot be missed.
    WAIT_LOCK(cs_notifiedBlock, lock);
    // This has to be a copy: notifiedBlock changes during the sleeps, and a reference to it would
    // always compare equal to the current block.
    const NotifiedBlock reference = notifiedBlock;
    // Zero needs its own branch, because a deadline of now plus 0 ms would be over at once rather
    // than never.
    if (nTimeoutMs == 0) {
        // The loop tests again after each wake-up, since a condition variable can wake without
        // cause or for a block that does not satisfy fnDone. With no deadline, a stop of the RPC
        // layer is seen only when something wakes this thread.
        while (!fnDone(reference, notifiedBlock) && IsRPCRunning())
            cond_notifiedBlock.wait(lock);
    } else {
        // The deadline is a fixed point in time, so wake-ups that do not satisfy fnDone do not
        // extend the wait: with 1000 ms and a wake-up after 400 ms, 600 ms remain. A negative
        // value puts the deadline in the past, so fnDone is tested once and the current block is
        // returned.
        const boost::chrono::system_clock::time_point deadline =
            boost::chrono::system_clock::now() + boost::chrono::milliseconds(nTimeoutMs);
        while (!fnDone(reference, notifiedBlock) && IsRPCRunning() && boost::chrono::system_clock::now() < deadline)
            cond_notifiedBlock.wait_until(lock, deadline);
    }
    // The return value is copied before the lock's destructor runs, so hash and height belong to
    // the same notification.
    return notifiedBlock;
}

// Works on the caller's own copy of the block and so needs no lock.
UniValue NotifiedBlockToJSON(const NotifiedBlock& block)
{
    UniValue result(UniValue::VOBJ);
    result.pushKV("hash", block.hash.GetHex());
    result.pushKV("height", block.height);
    return result;
}

// A missing argument becomes 0, which means waiting without limit. One that is present must be an
// integer that fits an int, otherwise get_int throws before any wait begins.
int64_t TimeoutParam(const UniValue& params, size_t nIndex)
{
    return params.size() > nIndex ? params[nIndex].get_int() : 0;
}

} // namespace

// Ends on any change from the block that was notified when the call began; a block that arrived
// before the call does not count.
UniValue waitfornewblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "waitfornewblock ( timeout )\n"
            "\nWaits for a new block and returns useful info about it.\n"
            "\nReturns the current block on timeout or exit.\n"
            "\nArguments:\n"
            "1. timeout (int, optional, default=0) Time in milliseconds to wait for a response. 0 indicates no "
            "timeout.\n"
            "\nResult:\n" +
            std::string(NOTIFIED_BLOCK_HELP) +
            "\nExamples:\n" +
            HelpExampleCli("waitfornewblock", "1000") + HelpExampleRpc("waitfornewblock", "1000"));

    const int64_t nTimeoutMs = TimeoutParam(params, 0);
    // Height alone is not enough: when a reorganisation replaces block A at height 100 with block
    // B at height 100, only the hash differs. A change to a lower height ends the wait too.
    const NotifiedBlock block =
        WaitForNotifiedBlock(nTimeoutMs, [](const NotifiedBlock& reference, const NotifiedBlock& current) {
            return current.height != reference.height || current.hash != reference.hash;
        });
    return NotifiedBlockToJSON(block);
}

// Returns at once when the wanted block is already the latest notified one.
UniValue waitforblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "waitforblock blockhash ( timeout )\n"
            "\nWaits for a specific new block and returns useful info about it.\n"
            "\nReturns the current block on timeout or exit.\n"
            "\nArguments:\n"
            "1. \"blockhash\" (required, string) Block hash to wait for.\n"
            "2. timeout       (int, optional, default=0) Time in milliseconds to wait for a response. 0 indicates no "
            "timeout.\n"
            "\nResult:\n" +
            std::string(NOTIFIED_BLOCK_HELP) +
            "\nExamples:\n" +
            HelpExampleCli("waitforblock", "\"blockhash\" 1000") +
            HelpExampleRpc("waitforblock", "\"blockhash\", 1000"));

    uint256 hash;
    hash.SetHex(params[0].get_str());
    const int64_t nTimeoutMs = TimeoutParam(params, 1);
    // Only the latest notified block is compared, so a block that already has a successor does not
    // match. The lambda may hold hash by reference because the wait finishes within this call.
    const NotifiedBlock block = WaitForNotifiedBlock(
        nTimeoutMs, [&hash](const NotifiedBlock&, const NotifiedBlock& current) { return current.hash == hash; });
    return NotifiedBlockToJSON(block);
}

// Returns at once when the notified height has already reached the requested one.
UniValue waitforblockheight(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "waitforblockheight height ( timeout )\n"
            "\nWaits for (at least) block height and returns the height and hash\n"
            "of the current tip.\n"
            "\nReturns the current block on timeout or exit.\n"
            "\nArguments:\n"
            "1. height  (required, int) Block height to wait for (int)\n"
            "2. timeout (int, optional, default=0) Time in milliseconds to wait for a response. 0 indicates no "
            "timeout.\n"
            "\nResult:\n" +
            std::string(NOTIFIED_BLOCK_HELP) +
            "\nExamples:\n" +
            HelpExampleCli("waitforblockheight", "100 1000") + HelpExampleRpc("waitforblockheight", "100, 1000"));

    const int nHeight = params[0].get_int();
    const int64_t nTimeoutMs = TimeoutParam(params, 1);
    // The test is "at least", not "equal", because several blocks may arrive before this thread
    // runs again: a wait for 100 that wakes at 102 ends and reports 102.
    const NotifiedBlock block = WaitForNotifiedBlock(
        nTimeoutMs, [nHeight](const NotifiedBlock&, const NotifiedBlock& current) { return current.height >= nHeight; });
    return NotifiedBlockToJSON(block);
}
