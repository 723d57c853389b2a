// A light client's "genwit" payload as the request reads it: any bytes either fail to read
// or give a request whose validity test never lets an unusable filter through, and that
// writes back to a payload reading as the same request.
#include "streams.h"
#include "test/fuzz/p2pfilefuzz.h"
#include "version.h"
#include "zzelq/lightwitnessrequest.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    CDataStream ss(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, SER_TYPE_NETWORK,
                   NETWORK_PROTOCOL_VERSION);
    CLightWitnessRequest request;
    try {
        ss >> request;
    } catch (const std::exception&) {
        return 0;
    }
    // Heights around the request's start, so that the last test goes both ways.
    const int nAbove = static_cast<int>(std::min<int64_t>(std::numeric_limits<int>::max(),
                                                           static_cast<int64_t>(request.GetStartHeight()) + 21));
    for (int nHeight : {request.GetStartHeight(), nAbove, 2000000000}) {
        if (!request.isValid(nHeight))
            continue;
        const CBloomFilter& filter = request.GetFilter();
        if (filter.Data().empty() || filter.HashFuncs() == 0 || !filter.IsWithinSizeConstraints())
            std::abort();
        filter.Contains(request.GetAccWit().GetByteVector());
    }
    CDataStream ssBack(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssBack << request;
    CLightWitnessRequest requestBack;
    ssBack >> requestBack;
    if (requestBack.GetStartHeight() != request.GetStartHeight() || requestBack.GetDenom() != request.GetDenom() ||
        requestBack.GetRequestNum() != request.GetRequestNum() || requestBack.GetAccWit() != request.GetAccWit() ||
        requestBack.GetFilter().Data() != request.GetFilter().Data() || !ssBack.empty())
        std::abort();
    return 0;
}
