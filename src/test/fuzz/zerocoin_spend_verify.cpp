// Verification of a coin spend from peer bytes against the accumulator of the model's
// first spend (the seed corpus holds that spend): it returns true or false and never
// throws, whatever the numbers.
#include "streams.h"
#include "version.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/coinspend.h"
#include "zerocoinfuzz.h"

#include "test/data/zerocoin_vectors.h"

#include <cstdint>
#include <ios>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ZerocoinFuzzSetup& setup = GetZerocoinFuzzSetup();
    static const zerocoin::Accumulator accumulator = [&setup] {
        CBigNum value;
        value.SetHex(zerocoinSpendVectors[0].accumulator);
        return zerocoin::Accumulator(setup.v2, ZQ_TEN, value);
    }();
    CDataStream ss(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data + size), SER_TYPE_NETWORK,
                   NETWORK_PROTOCOL_VERSION);
    try {
        const zerocoin::CoinSpend spend(setup.v2, setup.v2, ss);
        (void)spend.Verify(accumulator, true);
        (void)spend.Verify(accumulator, false);
    } catch (const std::ios_base::failure&) {
    }
    return 0;
}
