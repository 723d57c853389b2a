#ifndef ZELQUENT_HASHWRITER_H
#define ZELQUENT_HASHWRITER_H

#include <cstddef>

#include "hash.h"
#include "serialize.h"
#include "uint256.h"
#include "version.h"

// A serialization stream that feeds everything written into SHA-256 as it goes (no copy
// of the bytes is kept) and yields the double SHA-256 of the whole stream.
class CHashWriter
{
    CHash256 ctx;
    const int nType;
    const int nVersion;

public:
    CHashWriter(int nTypeIn, int nVersionIn) : nType(nTypeIn), nVersion(nVersionIn) {}

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }

    void write(const char* pch, size_t n) { ctx.Write(reinterpret_cast<const unsigned char*>(pch), n); }

    // Double SHA-256 of everything written, digest bytes in order in the result's image.
    // The writer's context is left finished; write nothing after this.
    uint256 GetHash()
    {
        uint256 result;
        ctx.Finalize(result.begin());
        return result;
    }

    template <typename T>
    CHashWriter& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }
};

// The double SHA-256 of an object's serialization as the hashing type sees it: the id of
// transactions, blocks, outpoints, undo records and masternode messages.
template <typename T>
uint256 HashSerialized(const T& obj)
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << obj;
    return ss.GetHash();
}

#endif // ZELQUENT_HASHWRITER_H
