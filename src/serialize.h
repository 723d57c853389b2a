#ifndef ZELQUENT_SERIALIZE_H
#define ZELQUENT_SERIALIZE_H

// The one set of rules by which everything the node hashes, stores or sends is turned
// into bytes and read back.
//
// A stream is any class with
//     void write(const char* p, size_t n);   // append n bytes
//     void read(char* p, size_t n);          // take the next n bytes or throw
//     int GetType() const;  int GetVersion() const;
// and values are written with ::Serialize(stream, value) / read with
// ::Unserialize(stream, value) (the streams' operator<< and operator>> call these).
//
// A structure describes its fields once:
//
//     class CThing {
//     public:
//         int32_t nA; std::vector<unsigned char> vchB;
//         ADD_SERIALIZE_METHODS;
//         template <typename Stream, typename Operation>
//         inline void SerializationOp(Stream& s, Operation ser_action) {
//             READWRITE(nA, vchB);
//             if (ser_action.ForRead()) { ... }
//         }
//     };
//
// or defines `template<typename Stream> void Serialize(Stream&) const` and
// `template<typename Stream> void Unserialize(Stream&)` itself.

#include <endian.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "uint256.h"

// The largest count or length a compact size may carry when read; also bounds a P2P payload.
static constexpr uint64_t MAX_SIZE = 0x02000000;

// Vectors are grown in steps of at most this many bytes while reading, so a forged count
// costs bounded memory before the data runs out.
static constexpr size_t MAX_VECTOR_CHUNK_BYTES = 5000000;

// Serialization types: bit flags a format may test.
static constexpr int SER_TYPE_NETWORK = (1 << 0);
static constexpr int SER_TYPE_DISK = (1 << 1);
static constexpr int SER_TYPE_HASH = (1 << 2);

// Every serialization failure is the standard I/O-stream failure (category iostream,
// code 1) carrying one fixed text; the P2P handler looks for words inside it.
[[noreturn]] inline void ThrowStreamFailure(const char* pszMessage)
{
    throw std::ios_base::failure(pszMessage);
}

// ---------------------------------------------------------------------------------------
// Fixed-width little-endian integers
// ---------------------------------------------------------------------------------------

template <typename Stream>
inline void SerWriteLE8(Stream& s, uint8_t v)
{
    s.write(reinterpret_cast<const char*>(&v), 1);
}
template <typename Stream>
inline void SerWriteLE16(Stream& s, uint16_t v)
{
    v = htole16(v);
    s.write(reinterpret_cast<const char*>(&v), 2);
}
template <typename Stream>
inline void SerWriteLE32(Stream& s, uint32_t v)
{
    v = htole32(v);
    s.write(reinterpret_cast<const char*>(&v), 4);
}
template <typename Stream>
inline void SerWriteLE64(Stream& s, uint64_t v)
{
    v = htole64(v);
    s.write(reinterpret_cast<const char*>(&v), 8);
}
template <typename Stream>
inline uint8_t SerReadLE8(Stream& s)
{
    uint8_t v;
    s.read(reinterpret_cast<char*>(&v), 1);
    return v;
}
template <typename Stream>
inline uint16_t SerReadLE16(Stream& s)
{
    uint16_t v;
    s.read(reinterpret_cast<char*>(&v), 2);
    return le16toh(v);
}
template <typename Stream>
inline uint32_t SerReadLE32(Stream& s)
{
    uint32_t v;
    s.read(reinterpret_cast<char*>(&v), 4);
    return le32toh(v);
}
template <typename Stream>
inline uint64_t SerReadLE64(Stream& s)
{
    uint64_t v;
    s.read(reinterpret_cast<char*>(&v), 8);
    return le64toh(v);
}

namespace serdetail {
// Writes/reads an integer of any standard type through the fixed width of its size,
// in two's complement.
template <typename Stream, typename I>
inline void WriteInt(Stream& s, I v)
{
    static_assert(std::is_integral<I>::value, "integers only");
    using U = typename std::make_unsigned<I>::type;
    const U u = static_cast<U>(v);
    if constexpr (sizeof(I) == 1) SerWriteLE8(s, uint8_t(u));
    else if constexpr (sizeof(I) == 2) SerWriteLE16(s, uint16_t(u));
    else if constexpr (sizeof(I) == 4) SerWriteLE32(s, uint32_t(u));
    else {
        static_assert(sizeof(I) == 8, "unsupported integer width");
        SerWriteLE64(s, uint64_t(u));
    }
}
template <typename Stream, typename I>
inline void ReadInt(Stream& s, I& v)
{
    static_assert(std::is_integral<I>::value, "integers only");
    using U = typename std::make_unsigned<I>::type;
    if constexpr (sizeof(I) == 1) v = static_cast<I>(static_cast<U>(SerReadLE8(s)));
    else if constexpr (sizeof(I) == 2) v = static_cast<I>(static_cast<U>(SerReadLE16(s)));
    else if constexpr (sizeof(I) == 4) v = static_cast<I>(static_cast<U>(SerReadLE32(s)));
    else {
        static_assert(sizeof(I) == 8, "unsupported integer width");
        v = static_cast<I>(static_cast<U>(SerReadLE64(s)));
    }
}
} // namespace serdetail

// clang-format off
template <typename Stream> inline void Serialize(Stream& s, char a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, signed char a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, unsigned char a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, short a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, unsigned short a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, int a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, unsigned int a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, long a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, unsigned long a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, long long a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Serialize(Stream& s, unsigned long long a) { serdetail::WriteInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, char& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, signed char& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, unsigned char& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, short& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, unsigned short& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, int& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, unsigned int& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, long& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, unsigned long& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, long long& a) { serdetail::ReadInt(s, a); }
template <typename Stream> inline void Unserialize(Stream& s, unsigned long long& a) { serdetail::ReadInt(s, a); }
// clang-format on

// bool: one byte, 0 or 1.
template <typename Stream>
inline void Serialize(Stream& s, bool a)
{
    SerWriteLE8(s, a ? 1 : 0);
}
template <typename Stream>
inline void Unserialize(Stream& s, bool& a)
{
    a = SerReadLE8(s) != 0;
}

// double: its IEEE-754 bit image, 8 bytes little endian (the fee estimates store these).
template <typename Stream>
inline void Serialize(Stream& s, double a)
{
    uint64_t v;
    static_assert(sizeof(v) == sizeof(a), "double must be 64-bit");
    std::memcpy(&v, &a, sizeof(v));
    SerWriteLE64(s, v);
}
template <typename Stream>
inline void Unserialize(Stream& s, double& a)
{
    const uint64_t v = SerReadLE64(s);
    std::memcpy(&a, &v, sizeof(v));
}

// A fixed-size byte array: its bytes, no length.
template <typename Stream, size_t N>
inline void Serialize(Stream& s, const unsigned char (&a)[N])
{
    s.write(reinterpret_cast<const char*>(a), N);
}
template <typename Stream, size_t N>
inline void Unserialize(Stream& s, unsigned char (&a)[N])
{
    s.read(reinterpret_cast<char*>(a), N);
}

// ---------------------------------------------------------------------------------------
// Compact size
// ---------------------------------------------------------------------------------------

// Number of bytes the compact size of n occupies: 1, 3, 5 or 9.
inline unsigned int GetSizeOfCompactSize(uint64_t n)
{
    if (n < 253) return 1;
    if (n <= 0xFFFF) return 3;
    if (n <= 0xFFFFFFFFULL) return 5;
    return 9;
}

template <typename Stream>
void WriteCompactSize(Stream& s, uint64_t n)
{
    if (n < 253) {
        SerWriteLE8(s, uint8_t(n));
    } else if (n <= 0xFFFF) {
        SerWriteLE8(s, 253);
        SerWriteLE16(s, uint16_t(n));
    } else if (n <= 0xFFFFFFFFULL) {
        SerWriteLE8(s, 254);
        SerWriteLE32(s, uint32_t(n));
    } else {
        SerWriteLE8(s, 255);
        SerWriteLE64(s, n);
    }
}

// Accepts only the shortest form, and nothing above MAX_SIZE; the canonical-form test
// comes before the size test.
template <typename Stream>
uint64_t ReadCompactSize(Stream& s)
{
    const uint8_t chSize = SerReadLE8(s);
    uint64_t nSize;
    if (chSize < 253) {
        nSize = chSize;
    } else if (chSize == 253) {
        nSize = SerReadLE16(s);
        if (nSize < 253) ThrowStreamFailure("non-canonical ReadCompactSize()");
    } else if (chSize == 254) {
        nSize = SerReadLE32(s);
        if (nSize < 0x10000U) ThrowStreamFailure("non-canonical ReadCompactSize()");
    } else {
        nSize = SerReadLE64(s);
        if (nSize < 0x100000000ULL) ThrowStreamFailure("non-canonical ReadCompactSize()");
    }
    if (nSize > MAX_SIZE) ThrowStreamFailure("ReadCompactSize() : size too large");
    return nSize;
}

// ---------------------------------------------------------------------------------------
// VarInt: base 128, most significant digit first, every digit but the last stored one
// less than its value (so no value has two encodings). Written for int32, uint32 and
// uint64 values.
//
// A negative signed value has no form of its own: it is written as the VarInt of its
// two's-complement image in the unsigned type of the same width, and read back through
// that same width, so every value round-trips and non-negative values keep their form.
// ---------------------------------------------------------------------------------------

template <typename I>
inline unsigned int GetSizeOfVarInt(I n)
{
    static_assert(std::is_integral<I>::value && (sizeof(I) == 4 || sizeof(I) == 8),
                  "VarInt of 32- or 64-bit integers only");
    using U = typename std::make_unsigned<I>::type;
    U v = static_cast<U>(n);
    unsigned int nRet = 1;
    while (v > 0x7F) {
        v = (v >> 7) - 1;
        ++nRet;
    }
    return nRet;
}

template <typename Stream, typename I>
void WriteVarInt(Stream& s, I n)
{
    static_assert(std::is_integral<I>::value && (sizeof(I) == 4 || sizeof(I) == 8),
                  "VarInt of 32- or 64-bit integers only");
    using U = typename std::make_unsigned<I>::type;
    U v = static_cast<U>(n);
    unsigned char tmp[(sizeof(U) * 8 + 6) / 7];
    size_t len = 0;
    tmp[len] = static_cast<unsigned char>(v & 0x7F); // the last digit, without the top bit
    while (v > 0x7F) {
        v = (v >> 7) - 1;
        tmp[++len] = static_cast<unsigned char>((v & 0x7F) | 0x80);
    }
    // Built least significant digit first; written most significant first.
    unsigned char out[sizeof(tmp)];
    for (size_t i = 0; i <= len; ++i)
        out[i] = tmp[len - i];
    s.write(reinterpret_cast<const char*>(out), len + 1);
}

// Arithmetic in the variant's width wraps silently: there is no overflow test.
template <typename I, typename Stream>
I ReadVarInt(Stream& s)
{
    static_assert(std::is_integral<I>::value && (sizeof(I) == 4 || sizeof(I) == 8),
                  "VarInt of 32- or 64-bit integers only");
    using U = typename std::make_unsigned<I>::type;
    U n = 0;
    while (true) {
        const uint8_t ch = SerReadLE8(s);
        n = static_cast<U>((n << 7) | (ch & 0x7F));
        if (!(ch & 0x80)) return static_cast<I>(n);
        ++n;
    }
}

// ---------------------------------------------------------------------------------------
// Wrappers used inside field lists
// ---------------------------------------------------------------------------------------

// A field written as a VarInt: READWRITE(VARINT(nHeight)).
template <typename I>
class CVarInt
{
    I& n;

public:
    explicit CVarInt(I& nIn) : n(nIn) {}
    template <typename Stream>
    void Serialize(Stream& s) const { WriteVarInt(s, n); }
    template <typename Stream>
    void Unserialize(Stream& s) { n = ReadVarInt<I>(s); }
};
template <typename I>
inline CVarInt<I> WrapVarInt(I& n) { return CVarInt<I>(n); }
template <typename I>
inline CVarInt<I> WrapVarInt(const I& n) { return CVarInt<I>(const_cast<I&>(n)); }
#define VARINT(obj) WrapVarInt(obj)

// A field written as a compact size: READWRITE(COMPACTSIZE(nCount)).
template <typename I>
class CCompactSizeField
{
    I& n;

public:
    explicit CCompactSizeField(I& nIn) : n(nIn) {}
    template <typename Stream>
    void Serialize(Stream& s) const { WriteCompactSize(s, static_cast<uint64_t>(n)); }
    template <typename Stream>
    void Unserialize(Stream& s) { n = static_cast<I>(ReadCompactSize(s)); }
};
template <typename I>
inline CCompactSizeField<I> WrapCompactSize(const I& n) { return CCompactSizeField<I>(const_cast<I&>(n)); }
#define COMPACTSIZE(obj) WrapCompactSize(obj)

// A raw run of bytes, no length: READWRITE(FLATDATA(pchMessageStart)).
class CFlatData
{
    char* pBegin;
    char* pEnd;

public:
    CFlatData(void* pBeginIn, void* pEndIn)
        : pBegin(static_cast<char*>(pBeginIn)), pEnd(static_cast<char*>(pEndIn)) {}
    template <typename Stream>
    void Serialize(Stream& s) const { s.write(pBegin, size_t(pEnd - pBegin)); }
    template <typename Stream>
    void Unserialize(Stream& s) { s.read(pBegin, size_t(pEnd - pBegin)); }
};
#define FLATDATA(obj) CFlatData(const_cast<void*>(static_cast<const void*>(&(obj))), \
                                const_cast<void*>(static_cast<const void*>(&(obj) + 1)))

// A string whose reader refuses a length above its limit; a length equal to the
// limit is accepted. Written exactly as a string.
class LimitedString
{
    std::string& str;
    size_t nLimit;

public:
    LimitedString(std::string& strIn, size_t nLimitIn) : str(strIn), nLimit(nLimitIn) {}
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        WriteCompactSize(s, str.size());
        if (!str.empty()) s.write(str.data(), str.size());
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        const uint64_t n = ReadCompactSize(s);
        if (n > nLimit) ThrowStreamFailure("String length limit exceeded");
        str.resize(n);
        if (n != 0) s.read(&str[0], n);
    }
};
#define LIMITED_STRING(obj, n) LimitedString(const_cast<std::string&>(obj), (n))

// ---------------------------------------------------------------------------------------
// Containers (declared first so nested containers find each other)
// ---------------------------------------------------------------------------------------

template <typename Stream, typename Tr, typename A> void Serialize(Stream& s, const std::basic_string<char, Tr, A>& str);
template <typename Stream, typename Tr, typename A> void Unserialize(Stream& s, std::basic_string<char, Tr, A>& str);
template <typename Stream, typename T, typename A> void Serialize(Stream& s, const std::vector<T, A>& v);
template <typename Stream, typename T, typename A> void Unserialize(Stream& s, std::vector<T, A>& v);
template <typename Stream, typename K, typename V> void Serialize(Stream& s, const std::pair<K, V>& item);
template <typename Stream, typename K, typename V> void Unserialize(Stream& s, std::pair<K, V>& item);
template <typename Stream, typename K, typename V, typename C, typename A> void Serialize(Stream& s, const std::map<K, V, C, A>& m);
template <typename Stream, typename K, typename V, typename C, typename A> void Unserialize(Stream& s, std::map<K, V, C, A>& m);
template <typename Stream, typename K, typename C, typename A> void Serialize(Stream& s, const std::set<K, C, A>& m);
template <typename Stream, typename K, typename C, typename A> void Unserialize(Stream& s, std::set<K, C, A>& m);

namespace serdetail {
// uint160, uint256, uint512 and the ids derived from them (key and script ids).
template <typename T>
struct IsBaseUint : std::integral_constant<bool, std::is_base_of<base_uint<160>, T>::value ||
                                                     std::is_base_of<base_uint<256>, T>::value ||
                                                     std::is_base_of<base_uint<512>, T>::value> {};
} // namespace serdetail

// Anything else is either a fixed-width unsigned integer, written as its byte image
// (least significant byte first, no length), or a structure with its own
// Serialize/Unserialize members.
template <typename Stream, typename T>
inline void Serialize(Stream& s, const T& a)
{
    if constexpr (serdetail::IsBaseUint<T>::value)
        s.write(reinterpret_cast<const char*>(a.begin()), a.size());
    else
        a.Serialize(s);
}
template <typename Stream, typename T>
inline void Unserialize(Stream& s, T&& a)
{
    if constexpr (serdetail::IsBaseUint<typename std::remove_reference<T>::type>::value)
        s.read(reinterpret_cast<char*>(a.begin()), a.size());
    else
        a.Unserialize(s);
}

namespace serdetail {
template <typename T>
struct IsByte : std::integral_constant<bool, std::is_same<T, unsigned char>::value ||
                                                 std::is_same<T, char>::value ||
                                                 std::is_same<T, signed char>::value> {};
} // namespace serdetail

// Byte vectors and strings: compact size n, then the n bytes.
template <typename Stream, typename V>
void SerializeByteVector(Stream& s, const V& v)
{
    WriteCompactSize(s, v.size());
    if (!v.empty()) s.write(reinterpret_cast<const char*>(v.data()), v.size());
}

// Grows the vector in chunks so that a forged length allocates at most
// MAX_VECTOR_CHUNK_BYTES beyond the bytes actually present.
template <typename Stream, typename V>
void UnserializeByteVector(Stream& s, V& v)
{
    v.clear();
    const uint64_t n = ReadCompactSize(s);
    uint64_t i = 0;
    while (i < n) {
        const uint64_t chunk = std::min<uint64_t>(n - i, MAX_VECTOR_CHUNK_BYTES);
        v.resize(i + chunk);
        s.read(reinterpret_cast<char*>(v.data() + i), chunk);
        i += chunk;
    }
}

template <typename Stream, typename Tr, typename A>
void UnserializeString(Stream& s, std::basic_string<char, Tr, A>& str)
{
    const uint64_t n = ReadCompactSize(s);
    str.resize(n);
    if (n != 0) s.read(&str[0], n);
}

template <typename Stream, typename Tr, typename A>
void Serialize(Stream& s, const std::basic_string<char, Tr, A>& str)
{
    WriteCompactSize(s, str.size());
    if (!str.empty()) s.write(str.data(), str.size());
}
template <typename Stream, typename Tr, typename A>
void Unserialize(Stream& s, std::basic_string<char, Tr, A>& str)
{
    UnserializeString(s, str);
}

template <typename Stream, typename T, typename A>
void Serialize(Stream& s, const std::vector<T, A>& v)
{
    if constexpr (serdetail::IsByte<T>::value) {
        SerializeByteVector(s, v);
    } else {
        WriteCompactSize(s, v.size());
        for (const T& item : v)
            ::Serialize(s, item);
    }
}

template <typename Stream, typename T, typename A>
void Unserialize(Stream& s, std::vector<T, A>& v)
{
    if constexpr (serdetail::IsByte<T>::value) {
        UnserializeByteVector(s, v);
    } else {
        // Grow by at most MAX_VECTOR_CHUNK_BYTES of elements at a time, reading each
        // step before taking the next.
        v.clear();
        const uint64_t n = ReadCompactSize(s);
        const uint64_t nStep = std::max<uint64_t>(1, MAX_VECTOR_CHUNK_BYTES / sizeof(T));
        uint64_t i = 0;
        while (i < n) {
            const uint64_t mid = std::min(i + nStep, n);
            v.resize(mid);
            for (; i < mid; ++i)
                ::Unserialize(s, v[i]);
        }
    }
}

template <typename Stream, typename K, typename V>
void Serialize(Stream& s, const std::pair<K, V>& item)
{
    ::Serialize(s, item.first);
    ::Serialize(s, item.second);
}
template <typename Stream, typename K, typename V>
void Unserialize(Stream& s, std::pair<K, V>& item)
{
    ::Unserialize(s, item.first);
    ::Unserialize(s, item.second);
}

// Maps: count, then key and value of each entry in ascending key order.
template <typename Stream, typename M>
void SerializeMap(Stream& s, const M& m)
{
    WriteCompactSize(s, m.size());
    for (const auto& entry : m) {
        ::Serialize(s, entry.first);
        ::Serialize(s, entry.second);
    }
}

// A key that comes twice keeps its first value.
template <typename Stream, typename M>
void UnserializeMap(Stream& s, M& m)
{
    m.clear();
    const uint64_t n = ReadCompactSize(s);
    auto hint = m.begin();
    for (uint64_t i = 0; i < n; ++i) {
        std::pair<typename M::key_type, typename M::mapped_type> entry;
        ::Unserialize(s, entry.first);
        ::Unserialize(s, entry.second);
        hint = m.insert(hint, std::move(entry));
    }
}

template <typename Stream, typename K, typename V, typename C, typename A>
void Serialize(Stream& s, const std::map<K, V, C, A>& m)
{
    SerializeMap(s, m);
}
template <typename Stream, typename K, typename V, typename C, typename A>
void Unserialize(Stream& s, std::map<K, V, C, A>& m)
{
    UnserializeMap(s, m);
}

template <typename Stream>
inline void SerializeStringMap(Stream& s, const std::map<std::string, std::string>& m)
{
    SerializeMap(s, m);
}
template <typename Stream>
inline void UnserializeStringMap(Stream& s, std::map<std::string, std::string>& m)
{
    UnserializeMap(s, m);
}

// Sets: count, then the elements in ascending order; a repeated element is dropped.
template <typename Stream, typename K, typename C, typename A>
void Serialize(Stream& s, const std::set<K, C, A>& m)
{
    WriteCompactSize(s, m.size());
    for (const K& key : m)
        ::Serialize(s, key);
}
template <typename Stream, typename K, typename C, typename A>
void Unserialize(Stream& s, std::set<K, C, A>& m)
{
    m.clear();
    const uint64_t n = ReadCompactSize(s);
    auto hint = m.begin();
    for (uint64_t i = 0; i < n; ++i) {
        K key;
        ::Unserialize(s, key);
        hint = m.insert(hint, std::move(key));
    }
}

template <typename Stream>
inline void UnserializeStringSet(Stream& s, std::set<std::string>& m)
{
    ::Unserialize(s, m);
}

// ---------------------------------------------------------------------------------------
// Field lists
// ---------------------------------------------------------------------------------------

struct CSerActionSerialize {
    constexpr bool ForRead() const { return false; }
};
struct CSerActionUnserialize {
    constexpr bool ForRead() const { return true; }
};

template <typename Stream, typename... Args>
inline void SerReadWriteMany(Stream& s, CSerActionSerialize, const Args&... args)
{
    (::Serialize(s, args), ...);
}
template <typename Stream, typename... Args>
inline void SerReadWriteMany(Stream& s, CSerActionUnserialize, Args&&... args)
{
    (::Unserialize(s, args), ...);
}

#define READWRITE(...) (::SerReadWriteMany(s, ser_action, __VA_ARGS__))

// Gives a class Serialize/Unserialize members over its one SerializationOp field list.
#define ADD_SERIALIZE_METHODS                                                              \
    template <typename Stream>                                                             \
    void Serialize(Stream& s) const                                                        \
    {                                                                                      \
        using SelfType = typename std::remove_const<                                       \
            typename std::remove_pointer<decltype(this)>::type>::type;                     \
        const_cast<SelfType*>(this)->SerializationOp(s, CSerActionSerialize());            \
    }                                                                                      \
    template <typename Stream>                                                             \
    void Unserialize(Stream& s)                                                            \
    {                                                                                      \
        SerializationOp(s, CSerActionUnserialize());                                       \
    }

// ---------------------------------------------------------------------------------------
// Size counting
// ---------------------------------------------------------------------------------------

// Counts the bytes a serialization would produce, storing nothing. It carries a type and
// a version like any stream, for formats that test them.
class CSizeComputer
{
    uint64_t nSize = 0;
    const int nType;
    const int nVersion;

public:
    CSizeComputer(int nTypeIn, int nVersionIn) : nType(nTypeIn), nVersion(nVersionIn) {}

    void write(const char*, size_t n) { nSize += n; }
    // Adds n bytes without going through a serializer.
    void seek(size_t n) { nSize += n; }

    void AddCompactSize(uint64_t n) { nSize += GetSizeOfCompactSize(n); }
    template <typename V>
    void AddByteVector(const V& v)
    {
        nSize += GetSizeOfCompactSize(v.size()) + v.size();
    }

    template <typename T>
    CSizeComputer& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }

    uint64_t size() const { return nSize; }
    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }
};

// Appends the serialized bytes to a byte vector: one serialized image built where the
// full in-memory stream (streams.h) is not needed.
class CVectorWriter
{
    std::vector<unsigned char>& vch;
    const int nType;
    const int nVersion;

public:
    CVectorWriter(int nTypeIn, int nVersionIn, std::vector<unsigned char>& vchIn)
        : vch(vchIn), nType(nTypeIn), nVersion(nVersionIn) {}

    void write(const char* pch, size_t n)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(pch);
        vch.insert(vch.end(), p, p + n);
    }

    template <typename T>
    CVectorWriter& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }
};

// Compact sizes and VarInts are counted without building their bytes.
inline void WriteCompactSize(CSizeComputer& s, uint64_t n) { s.AddCompactSize(n); }
template <typename I>
inline void WriteVarInt(CSizeComputer& s, I n) { s.seek(GetSizeOfVarInt<I>(n)); }

template <typename T>
inline uint64_t GetSerializeSize(const T& obj, int nType, int nVersion)
{
    CSizeComputer s(nType, nVersion);
    ::Serialize(s, obj);
    return s.size();
}

template <typename Stream, typename T>
inline uint64_t GetSerializeSize(const Stream& s, const T& obj)
{
    return GetSerializeSize(obj, s.GetType(), s.GetVersion());
}

#endif // ZELQUENT_SERIALIZE_H
