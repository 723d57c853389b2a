// A coin spend parsed from peer bytes with both parameter bindings: the parser either
// fails with the stream's error or yields a spend whose hash, text, serial checks and
// signature check run without crashing.
#include "streams.h"
#include "version.h"
#include "zerocoin/coinspend.h"
#include "zerocoinfuzz.h"

#include <cstdint>
#include <ios>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ZerocoinFuzzSetup& setup = GetZerocoinFuzzSetup();
    for (const zerocoin::ZerocoinParams* paramsCoin : {setup.v1, setup.v2}) {
        CDataStream ss(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data + size),
                       SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        try {
            const zerocoin::CoinSpend spend(paramsCoin, setup.v2, ss);
            (void)spend.GetSignatureHash();
            (void)spend.ToString();
            (void)spend.HasValidSerial(paramsCoin);
            (void)spend.ReducedSerial(paramsCoin);
            try {
                (void)spend.HasValidSignature();
            } catch (const zerocoin::InvalidSerialException&) {
            }
            CDataStream out(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
            out << spend;
        } catch (const std::ios_base::failure&) {
        }
    }
    return 0;
}
