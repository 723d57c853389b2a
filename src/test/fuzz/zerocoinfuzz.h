#ifndef ZELQUENT_TEST_FUZZ_ZEROCOINFUZZ_H
#define ZELQUENT_TEST_FUZZ_ZEROCOINFUZZ_H

// What the zerocoin fuzz targets share: the chain's parameter sets and a verification
// context, made once on the first input and constant afterwards, so no state passes
// from one input to the next.

#include "chainparams.h"
#include "pubkey.h"
#include "zerocoin/params.h"

struct ZerocoinFuzzSetup {
    CVerifyContextHandle verifyContext;
    const zerocoin::ZerocoinParams* v1 = Params(CBaseChainParams::MAIN).GetZerocoinParams(true);
    const zerocoin::ZerocoinParams* v2 = Params(CBaseChainParams::MAIN).GetZerocoinParams(false);
};

inline const ZerocoinFuzzSetup& GetZerocoinFuzzSetup()
{
    static const ZerocoinFuzzSetup setup;
    return setup;
}

#endif // ZELQUENT_TEST_FUZZ_ZEROCOINFUZZ_H
