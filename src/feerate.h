#ifndef ZELQUENT_FEERATE_H
#define ZELQUENT_FEERATE_H

#include <cstddef>
#include <string>

#include "amount.h"
#include "serialize.h"

// A fee rate: base units per 1,000 bytes. Serialized as that one int64.
class CFeeRate
{
    CAmount nBaseUnitsPerK = 0;

public:
    CFeeRate() {}
    explicit CFeeRate(const CAmount& nBaseUnitsPerKIn) : nBaseUnitsPerK(nBaseUnitsPerKIn) {}
    // The rate of a transaction of nSize bytes paying nFeePaid; 0 for size 0.
    CFeeRate(const CAmount& nFeePaid, size_t nSize);

    // The fee for nSize bytes; a positive rate never yields a zero fee.
    CAmount GetFee(size_t nSize) const;
    CAmount GetFeePerK() const { return nBaseUnitsPerK; }
    // "<coins>.<8 digits> ZELQ/kB"
    std::string ToString() const;

    friend bool operator<(const CFeeRate& a, const CFeeRate& b) { return a.nBaseUnitsPerK < b.nBaseUnitsPerK; }
    friend bool operator>(const CFeeRate& a, const CFeeRate& b) { return a.nBaseUnitsPerK > b.nBaseUnitsPerK; }
    friend bool operator==(const CFeeRate& a, const CFeeRate& b) { return a.nBaseUnitsPerK == b.nBaseUnitsPerK; }
    friend bool operator!=(const CFeeRate& a, const CFeeRate& b) { return a.nBaseUnitsPerK != b.nBaseUnitsPerK; }
    friend bool operator<=(const CFeeRate& a, const CFeeRate& b) { return a.nBaseUnitsPerK <= b.nBaseUnitsPerK; }
    friend bool operator>=(const CFeeRate& a, const CFeeRate& b) { return a.nBaseUnitsPerK >= b.nBaseUnitsPerK; }

    template <typename Stream>
    void Serialize(Stream& s) const { ::Serialize(s, nBaseUnitsPerK); }
    template <typename Stream>
    void Unserialize(Stream& s) { ::Unserialize(s, nBaseUnitsPerK); }
};

#endif // ZELQUENT_FEERATE_H
