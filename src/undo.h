#ifndef ZELQUENT_UNDO_H
#define ZELQUENT_UNDO_H

// What spending outputs leaves behind, so that disconnecting a block can restore them.

#include <cstdint>
#include <vector>

#include "compressor.h"
#include "primitives/transaction.h"
#include "serialize.h"

// One spent output. The record's flags, height and version are kept only by the spend
// that emptied the record (height 0 otherwise), since only then must the record be rebuilt.
//
// Stored as VarInt(nHeight * 4 + fCoinBase * 2 + fCoinStake), then VarInt(nVersion) when
// nHeight is not 0, then the compressed output.
class CTxInUndo
{
public:
    CTxOut txout;
    bool fCoinBase;
    bool fCoinStake;
    uint32_t nHeight;
    int nVersion;

    CTxInUndo() : txout(), fCoinBase(false), fCoinStake(false), nHeight(0), nVersion(0) {}
    CTxInUndo(const CTxOut& txoutIn, bool fCoinBaseIn = false, bool fCoinStakeIn = false,
              uint32_t nHeightIn = 0, int nVersionIn = 0)
        : txout(txoutIn), fCoinBase(fCoinBaseIn), fCoinStake(fCoinStakeIn), nHeight(nHeightIn), nVersion(nVersionIn)
    {
    }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const uint32_t nCode = nHeight * 4 + (fCoinBase ? 2 : 0) + (fCoinStake ? 1 : 0);
        WriteVarInt(s, nCode);
        if (nHeight > 0) {
            const int32_t nVer = nVersion;
            WriteVarInt(s, nVer);
        }
        ::Serialize(s, CTxOutCompressor(const_cast<CTxOut&>(txout)));
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        const uint32_t nCode = ReadVarInt<uint32_t>(s);
        nHeight = nCode / 4;
        fCoinBase = (nCode & 2) != 0;
        fCoinStake = (nCode & 1) != 0;
        if (nHeight > 0)
            nVersion = ReadVarInt<int32_t>(s);
        CTxOutCompressor compressor(txout);
        ::Unserialize(s, compressor);
    }
};

// The undo entries of one transaction, one per input in input order.
class CTxUndo
{
public:
    std::vector<CTxInUndo> vprevout;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vprevout);
    }
};

#endif // ZELQUENT_UNDO_H
