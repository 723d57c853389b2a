#ifndef ZELQUENT_BENCH_KEYIDSCRIPT_H
#define ZELQUENT_BENCH_KEYIDSCRIPT_H

#include "script/script.h"

#include <cstdint>
#include <vector>

/** A pay-to-key-id script, as most outputs of the chain are, its key id counting up from
 *  the salt's low byte so that records differ. */
inline CScript KeyIdScript(uint64_t nSalt)
{
    std::vector<unsigned char> v = {0x76, 0xa9, 0x14};
    for (int i = 0; i < 20; ++i)
        v.push_back(static_cast<unsigned char>(nSalt + i));
    v.push_back(0x88);
    v.push_back(0xac);
    return CScript(v.begin(), v.end());
}

#endif // ZELQUENT_BENCH_KEYIDSCRIPT_H
