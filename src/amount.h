#ifndef ZELQUENT_AMOUNT_H
#define ZELQUENT_AMOUNT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "serialize.h"

// Coin amounts, counted in the smallest unit.
typedef int64_t CAmount;

static const CAmount COIN = 100000000;

// A fee rate: base units per 1,000 bytes. Serialized as that one int64.
class CFeeRate
{
    CAmount nSatoshisPerK = 0;

public:
    CFeeRate() {}
    explicit CFeeRate(const CAmount& nSatoshisPerKIn) : nSatoshisPerK(nSatoshisPerKIn) {}
    // The rate of a transaction of nSize bytes paying nFeePaid; 0 for size 0.
    CFeeRate(const CAmount& nFeePaid, size_t nSize);

    // The fee for nSize bytes; a positive rate never yields a zero fee.
    CAmount GetFee(size_t nSize) const;
    CAmount GetFeePerK() const { return nSatoshisPerK; }
    // "<coins>.<8 digits> ZELQ/kB"
    std::string ToString() const;

    friend bool operator<(const CFeeRate& a, const CFeeRate& b) { return a.nSatoshisPerK < b.nSatoshisPerK; }
    friend bool operator>(const CFeeRate& a, const CFeeRate& b) { return a.nSatoshisPerK > b.nSatoshisPerK; }
    friend bool operator==(const CFeeRate& a, const CFeeRate& b) { return a.nSatoshisPerK == b.nSatoshisPerK; }
    friend bool operator!=(const CFeeRate& a, const CFeeRate& b) { return a.nSatoshisPerK != b.nSatoshisPerK; }
    friend bool operator<=(const CFeeRate& a, const CFeeRate& b) { return a.nSatoshisPerK <= b.nSatoshisPerK; }
    friend bool operator>=(const CFeeRate& a, const CFeeRate& b) { return a.nSatoshisPerK >= b.nSatoshisPerK; }

    template <typename Stream>
    void Serialize(Stream& s) const { ::Serialize(s, nSatoshisPerK); }
    template <typename Stream>
    void Unserialize(Stream& s) { ::Unserialize(s, nSatoshisPerK); }
};

#endif // ZELQUENT_AMOUNT_H
