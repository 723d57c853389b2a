// A peer's messages through the framing and the whole dispatch of message handling (the
// set-up and the input's form: dispatchfuzz.h).

#include "test/fuzz/dispatchfuzz.h"

namespace {

const char* const COMMANDS[] = {"inv", "getdata", "getblocks", "getheaders", "tx", "mxtx", "block", "mempool",
                                "ping", "pong", "addr", "getaddr", "filterload", "filteradd", "filterclear",
                                "reject", "alert", "version", "verack", "notfound", "headers", "spork"};

} // namespace

// The chain is built here, before the first input is timed: under load its set-up alone
// could pass the time limit of a unit.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    dispatchfuzz::SetUpChainOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Done already when the driver called the initialiser.
    dispatchfuzz::SetUpChainOnce();
    dispatchfuzz::RunConnection(COMMANDS, data, size);
    return 0;
}
