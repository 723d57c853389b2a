// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "textformat.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <system_error>
#include <stdexcept>

namespace textformat {

namespace {

// Digit runs saturate here: a huge width or precision stays defined.
constexpr int32_t MAX_SPEC_NUMBER = 100000000;

// Returns the first character that is not a digit; without digits nValue is 0. The limit is tested
// before the multiplication, so the largest result is 999999999, which fits int32_t. Later digits
// are skipped but still consumed: "12345678901" gives 123456789.
const char* ParseDigits(const char* p, int32_t& nValue)
{
    nValue = 0;
    while (*p >= '0' && *p <= '9') {
        if (nValue < MAX_SPEC_NUMBER) nValue = nValue * 10 + (*p - '0');
        ++p;
    }
    return p;
}

// The thread's lent stream; plain values, so that they outlive every thread-local
// object with a destructor and a call made from one of those still works.
thread_local std::ostringstream* pThreadStream = nullptr;
// True while a lease holds the thread's stream. A lease made during that time, as when formatting
// one argument formats another string, gets a stream of its own.
thread_local bool fThreadStreamLent = false;
// Set once the thread's stream has been deleted, so that a late lease does not create another that
// nobody would delete.
thread_local bool fThreadStreamGone = false;

// Deletes the thread's stream at thread exit. The pointer and the flags have no destructor and can
// still be read afterwards.
struct ThreadStreamOwner {
    ~ThreadStreamOwner()
    {
        delete pThreadStream;
        pThreadStream = nullptr;
        fThreadStreamGone = true;
    }
};

} // namespace

StringStreamLease::StringStreamLease() : pStream(nullptr), fThreadStream(false)
{
    if (!fThreadStreamLent && !fThreadStreamGone) {
        if (pThreadStream == nullptr) {
            // Constructed when a thread first gets here, which registers its destructor for the
            // exit of that thread; threads that never lease a stream register nothing.
            thread_local ThreadStreamOwner owner;
            pThreadStream = new std::ostringstream();
        }
        // Marked as lent only after the allocation, so a throwing new leaves the flag clear.
        fThreadStreamLent = true;
        fThreadStream = true;
        pStream = pThreadStream;
    } else {
        pStream = new std::ostringstream();
    }
}

StringStreamLease::~StringStreamLease()
{
    if (!fThreadStream) {
        delete pStream;
        return;
    }
    // str() empties the text but keeps error bits and format settings, so these are put back one
    // by one to the defaults of a new stream. The lent flag is cleared last, when the stream is
    // ready for the next lease.
    pStream->str(std::string());
    pStream->clear();
    pStream->flags(std::ios_base::skipws | std::ios_base::dec);
    pStream->precision(6);
    pStream->width(0);
    pStream->fill(' ');
    fThreadStreamLent = false;
}

void ThrowCannotConvertToInt()
{
    throw std::runtime_error(
        "textformat: Cannot convert from argument type to integer for use as variable width or precision");
}

int64_t DoubleToInt64TowardZero(double d)
{
    // NaN compares false with both limits and needs its own test. The upper literal rounds to
    // 2^63, one above INT64_MAX, so >= catches every double whose cast would be undefined. Within
    // the limits the cast drops the fraction: -2.7 gives -2.
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// A short way for doubles that need no padding, forced sign, forced point or capitals. On false
// nothing has been written, so the caller can still send the value through the stream.
bool WritePlainDouble(std::ostream& out, double d)
{
    const std::ios_base::fmtflags flags = out.flags();
    if (out.width() != 0 || !std::isfinite(d) ||
        (flags & (std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase)) != 0)
        return false;
    const std::ios_base::fmtflags floatfield = flags & std::ios_base::floatfield;
    std::chars_format format = std::chars_format::general;
    if (floatfield == std::ios_base::fixed)
        format = std::chars_format::fixed;
    else if (floatfield == std::ios_base::scientific)
        format = std::chars_format::scientific;
    else if (floatfield != std::ios_base::fmtflags())
        return false; // hexadecimal
    // The stream's conversion is printf's with its precision, which is what to_chars
    // gives; the locale could add grouping or another decimal point.
    const std::streamsize nPrecision = out.precision() < 0 ? 6 : out.precision();
    // The bound on the precision keeps the buffer large enough: 309 digits, a point, 64 decimals
    // and a sign make 375 of the 400 characters.
    if (nPrecision > 64 || out.getloc() != std::locale::classic())
        return false;
    char buf[400]; // the largest double in fixed form with 64 decimals and a sign fits
    const std::to_chars_result result = std::to_chars(buf, buf + sizeof(buf), d, format, static_cast<int>(nPrecision));
    if (result.ec != std::errc())
        return false;
    out.write(buf, result.ptr - buf);
    return true;
}

// Copies text up to the next conversion and returns its "%", or the terminator. "5%% of %d" is
// written as the runs "5" and "% of ", and the result points at "%d".
const char* WriteFormatLiteral(std::ostream& out, const char* pos)
{
    const char* pszRun = pos;
    for (const char* p = pos;; ++p) {
        if (*p == '\0') {
            out.write(pszRun, p - pszRun);
            return p;
        }
        if (*p == '%') {
            out.write(pszRun, p - pszRun);
            if (p[1] != '%') return p;
            // "%%": the second "%" starts the next run.
            pszRun = p + 1;
            // Together with the loop's own step this passes the second "%", which would otherwise
            // be taken for the start of a conversion.
            ++p;
        }
    }
}

// Turns one conversion into stream settings and returns the position after its letter: "%-8.3f"
// sets left, width 8, precision 3 and fixed. What a stream cannot express, and whether "*" was
// used, goes into nExtraFlags. pos must be at a "%"; at the end of the format there is an argument
// too many, and it throws.
const char* ParseConversionSpec(std::ostream& out, uint32_t& nExtraFlags, const char* pos,
                                int32_t nWidthFromArg, int32_t nPrecisionFromArg)
{
    if (*pos != '%') throw std::runtime_error("textformat: Not enough conversion specifiers in format string");
    ++pos;

    // Every conversion starts from the same state, so nothing leaks between specs.
    out.width(0);
    out.precision(6);
    out.fill(' ');
    out.flags(out.flags() & (std::ios_base::skipws | std::ios_base::unitbuf));
    nExtraFlags = 0;

    for (;; ++pos) {
        const char c = *pos;
        if (c == '#') {
            out.setf(std::ios_base::showpoint | std::ios_base::showbase);
        } else if (c == '0') {
            // "-" wins over "0" in either order: here a later "0" is ignored, and the "-" branch
            // takes back an earlier zero fill.
            if (!(out.flags() & std::ios_base::left)) {
                out.fill('0');
                out.setf(std::ios_base::internal, std::ios_base::adjustfield);
            }
        } else if (c == '-') {
            out.fill(' ');
            out.setf(std::ios_base::left, std::ios_base::adjustfield);
        } else if (c == ' ') {
            // "+" wins over a blank in the same way, whichever comes first.
            if (!(out.flags() & std::ios_base::showpos)) nExtraFlags |= BlankBeforePositive;
        } else if (c == '+') {
            out.setf(std::ios_base::showpos);
            nExtraFlags &= ~static_cast<uint32_t>(BlankBeforePositive);
        } else {
            break;
        }
    }

    bool fWidthGiven = false;
    if (*pos >= '0' && *pos <= '9') {
        int32_t nWidth;
        pos = ParseDigits(pos, nWidth);
        out.width(nWidth);
        fWidthGiven = true;
    }
    if (*pos == '*') {
        // Held in 64 bits because the lowest int32_t has no positive counterpart in 32. A negative
        // width means left-aligned, so -8 becomes left in 8.
        int64_t nWidth = nWidthFromArg;
        if (nWidth < 0) {
            out.fill(' ');
            out.setf(std::ios_base::left, std::ios_base::adjustfield);
            nWidth = -nWidth;
        }
        out.width(static_cast<std::streamsize>(nWidth));
        nExtraFlags |= WidthFromArgument;
        ++pos;
        fWidthGiven = true;
    }

    bool fPrecisionGiven = false;
    if (*pos == '.') {
        ++pos;
        fPrecisionGiven = true;
        if (*pos == '*') {
            nExtraFlags |= PrecisionFromArgument;
            out.precision(nPrecisionFromArg);
            ++pos;
        } else if (*pos >= '0' && *pos <= '9') {
            int32_t nPrecision;
            pos = ParseDigits(pos, nPrecision);
            out.precision(nPrecision);
        } else if (*pos == '-') {
            // A negative precision written in the format has its digits skipped and counts as 0,
            // like a lone ".".
            int32_t nIgnored;
            pos = ParseDigits(pos + 1, nIgnored);
            out.precision(0);
        } else {
            out.precision(0);
        }
    }

    // Length modifiers are accepted and have no effect: "%lld" is handled as "%d".
    while (*pos == 'l' || *pos == 'h' || *pos == 'L' || *pos == 'j' || *pos == 'z' || *pos == 't')
        ++pos;

    bool fIntegerConversion = false;
    switch (*pos) {
    case 'd':
    case 'i':
    case 'u':
        out.setf(std::ios_base::dec, std::ios_base::basefield);
        fIntegerConversion = true;
        break;
    case 'o':
        out.setf(std::ios_base::oct, std::ios_base::basefield);
        fIntegerConversion = true;
        break;
    case 'X':
        out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'x':
    case 'p':
        out.setf(std::ios_base::hex, std::ios_base::basefield);
        fIntegerConversion = true;
        break;
    case 'E':
        out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'e':
        out.setf(std::ios_base::scientific, std::ios_base::floatfield);
        out.setf(std::ios_base::dec, std::ios_base::basefield);
        break;
    case 'F':
        out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'f':
        out.setf(std::ios_base::fixed, std::ios_base::floatfield);
        break;
    case 'G':
        out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'g':
        out.unsetf(std::ios_base::floatfield);
        out.setf(std::ios_base::dec, std::ios_base::basefield);
        break;
    case 's':
        // A bool is written as true or false under "%s". A precision limits the length of the
        // text, which streams cannot do, so it is passed on as a flag.
        out.setf(std::ios_base::boolalpha);
        if (fPrecisionGiven) nExtraFlags |= CutToPrecision;
        break;
    case 'a':
    case 'A':
        throw std::runtime_error("textformat: the %a and %A conversion specs are not supported");
    case 'n':
        throw std::runtime_error("textformat: %n conversion spec not supported");
    case '\0':
        throw std::runtime_error("textformat: Conversion spec incorrectly terminated by end of string");
    default:
        break;
    }

    // Streams ignore the precision of integers, so the minimum number of digits becomes a
    // zero-filled width: "%.3d" gives 007 for 7. There is only one width to set, so this is left
    // out when the format gives one.
    if (fIntegerConversion && fPrecisionGiven && !fWidthGiven) {
        out.width(out.precision());
        out.setf(std::ios_base::internal, std::ios_base::adjustfield);
        out.fill('0');
    }
    // The terminator has thrown above, so this never steps past the end of the string.
    return pos + 1;
}

// Called when the arguments are used up: writes the remaining text, in which "%%" is still
// allowed, and throws at a further conversion.
void CheckNoMoreSpecifiers(std::ostream& out, const char*& pos)
{
    pos = WriteFormatLiteral(out, pos);
    if (*pos != '\0') throw std::runtime_error("textformat: Too many conversion specifiers in format string");
}

void FormatCStringArg(std::ostream& out, const char* pszSpecEnd, const char* psz)
{
    // The cast picks the stream operator that prints the address; a plain const char* would print
    // the text.
    if (ConversionLetter(pszSpecEnd) == 'p')
        out << static_cast<const void*>(psz);
    else
        out << psz;
}

FormatCursor::FormatCursor(std::ostream& outIn, const char* pszFormat)
    : out(outIn),
      pszPos(pszFormat),
      nExtraFlags(0),
      fAwaitingWidth(false),
      fAwaitingPrecision(false),
      nWidthFromArg(0),
      nPrecisionFromArg(0),
      nSavedWidth(outIn.width()),
      nSavedPrecision(outIn.precision()),
      nSavedFlags(outIn.flags()),
      chSavedFill(outIn.fill()),
      pszSpecEnd(pszFormat)
{
}

// Gives the caller's stream back the settings the constructor saved, also when a bad format throws
// halfway.
FormatCursor::~FormatCursor()
{
    out.width(nSavedWidth);
    out.precision(nSavedPrecision);
    out.flags(nSavedFlags);
    out.fill(chSavedFill);
}

// Handles the two flags a stream has no setting for, by formatting into a string that can be
// edited before it reaches out.
void FormatCursor::WriteThroughScratch(const void* pValue, ScratchWriter writer)
{
    const bool fCut = (nExtraFlags & CutToPrecision) != 0;
    const bool fBlank = (nExtraFlags & BlankBeforePositive) != 0;

    std::ostringstream scratch;
    scratch.imbue(out.getloc());
    scratch.flags(out.flags());
    scratch.precision(out.precision());
    scratch.fill(out.fill());
    // A cut text is padded after the cut (as printf's "%10.3s"); otherwise the scratch
    // stream pads, so that sign-aware zero fill lands inside the number.
    scratch.width(fCut ? 0 : out.width());
    // The sign is printed first and then replaced, so it takes part in the padding: 5 under "% d"
    // becomes "+5" and then " 5".
    if (fBlank) scratch.setf(std::ios_base::showpos);

    writer(scratch, pszSpecEnd, pValue, fCut, out.precision());

    std::string strText = scratch.str();
    if (fBlank) {
        for (char& c : strText)
            if (c == '+') c = ' ';
    }
    if (fCut) {
        const int64_t nPrecision = static_cast<int32_t>(out.precision());
        const std::size_t nKeep = nPrecision <= 0 ? 0 : static_cast<std::size_t>(nPrecision);
        // Only ever shortens; resize to a larger size would append null characters.
        if (strText.size() > nKeep) strText.resize(nKeep);
    }
    // A cut text gets its padding here from out's width: "%10.3s" of "abcdef" gives seven blanks
    // and "abc". Other text already fills the width, so nothing is added.
    out << strText;
}

} // namespace textformat
