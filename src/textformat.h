// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_TEXTFORMAT_H
#define ZELQUENT_TEXTFORMAT_H

// Type-safe printf-style formatting. The type of each argument decides how it is
// written; the conversion letter only adjusts the stream's state (base, case,
// floating-point style, width, fill, sign) for that argument. A format that does
// not fit its arguments raises std::runtime_error with a "textformat: " text.
//
// Argument kinds are chosen at compile time through textformat::ArgKind<T>. A type
// outside this library (the zerocoin big number, file-system paths in fileutil.h) adds
// its kind by specialising ArgKind next to its own definition, so this header never
// depends on it:
//
//   template <> struct textformat::ArgKind<CBigNum> : textformat::NoIntegerValue<CBigNum> {
//       static void Write(std::ostream& out, const char*, const CBigNum& bn) { out << bn.ToString(10); }
//   };

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace textformat {

// What the stream's own state cannot express; zero between conversions.
enum : uint32_t {
    CutToPrecision = 1u << 0,        // "s" with a precision
    BlankBeforePositive = 1u << 1,   // the space flag without "+"
    WidthFromArgument = 1u << 2,     // width written as "*"
    PrecisionFromArgument = 1u << 3, // precision written as ".*"
};

[[noreturn]] void ThrowCannotConvertToInt();

/** Writes literal text from pos on ("%%" as one "%"); returns the position of the
 *  "%" that opens the next conversion, or of the terminating zero. */
const char* WriteFormatLiteral(std::ostream& out, const char* pos);

/** Sets out's state and nExtraFlags from the spec at pos; returns the position just
 *  after the conversion letter. */
const char* ParseConversionSpec(std::ostream& out, uint32_t& nExtraFlags, const char* pos,
                                int32_t nWidthFromArg, int32_t nPrecisionFromArg);

/** Writes the remaining literal text; raises if a conversion remains. */
void CheckNoMoreSpecifiers(std::ostream& out, const char*& pos);

/** Under "%p" the address of the text, otherwise its characters up to the zero byte. */
void FormatCStringArg(std::ostream& out, const char* pszSpecEnd, const char* psz);

/** Clamped truncation toward zero, so that out-of-range doubles stay defined. */
int64_t DoubleToInt64TowardZero(double d);

/** Writes d as the stream would when its state is a plain one (no width, sign or point
 *  flags, the classic locale), by the shortest route; false, writing nothing, otherwise. */
bool WritePlainDouble(std::ostream& out, double d);

inline char ConversionLetter(const char* pszSpecEnd) { return pszSpecEnd[-1]; }

inline bool IsIntegerLetter(char c)
{
    return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X';
}

template <typename T>
struct DependentFalse : std::false_type {
};

/** Primary template: a type with no argument kind does not compile. */
template <typename T, typename Enable = void>
struct ArgKind {
    static_assert(DependentFalse<T>::value, "textformat: no argument kind for this type");
};

/** Base for kinds that have no integer value for a "*" width or precision. */
template <typename T>
struct NoIntegerValue {
    static constexpr bool fZeroTerminated = false;
    [[noreturn]] static int32_t ToInt(const T&) { ThrowCannotConvertToInt(); }
};

// Character array (string literal). Reading stops at the array's end even when the
// array holds no zero byte.
template <std::size_t N>
struct ArgKind<char[N]> {
    static constexpr bool fZeroTerminated = true;
    static const char* Text(const char (&a)[N]) { return a; }
    static std::size_t MaxLength() { return N; }
    static void Write(std::ostream& out, const char* pszSpecEnd, const char (&a)[N])
    {
        if (ConversionLetter(pszSpecEnd) == 'p') {
            out << static_cast<const void*>(a);
            return;
        }
        // Formatted, so that width and fill apply to the text as a whole.
        out << std::string_view(a, strnlen(a, N));
    }
    [[noreturn]] static int32_t ToInt(const char (&)[N]) { ThrowCannotConvertToInt(); }
};

// Pointer to zero-terminated 8-bit characters, signed or unsigned, const or not.
template <typename T>
struct ArgKind<T, std::enable_if_t<std::is_pointer_v<T> &&
                                   (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char> ||
                                    std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, signed char> ||
                                    std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, unsigned char>)>> {
    static constexpr bool fZeroTerminated = true;
    static const char* Text(T p) { return reinterpret_cast<const char*>(p); }
    static std::size_t MaxLength() { return static_cast<std::size_t>(-1); }
    static void Write(std::ostream& out, const char* pszSpecEnd, T p)
    {
        if (p == nullptr) {
            out.setstate(std::ios_base::badbit);
            return;
        }
        FormatCStringArg(out, pszSpecEnd, Text(p));
    }
    [[noreturn]] static int32_t ToInt(T) { ThrowCannotConvertToInt(); }
};

// Any other pointer: its address, whatever the letter.
template <typename T>
struct ArgKind<T, std::enable_if_t<std::is_pointer_v<T> &&
                                   !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char> &&
                                   !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, signed char> &&
                                   !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, unsigned char>>>
    : NoIntegerValue<T> {
    static void Write(std::ostream& out, const char*, T p) { out << reinterpret_cast<const void*>(p); }
};

// Text string: every byte, zero bytes included.
template <>
struct ArgKind<std::string> : NoIntegerValue<std::string> {
    static void Write(std::ostream& out, const char*, const std::string& s) { out << s; }
};

template <>
struct ArgKind<bool> {
    static constexpr bool fZeroTerminated = false;
    static void Write(std::ostream& out, const char* pszSpecEnd, bool f)
    {
        if (ConversionLetter(pszSpecEnd) == 'c')
            out << static_cast<char>(f);
        else
            out << f; // "s" set boolalpha
    }
    static int32_t ToInt(bool f) { return f ? 1 : 0; }
};

// Signed 8-bit characters: a number under the integer letters, else the character.
template <typename T>
struct ArgKind<T, std::enable_if_t<std::is_same_v<T, char> || std::is_same_v<T, signed char>>> {
    static constexpr bool fZeroTerminated = false;
    static void Write(std::ostream& out, const char* pszSpecEnd, T ch)
    {
        if (IsIntegerLetter(ConversionLetter(pszSpecEnd)))
            out << static_cast<int>(static_cast<signed char>(ch));
        else
            out << static_cast<char>(ch);
    }
    static int32_t ToInt(T ch) { return static_cast<signed char>(ch); }
};

template <>
struct ArgKind<unsigned char> {
    static constexpr bool fZeroTerminated = false;
    static void Write(std::ostream& out, const char* pszSpecEnd, unsigned char ch)
    {
        if (IsIntegerLetter(ConversionLetter(pszSpecEnd)))
            out << static_cast<unsigned int>(ch);
        else
            out << static_cast<char>(ch);
    }
    static int32_t ToInt(unsigned char ch) { return ch; }
};

template <typename T>
constexpr bool IsPlainInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                !std::is_same_v<T, char> && !std::is_same_v<T, signed char> &&
                                !std::is_same_v<T, unsigned char>;

// Integers and enumerations (the latter as signed 32-bit).
template <typename T>
struct ArgKind<T, std::enable_if_t<IsPlainInteger<T> || std::is_enum_v<T>>> {
    static constexpr bool fZeroTerminated = false;
    using Stored = std::conditional_t<std::is_enum_v<T>, int32_t, T>;
    static void Write(std::ostream& out, const char* pszSpecEnd, T v)
    {
        if (ConversionLetter(pszSpecEnd) == 'c')
            out << static_cast<char>(static_cast<unsigned char>(static_cast<Stored>(v)));
        else
            out << static_cast<Stored>(v);
    }
    static int32_t ToInt(T v) { return static_cast<int32_t>(static_cast<Stored>(v)); }
};

template <typename T>
struct ArgKind<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool fZeroTerminated = false;
    static void Write(std::ostream& out, const char* pszSpecEnd, T d)
    {
        if (ConversionLetter(pszSpecEnd) == 'c')
            out << static_cast<char>(static_cast<unsigned char>(DoubleToInt64TowardZero(d)));
        else if (!WritePlainDouble(out, static_cast<double>(d)))
            out << static_cast<double>(d);
    }
    static int32_t ToInt(T d)
    {
        const int64_t n = DoubleToInt64TowardZero(d);
        return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
    }
};

/** The state of one formatting call. */
class FormatCursor
{
public:
    FormatCursor(std::ostream& outIn, const char* pszFormat);
    ~FormatCursor();

    FormatCursor(const FormatCursor&) = delete;
    FormatCursor& operator=(const FormatCursor&) = delete;

    template <typename... Args>
    void WriteArgs(const Args&... args)
    {
        static_assert(sizeof...(Args) > 0, "a formatting call carries at least one argument");
        (WriteArg(args), ...);
        CheckNoMoreSpecifiers(out, pszPos);
    }

    template <typename T>
    void WriteArg(const T& value);

private:
    // Writes value through a scratch stream for the space flag and for a cut "s".
    using ScratchWriter = void (*)(std::ostream& scratch, const char* pszSpecEnd, const void* pValue, bool fCut,
                                   std::streamsize nPrecision);
    void WriteThroughScratch(const void* pValue, ScratchWriter writer);

    template <typename T>
    static void WriteToScratch(std::ostream& scratch, const char* pszSpecEnd, const void* pValue, bool fCut,
                               std::streamsize nPrecision);

    std::ostream& out;
    const char* pszPos;
    uint32_t nExtraFlags;
    bool fAwaitingWidth;
    bool fAwaitingPrecision;
    int32_t nWidthFromArg;
    int32_t nPrecisionFromArg;
    std::streamsize nSavedWidth;
    std::streamsize nSavedPrecision;
    std::ios_base::fmtflags nSavedFlags;
    char chSavedFill;
    const char* pszSpecEnd; // just after the current spec's conversion letter
};

template <typename T>
void FormatCursor::WriteToScratch(std::ostream& scratch, const char* pszSpecEnd, const void* pValue, bool fCut,
                                  std::streamsize nPrecision)
{
    using Kind = ArgKind<T>;
    const T& value = *static_cast<const T*>(pValue);
    if constexpr (Kind::fZeroTerminated) {
        if (fCut) {
            // Never read past the precision: the text need not be terminated before it.
            if (nPrecision <= 0) return;
            std::size_t nMax = static_cast<std::size_t>(nPrecision);
            if (nMax > Kind::MaxLength()) nMax = Kind::MaxLength();
            const char* psz = Kind::Text(value);
            scratch.write(psz, static_cast<std::streamsize>(strnlen(psz, nMax)));
            return;
        }
    }
    Kind::Write(scratch, pszSpecEnd, value);
}

template <typename T>
void FormatCursor::WriteArg(const T& value)
{
    using Kind = ArgKind<T>;
    if (nExtraFlags == 0 && !fAwaitingWidth && !fAwaitingPrecision) {
        pszPos = WriteFormatLiteral(out, pszPos);
        pszSpecEnd = ParseConversionSpec(out, nExtraFlags, pszPos, 0, 0);
        fAwaitingWidth = (nExtraFlags & WidthFromArgument) != 0;
        fAwaitingPrecision = (nExtraFlags & PrecisionFromArgument) != 0;
    }
    if (nExtraFlags & (WidthFromArgument | PrecisionFromArgument)) {
        if (fAwaitingWidth) {
            nWidthFromArg = Kind::ToInt(value);
            fAwaitingWidth = false;
            return;
        }
        if (fAwaitingPrecision) {
            nPrecisionFromArg = Kind::ToInt(value);
            fAwaitingPrecision = false;
            return;
        }
        pszSpecEnd = ParseConversionSpec(out, nExtraFlags, pszPos, nWidthFromArg, nPrecisionFromArg);
    }

    bool fNullText = false;
    if constexpr (Kind::fZeroTerminated) fNullText = Kind::Text(value) == nullptr;
    if (fNullText) {
        // A null text writes nothing and stops all further output, under every spec.
        out.setstate(std::ios_base::badbit);
    } else if ((nExtraFlags & (BlankBeforePositive | CutToPrecision)) == 0) {
        Kind::Write(out, pszSpecEnd, value);
    } else {
        WriteThroughScratch(&value, &WriteToScratch<T>);
    }
    nExtraFlags = 0;
    pszPos = pszSpecEnd;
}

template <typename T1, typename... Args>
void FormatToStream(std::ostream& out, const char* pszFormat, const T1& arg1, const Args&... args)
{
    FormatCursor cursor(out, pszFormat);
    cursor.WriteArgs(arg1, args...);
}

/**
 * The string stream of one FormatToString call: the thread's own, reset to a new stream's
 * state, unless another call on the thread holds it (an argument that formats while it is
 * written) or the thread is ending; then a stream of its own. Building a stream costs
 * more than most formatting does.
 */
class StringStreamLease
{
public:
    StringStreamLease();
    ~StringStreamLease();

    StringStreamLease(const StringStreamLease&) = delete;
    StringStreamLease& operator=(const StringStreamLease&) = delete;

    std::ostringstream& Stream() { return *pStream; }

private:
    std::ostringstream* pStream;
    bool fThreadStream;
};

template <typename T1, typename... Args>
std::string FormatToString(const char* pszFormat, const T1& arg1, const Args&... args)
{
    StringStreamLease lease;
    FormatToStream(lease.Stream(), pszFormat, arg1, args...);
    return lease.Stream().str();
}

/** Of a text-string format, its characters up to the first zero byte are the format. */
template <typename T1, typename... Args>
std::string FormatToString(const std::string& strFormat, const T1& arg1, const Args&... args)
{
    return FormatToString(strFormat.c_str(), arg1, args...);
}

} // namespace textformat

using textformat::FormatToStream;
using textformat::FormatToString;

#endif // ZELQUENT_TEXTFORMAT_H
