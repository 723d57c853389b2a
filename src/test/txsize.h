#ifndef ZELQUENT_TEST_TXSIZE_H
#define ZELQUENT_TEST_TXSIZE_H

#include "primitives/transaction.h"
#include "serialize.h"
#include "version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

inline uint64_t TxSize(const CMutableTransaction& mtx, int nVersion = NETWORK_PROTOCOL_VERSION)
{
    return ::GetSerializeSize(CTransaction(mtx), SER_TYPE_NETWORK, nVersion);
}

// Sets script (a member of mtx) to n filler bytes made by fill(n), choosing n so that mtx
// serializes to exactly nTarget bytes. Returns false when no length hits it.
template <typename Fill>
bool PadToSize(CMutableTransaction& mtx, CScript& script, uint64_t nTarget, Fill fill)
{
    script = fill(0);
    const uint64_t nBase = TxSize(mtx);
    if (nBase > nTarget)
        return false;
    size_t n = static_cast<size_t>(nTarget - nBase);
    for (int i = 0; i < 16; i++) {
        script = fill(n);
        const uint64_t nSize = TxSize(mtx);
        if (nSize == nTarget)
            return true;
        if (nSize > nTarget) {
            if (n == 0)
                return false;
            n -= static_cast<size_t>(std::min<uint64_t>(nSize - nTarget, n));
        } else {
            n += static_cast<size_t>(nTarget - nSize);
        }
    }
    return false;
}

// Grows mtx to exactly nTarget bytes and keeps it standard: inputs with push-only
// signature scripts of 1,569 bytes, then outputs paying scriptOut, then one short push in
// a last input. False when nTarget is not reachable that way.
inline bool GrowStandard(CMutableTransaction& mtx, uint64_t nTarget, const CScript& scriptOut)
{
    typedef std::vector<unsigned char> valtype;
    const CScript scriptBig = CScript() << valtype(520, 0) << valtype(520, 0) << valtype(520, 0);
    uint32_t n = 0;
    auto nextOutPoint = [&n]() {
        uint256 hash;
        *(hash.begin()) = 0xee;
        *(hash.begin() + 1) = static_cast<unsigned char>(n);
        *(hash.begin() + 2) = static_cast<unsigned char>(n >> 8);
        return COutPoint(hash, n++);
    };
    mtx.vin.emplace_back(nextOutPoint());
    const size_t nFine = mtx.vin.size() - 1;
    while (TxSize(mtx, 1) + 1612 + 40 <= nTarget)
        mtx.vin.emplace_back(nextOutPoint(), scriptBig);
    while (TxSize(mtx, 1) + 34 <= nTarget)
        mtx.vout.emplace_back(COIN, scriptOut);
    for (size_t r = 0; r < 76; r++) {
        mtx.vin[nFine].scriptSig = r == 0 ? CScript() : CScript() << valtype(r - 1, 0);
        if (TxSize(mtx, 1) == nTarget)
            return true;
    }
    return false;
}

// Raw filler: the script's bytes are all OP_NOP.
inline CScript NopScript(size_t n)
{
    const std::vector<unsigned char> v(n, static_cast<unsigned char>(OP_NOP));
    return CScript(v.data(), v.data() + v.size());
}

#endif // ZELQUENT_TEST_TXSIZE_H
