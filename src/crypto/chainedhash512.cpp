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

} // namespace

uint256 ChainedHash512(const void* pbegin, const void* pend)
{
    const unsigned char* begin = static_cast<const unsigned char*>(pbegin);
    const size_t len = static_cast<size_t>(static_cast<const unsigned char*>(pend) - begin);
    if (len == 0) begin = &EMPTY_INPUT;

    Blake512Context blake;
    Bmw512Context bmw;
    Groestl512Context groestl;
    Jh512Context jh;
    Keccak512Context keccak;
    Skein512Context skein;
    uint512 d[9];

    Blake512Init(blake);
    Blake512Update(blake, begin, len);
    Blake512Close(blake, d[0].begin());

    Bmw512Init(bmw);
    Bmw512Update(bmw, d[0].begin(), 64);
    Bmw512Close(bmw, d[1].begin());

    if (SelectsFirst(d[1])) {
        Groestl512Init(groestl);
        Groestl512Update(groestl, d[1].begin(), 64);
        Groestl512Close(groestl, d[2].begin());
    } else {
        Skein512Init(skein);
        Skein512Update(skein, d[1].begin(), 64);
        Skein512Close(skein, d[2].begin());
    }

    Groestl512Init(groestl);
    Groestl512Update(groestl, d[2].begin(), 64);
    Groestl512Close(groestl, d[3].begin());

    Jh512Init(jh);
    Jh512Update(jh, d[3].begin(), 64);
    Jh512Close(jh, d[4].begin());

    if (SelectsFirst(d[4])) {
        Blake512Init(blake);
        Blake512Update(blake, d[4].begin(), 64);
        Blake512Close(blake, d[5].begin());
    } else {
        Bmw512Init(bmw);
        Bmw512Update(bmw, d[4].begin(), 64);
        Bmw512Close(bmw, d[5].begin());
    }

    Keccak512Init(keccak);
    Keccak512Update(keccak, d[5].begin(), 64);
    Keccak512Close(keccak, d[6].begin());

    Skein512Init(skein);
    Skein512Update(skein, d[6].begin(), 64);
    Skein512Close(skein, d[7].begin());

    if (SelectsFirst(d[7])) {
        Keccak512Init(keccak);
        Keccak512Update(keccak, d[7].begin(), 64);
        Keccak512Close(keccak, d[8].begin());
    } else {
        Jh512Init(jh);
        Jh512Update(jh, d[7].begin(), 64);
        Jh512Close(jh, d[8].begin());
    }

    return d[8].Truncate256();
}
