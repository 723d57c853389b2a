#include "crypto/chainedhash512.h"

#include "crypto/blake512.h"
#include "crypto/bmw512.h"
#include "crypto/groestl512.h"
#include "crypto/jh512.h"
#include "crypto/keccak512.h"
#include "crypto/skein512.h"

namespace {

// Stands in for the data of an empty range, so no pointer into the caller's memory is used.
const unsigned char EMPTY_INPUT = 0;

/** The selector test on a step's input digest: the uint512 ANDed with 8, i.e. bit 0x08 of byte 0. */
inline bool SelectsFirst(const uint512& d) { return (d.begin()[0] & 0x08) != 0; }

/** One step: the digest of len bytes at data under the hash Ctx. */
template <typename Ctx>
inline uint512 Digest(const unsigned char* data, size_t len)
{
    uint512 out;
    Ctx().Write(data, len).Finalize(out.begin());
    return out;
}

/** One step over the previous step's 64-byte digest. */
template <typename Ctx>
inline uint512 Digest(const uint512& in)
{
    return Digest<Ctx>(in.begin(), 64);
}

} // namespace

uint256 ChainedHash512(const void* pbegin, const void* pend)
{
    const unsigned char* begin = static_cast<const unsigned char*>(pbegin);
    const size_t len = static_cast<size_t>(static_cast<const unsigned char*>(pend) - begin);
    if (len == 0) begin = &EMPTY_INPUT;

    uint512 d[9];
    d[0] = Digest<CBlake512>(begin, len);
    d[1] = Digest<CBmw512>(d[0]);
    d[2] = SelectsFirst(d[1]) ? Digest<CGroestl512>(d[1]) : Digest<CSkein512>(d[1]);
    d[3] = Digest<CGroestl512>(d[2]);
    d[4] = Digest<CJh512>(d[3]);
    d[5] = SelectsFirst(d[4]) ? Digest<CBlake512>(d[4]) : Digest<CBmw512>(d[4]);
    d[6] = Digest<CKeccak512>(d[5]);
    d[7] = Digest<CSkein512>(d[6]);
    d[8] = SelectsFirst(d[7]) ? Digest<CKeccak512>(d[7]) : Digest<CJh512>(d[7]);
    return d[8].Truncate256();
}
