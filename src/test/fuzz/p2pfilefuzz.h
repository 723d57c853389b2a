#ifndef ZELQUENT_TEST_FUZZ_P2PFILEFUZZ_H
#define ZELQUENT_TEST_FUZZ_P2PFILEFUZZ_H

// For the file readers: the main network selected once, and an input made into a whole
// file, the network's magic before it and a valid checksum after it, so the fuzzer works
// on the payload instead of guessing checksums.

#include "chainparams.h"
#include "hash.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline void SelectMainOnce()
{
    static const bool fDone = [] {
        SelectParams(CBaseChainParams::MAIN);
        return true;
    }();
    (void)fDone;
}

inline std::vector<char> EnvelopedFile(const uint8_t* data, size_t size)
{
    std::vector<char> vch(Params().MessageStart(), Params().MessageStart() + 4);
    vch.insert(vch.end(), reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    const uint256 hash = Hash(vch.data(), vch.data() + vch.size());
    vch.insert(vch.end(), hash.begin(), hash.begin() + 32);
    return vch;
}

#endif // ZELQUENT_TEST_FUZZ_P2PFILEFUZZ_H
