/*
 * Builds the client's version texts and the user agent, and tests a few run-time library
 * functions. The build texts are made once, during static initialization, while the user agent
 * uses only what its caller passes in. The self-tests report failure by returning false.
 */
#include "clientversion.h"

#include "clientbuildinfo.h"

#include <cstdint>
#include <cstring>
#include <list>
#include <locale>
#include <stdexcept>
#include <string>

const std::string strClientName = "ZELQuent Core";
// "-g" and the commit id only when the build knows its commit: a bare "-g" would
// read as a broken version text.
const std::string strClientBuild = std::string("v1.0.0.0") + (*pszBuildCommit ? "-g" : "") + pszBuildCommit;
const std::string strClientDate = pszBuildCommitDate;

std::string GetClientBuildString()
{
    return strClientBuild;
}

// Takes two decimal digits per field below the major number: 1020304 gives 1.2.3.4. A zero build
// number is left out, so 1000000 gives 1.0.0.
static std::string FormatVersionNumber(int version)
{
    const int major = version / 1000000;
    const int minor = (version / 10000) % 100;
    const int revision = (version / 100) % 100;
    const int build = version % 100;
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
    if (build != 0) text += "." + std::to_string(build);
    return text;
}

std::string FormatClientSubversion(const std::string& name, int version,
                                   const std::vector<std::string>& comments)
{
    std::string agent = "/" + name + ":" + FormatVersionNumber(version);
    if (!comments.empty()) {
        agent += "(";
        for (size_t i = 0; i < comments.size(); ++i) {
            if (i) agent += "; ";
            agent += comments[i];
        }
        agent += ")";
    }
    return agent + "/";
}

static bool CheckCopyIntegers()
{
    // 1025 four-byte integers make a copy of 4100 bytes, which is not a power of two.
    constexpr size_t count = 1025;
    uint32_t source[count];
    uint32_t copy[count] = {};
    for (size_t i = 0; i < count; ++i) source[i] = static_cast<uint32_t>(i);
    std::memcpy(copy, source, sizeof(source));
    for (size_t i = 0; i < count; ++i) {
        if (copy[i] != i) return false;
    }
    return true;
}

bool CheckMemoryCopySanity()
{
    return CheckCopyIntegers();
}

static bool CheckOutOfRangeThrows()
{
    try {
        // Any index is out of range for an empty string. Only std::out_of_range counts as success;
        // another exception type, or none, ends in false.
        std::string empty;
        (void)empty.at(1);
    } catch (const std::out_of_range&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool CheckStdLibrarySanity()
{
    const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
    // narrow returns its second argument when it finds no counterpart, so 'b' makes a failed
    // conversion differ from 'a'.
    if (ctype.narrow(ctype.widen('a'), 'b') != 'a') return false;

    std::list<unsigned int> numbers;
    for (unsigned int i = 1; i <= 100; ++i) numbers.push_back(i);
    if (numbers.size() != 100) return false;
    while (!numbers.empty()) {
        // The values went in as 1 to 100, so the last one must equal the size after each removal.
        if (numbers.back() != numbers.size()) return false;
        numbers.pop_back();
    }

    return CheckOutOfRangeThrows();
}
