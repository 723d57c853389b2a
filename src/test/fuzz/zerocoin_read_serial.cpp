// The bloom filter's serial reader on peer bytes: a canonical serial or the stream's
// error, never a read past the end.
#include "streams.h"
#include "version.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coinspend.h"

#include <cstdint>
#include <cstdlib>
#include <ios>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDataStream ss(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data + size), SER_TYPE_NETWORK,
                   NETWORK_PROTOCOL_VERSION);
    try {
        const std::vector<unsigned char> serial = zerocoin::CoinSpend::ReadSerialFromStream(ss);
        // Canonical: reading it again gives the same bytes.
        if (CBigNum(serial).GetByteVector() != serial) std::abort();
    } catch (const std::ios_base::failure&) {
    }
    return 0;
}
