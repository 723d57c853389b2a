#ifndef ZELQUENT_COMPRESSOR_H
#define ZELQUENT_COMPRESSOR_H

// The compact stored form of unspent outputs, used by the coins records and the undo
// records: amounts become small integers that favour trailing decimal zeros, and the
// four common output-script shapes shrink to a code byte plus their 20- or 32-byte payload.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "primitives/transaction.h"
#include "script/script.h"
#include "serialize.h"

uint64_t CompressAmount(uint64_t n);
uint64_t DecompressAmount(uint64_t x);

// A view over one script that serializes it in compressed form.
//
//   code 0x00 + 20 bytes: pay to key id        (25-byte script)
//   code 0x01 + 20 bytes: pay to script id     (23-byte script)
//   code 0x02/0x03 + 32 bytes: pay to compressed key (35-byte script)
//   code 0x04/0x05 + 32 bytes: pay to uncompressed key, code = 4 + parity of y (67 bytes)
//   code n >= 6: any other script of n - 6 bytes, stored as it is
class CScriptCompressor
{
    // Codes below this one are the special forms.
    static constexpr unsigned int nSpecialScripts = 6;

    CScript& script;

public:
    explicit CScriptCompressor(CScript& scriptIn) : script(scriptIn) {}

    // The special form (code byte and payload) of the script, when it has one.
    bool Compress(std::vector<unsigned char>& out) const;
    // The payload length of special code n (20 or 32).
    static unsigned int GetSpecialSize(unsigned int nSize);
    // Rebuilds the script of special code n; false (script untouched) when the code is
    // unknown or the payload of an uncompressed key is not on the curve.
    bool Decompress(unsigned int nSize, const std::vector<unsigned char>& in);

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        std::vector<unsigned char> compr;
        if (Compress(compr)) {
            // The code byte doubles as the one-byte VarInt.
            s.write(reinterpret_cast<const char*>(compr.data()), compr.size());
            return;
        }
        const uint32_t nSize = static_cast<uint32_t>(script.size()) + nSpecialScripts;
        WriteVarInt(s, nSize);
        if (!script.empty())
            s.write(reinterpret_cast<const char*>(script.data()), script.size());
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        const uint32_t nSize = ReadVarInt<uint32_t>(s);
        if (nSize < nSpecialScripts) {
            std::vector<unsigned char> vch(GetSpecialSize(nSize), 0x00);
            s.read(reinterpret_cast<char*>(vch.data()), vch.size());
            // A payload that does not decompress leaves the script as it was.
            Decompress(nSize, vch);
            return;
        }
        // Grown in bounded steps, so a corrupt length costs bounded memory before the
        // record runs out.
        const size_t nLen = nSize - nSpecialScripts;
        script.clear();
        size_t nDone = 0;
        while (nDone < nLen) {
            const size_t nChunk = std::min(nLen - nDone, MAX_VECTOR_CHUNK_BYTES);
            script.resize(nDone + nChunk);
            s.read(reinterpret_cast<char*>(script.data() + nDone), nChunk);
            nDone += nChunk;
        }
    }
};

// A view over one output that serializes it compactly: the VarInt of the compressed
// amount, then the compressed script.
class CTxOutCompressor
{
    CTxOut& txout;

public:
    explicit CTxOutCompressor(CTxOut& txoutIn) : txout(txoutIn) {}

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const uint64_t nAmount = CompressAmount(static_cast<uint64_t>(txout.nValue));
        WriteVarInt(s, nAmount);
        ::Serialize(s, CScriptCompressor(txout.scriptPubKey));
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        txout.nValue = static_cast<CAmount>(DecompressAmount(ReadVarInt<uint64_t>(s)));
        CScriptCompressor cscript(txout.scriptPubKey);
        ::Unserialize(s, cscript);
    }
};

#endif // ZELQUENT_COMPRESSOR_H
