// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "base58.h"

#include "hash.h"
#include "utilstrencodings.h"

#include <boost/variant/apply_visitor.hpp>
#include <boost/variant/static_visitor.hpp>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

const char* const BASE58_ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Digit value by byte, -1 where the byte is no digit; the element type must be signed to hold
// that.
struct Base58DigitTable {
    signed char value[256];
};

// Runs at compile time, so the table is ready before any static constructor could decode text. The
// alphabet is repeated because BASE58_ALPHABET, a const but not constexpr pointer, cannot be read
// in a constant expression; the two strings must stay equal.
constexpr Base58DigitTable MakeBase58DigitTable()
{
    Base58DigitTable t{};
    for (int i = 0; i < 256; ++i)
        t.value[i] = -1;
    const char* const alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    for (int i = 0; i < 58; ++i)
        t.value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
}

constexpr Base58DigitTable BASE58_DIGITS = MakeBase58DigitTable();

// The C locale's isspace, without depending on the process locale.
inline bool IsSpaceC(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Both directions handle secrets (private-key texts), so every working buffer is wiped
// when released, whichever way the function leaves. Its memory comes from alloc: locked
// for the free functions, which cannot tell what they carry, and of the payload's own
// kind for CBase58Data.
template <typename Vec, typename Alloc>
bool DecodeBase58Into(const char* psz, Vec& vchRet, const Alloc& alloc)
{
    while (*psz && IsSpaceC(*psz))
        psz++;
    // Leading '1' digits add nothing to the number, so they are counted here and written back as
    // zero bytes at the end.
    size_t nZeroes = 0;
    while (*psz == '1') {
        nZeroes++;
        psz++;
    }
    // Trailing blanks are counted too, which only makes the buffer larger. Ten digits get 10 * 733
    // / 1000 + 1 = 8 bytes, enough as 58^10 is below 2^64.
    const size_t nLeft = std::strlen(psz);
    // log(58) / log(256), rounded up.
    std::vector<unsigned char, Alloc> b256(nLeft * 733 / 1000 + 1, 0, alloc);
    while (*psz && !IsSpaceC(*psz)) {
        int carry = BASE58_DIGITS.value[static_cast<unsigned char>(*psz)];
        if (carry < 0)
            return false;
        // Multiplies the big-endian number in b256 by 58 and adds the digit. For "21" the buffer
        // is 00 01 after '2' (digit 1) and 00 3a after '1' (digit 0), which is 58.
        for (auto it = b256.rbegin(); it != b256.rend(); ++it) {
            carry += 58 * (*it);
            *it = static_cast<unsigned char>(carry % 256);
            carry /= 256;
        }
        // The buffer was sized for all the digits, so nothing may be carried out of its front.
        assert(carry == 0);
        psz++;
    }
    // Blanks may only end the text: in "2 1" the digit loop stops at the blank, and the '1' left
    // over makes the decode fail.
    while (IsSpaceC(*psz))
        psz++;
    if (*psz != 0)
        return false;
    // Zeros at the front here come from the rounded-up buffer size, not from the text; nZeroes
    // holds the real ones.
    auto it = b256.begin();
    while (it != b256.end() && *it == 0)
        it++;
    // Wipe what the output held before it is replaced; clear() keeps the capacity, so the
    // assign below writes over the same storage when it fits.
    if (!vchRet.empty())
        WipeMemory(vchRet.data(), vchRet.size());
    vchRet.clear();
    // Reserved while the vector is empty, so the assign and insert below never reallocate and
    // leave a copy of the bytes behind.
    vchRet.reserve(nZeroes + (b256.end() - it));
    vchRet.assign(nZeroes, 0x00);
    vchRet.insert(vchRet.end(), it, b256.end());
    return true;
}

template <typename Vec>
void WipeAndClear(Vec& vch)
{
    if (!vch.empty())
        WipeMemory(vch.data(), vch.size());
    vch.clear();
}

template <typename Vec, typename Alloc>
bool DecodeBase58CheckInto(const char* psz, Vec& vchRet, const Alloc& alloc)
{
    // DecodeBase58Into leaves vchRet alone on failure, so the wipe here is what empties it. Fewer
    // than four bytes cannot hold a checksum, and the subtractions below rely on that minimum.
    if (!DecodeBase58Into(psz, vchRet, alloc) || vchRet.size() < 4) {
        WipeAndClear(vchRet);
        return false;
    }
    const uint256 hash = Hash(vchRet.begin(), vchRet.end() - 4);
    if (std::memcmp(hash.begin(), &vchRet[vchRet.size() - 4], 4) != 0) {
        WipeAndClear(vchRet);
        return false;
    }
    // resize only moves the end and keeps the storage, so the checksum bytes are wiped while they
    // are still inside the vector.
    WipeMemory(&vchRet[vchRet.size() - 4], 4);
    vchRet.resize(vchRet.size() - 4);
    return true;
}

// The inverse of DecodeBase58Into: leading zero bytes become '1' digits and the rest is converted
// as one big-endian number. Byte 58 gets 1 * 138 / 100 + 1 = 2 digits, which end as 1 and 0,
// giving "21". An empty range gives an empty string.
template <typename Alloc>
std::string EncodeBase58With(const Alloc& alloc, const unsigned char* pbegin, const unsigned char* pend)
{
    size_t nZeroes = 0;
    while (pbegin != pend && *pbegin == 0) {
        pbegin++;
        nZeroes++;
    }
    // log(256) / log(58), rounded up.
    std::vector<unsigned char, Alloc> b58((pend - pbegin) * 138 / 100 + 1, 0, alloc);
    while (pbegin != pend) {
        int carry = *pbegin;
        // Multiplies the number so far by 256 and adds the next byte, keeping one base58 digit in
        // each element, most significant first.
        for (auto it = b58.rbegin(); it != b58.rend(); ++it) {
            carry += 256 * (*it);
            *it = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
        assert(carry == 0);
        pbegin++;
    }
    // Skips the unused front of the rounded-up buffer. Input of zero bytes alone leaves no digits
    // here, just the '1' characters.
    auto it = b58.begin();
    while (it != b58.end() && *it == 0)
        it++;
    std::string str;
    str.reserve(nZeroes + (b58.end() - it));
    str.assign(nZeroes, '1');
    while (it != b58.end())
        str += BASE58_ALPHABET[*(it++)];
    return str;
}

template <typename Alloc>
std::string EncodeBase58CheckWith(const Alloc& alloc, const unsigned char* pbegin, const unsigned char* pend)
{
    std::vector<unsigned char, Alloc> vch(alloc);
    // Room for the checksum up front, so that appending it does not move the payload to a second
    // block.
    vch.reserve((pend - pbegin) + 4);
    vch.assign(pbegin, pend);
    const uint256 hash = Hash(pbegin, pend);
    vch.insert(vch.end(), hash.begin(), hash.begin() + 4);
    return EncodeBase58With(alloc, vch.data(), vch.data() + vch.size());
}

// The working memory of the free functions.
typedef LockedAllocator<unsigned char> LockedBuffers;

bool EqualBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // The sizes are compared first because std::equal reads as many bytes from b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Bytewise as unsigned bytes; a proper prefix orders first.
template <typename A, typename B>
int CompareBytes(const A& a, const B& b)
{
    const size_t n = std::min(a.size(), b.size());
    // With an empty side data() may be null, which memcmp does not accept even for length zero.
    const int cmp = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (cmp != 0)
        return cmp < 0 ? -1 : 1;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

// Picks the Set overload for the type the variant holds. Each id matches its own overload exactly,
// so the call does not come back through Set(const CDestination&).
class CBase58AddressVisitor : public boost::static_visitor<bool>
{
    CBase58Address* addr;

public:
    explicit CBase58AddressVisitor(CBase58Address* addrIn) : addr(addrIn) {}

    bool operator()(const CKeyID& id) const { return addr->Set(id); }
    bool operator()(const CScriptID& id) const { return addr->Set(id); }
    bool operator()(const CNoDestination&) const { return false; }
};

} // namespace

std::string EncodeBase58(const unsigned char* pbegin, const unsigned char* pend)
{
    return EncodeBase58With(LockedBuffers(), pbegin, pend);
}

std::string EncodeBase58(const std::vector<unsigned char>& vch)
{
    return EncodeBase58(vch.data(), vch.data() + vch.size());
}

bool DecodeBase58(const char* psz, std::vector<unsigned char>& vchRet)
{
    return DecodeBase58Into(psz, vchRet, LockedBuffers());
}

bool DecodeBase58(const std::string& str, std::vector<unsigned char>& vchRet)
{
    return DecodeBase58Into(str.c_str(), vchRet, LockedBuffers());
}

std::string EncodeBase58Check(const std::vector<unsigned char>& vchIn)
{
    return EncodeBase58CheckWith(LockedBuffers(), vchIn.data(), vchIn.data() + vchIn.size());
}

bool DecodeBase58Check(const char* psz, std::vector<unsigned char>& vchRet)
{
    return DecodeBase58CheckInto(psz, vchRet, LockedBuffers());
}

bool DecodeBase58Check(const std::string& str, std::vector<unsigned char>& vchRet)
{
    return DecodeBase58CheckInto(str.c_str(), vchRet, LockedBuffers());
}

std::string DecodeBase58ToHex(const std::string& str)
{
    std::vector<unsigned char> vch;
    // The result can be ignored: on failure vch stays as it was, which is empty.
    DecodeBase58(str, vch);
    return BytesToHex(vch);
}

// pdata may be null only when nSize is 0, and must not point into vchData, which resize can move.
void CBase58Data::SetData(const std::vector<unsigned char>& vchVersionIn, const void* pdata, size_t nSize)
{
    vchVersion = vchVersionIn;
    vchData.resize(nSize);
    if (nSize != 0)
        std::memcpy(vchData.data(), pdata, nSize);
}

void CBase58Data::SetData(const std::vector<unsigned char>& vchVersionIn, const unsigned char* pbegin,
                          const unsigned char* pend)
{
    SetData(vchVersionIn, pbegin, static_cast<size_t>(pend - pbegin));
}

bool CBase58Data::SetString(const char* psz, unsigned int nVersionBytes)
{
    // Of the payload's kind: for a secret this temporary holds the key bytes and their checksum.
    WipedByteVector vchTemp(vchData.get_allocator());
    // strnlen stops after 129 characters, so a huge text costs no more than that. Text of 128
    // characters is still decoded, 129 is not.
    const bool fDecoded = strnlen(psz, MAX_BASE58_TEXT_LENGTH + 1) <= MAX_BASE58_TEXT_LENGTH &&
                          DecodeBase58CheckInto(psz, vchTemp, vchData.get_allocator());
    if (!fDecoded || vchTemp.size() < nVersionBytes) {
        vchVersion.clear();
        WipeAndClear(vchData);
        return false;
    }
    // The first nVersionBytes bytes become the version and the rest the payload: 21 decoded bytes
    // with one version byte leave 20. The test above keeps the subtraction from wrapping.
    vchVersion.assign(vchTemp.begin(), vchTemp.begin() + nVersionBytes);
    vchData.resize(vchTemp.size() - nVersionBytes);
    if (!vchData.empty())
        std::memcpy(vchData.data(), vchTemp.data() + nVersionBytes, vchData.size());
    return true;
}

bool CBase58Data::SetString(const std::string& str)
{
    return SetString(str.c_str());
}

std::string CBase58Data::ToString() const
{
    WipedByteVector vch(vchData.get_allocator());
    // Reserved in full so that version and payload are joined without moving the payload on the
    // way.
    vch.reserve(vchVersion.size() + vchData.size());
    vch.assign(vchVersion.begin(), vchVersion.end());
    vch.insert(vch.end(), vchData.begin(), vchData.end());
    return EncodeBase58CheckWith(vchData.get_allocator(), vch.data(), vch.data() + vch.size());
}

int CBase58Data::CompareTo(const CBase58Data& b58) const
{
    const int cmp = CompareBytes(vchVersion, b58.vchVersion);
    if (cmp != 0)
        return cmp;
    return CompareBytes(vchData, b58.vchData);
}

bool CBase58Address::Set(const CKeyID& id)
{
    // The prefix is that of the network selected at the time of the call; the object keeps those
    // bytes if the selection changes later.
    SetData(Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS), id.begin(), id.size());
    return true;
}

bool CBase58Address::Set(const CScriptID& id)
{
    SetData(Params().Base58Prefix(CChainParams::SCRIPT_ADDRESS), id.begin(), id.size());
    return true;
}

bool CBase58Address::Set(const CDestination& dest)
{
    return boost::apply_visitor(CBase58AddressVisitor(this), dest);
}

bool CBase58Address::IsValid() const
{
    return IsValid(Params());
}

// Takes the network as an argument, so an address can be checked against parameters other than the
// selected ones. The payload must be exactly 20 bytes, the length Get and GetKeyID copy.
bool CBase58Address::IsValid(const CChainParams& params) const
{
    if (vchData.size() != 20)
        return false;
    return EqualBytes(vchVersion, params.Base58Prefix(CChainParams::PUBKEY_ADDRESS)) ||
           EqualBytes(vchVersion, params.Base58Prefix(CChainParams::SCRIPT_ADDRESS));
}

CDestination CBase58Address::Get() const
{
    if (!IsValid())
        return CNoDestination();
    uint160 id;
    std::memcpy(id.begin(), vchData.data(), 20);
    // The key prefix is tested first, so it would win if a network used the same bytes for both
    // kinds.
    if (EqualBytes(vchVersion, Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS)))
        return CKeyID(id);
    if (EqualBytes(vchVersion, Params().Base58Prefix(CChainParams::SCRIPT_ADDRESS)))
        return CScriptID(id);
    return CNoDestination();
}

bool CBase58Address::GetKeyID(CKeyID& keyID) const
{
    // On failure keyID is left untouched.
    if (!IsValid() || !EqualBytes(vchVersion, Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS)))
        return false;
    uint160 id;
    std::memcpy(id.begin(), vchData.data(), 20);
    keyID = CKeyID(id);
    return true;
}

bool CBase58Address::IsScript() const
{
    return IsValid() && EqualBytes(vchVersion, Params().Base58Prefix(CChainParams::SCRIPT_ADDRESS));
}

void CBase58Secret::SetKey(const CKey& vchSecret)
{
    assert(vchSecret.IsValid());
    // Room for the 32 key bytes and the marker, so that push_back does not move the secret to a
    // second block.
    vchData.reserve(33);
    SetData(Params().Base58Prefix(CChainParams::SECRET_KEY), vchSecret.begin(), vchSecret.size());
    if (vchSecret.IsCompressed())
        vchData.push_back(1);
}

// Needs at least 32 payload bytes, which IsValid guarantees and a default-built object lacks. The
// version bytes are not looked at here.
CKey CBase58Secret::GetKey() const
{
    assert(vchData.size() >= 32);
    CKey ret;
    const bool fCompressed = vchData.size() > 32 && vchData[32] == 1;
    ret.Set(vchData.begin(), vchData.begin() + 32, fCompressed);
    return ret;
}

bool CBase58Secret::IsValid() const
{
    // The size test comes before vchData[32], which exists only in a payload of 33 bytes or more.
    const bool fExpectedFormat = vchData.size() == 32 || (vchData.size() == 33 && vchData[32] == 1);
    return fExpectedFormat && EqualBytes(vchVersion, Params().Base58Prefix(CChainParams::SECRET_KEY));
}

bool CBase58Secret::SetString(const char* pszSecret)
{
    // The qualified call is required, since the plain name would call this method again. Text that
    // decodes but fails IsValid returns false with its decoded parts still in the object.
    return CBase58Data::SetString(pszSecret) && IsValid();
}

bool CBase58Secret::SetString(const std::string& strSecret)
{
    // Goes through this class's own overload, so the IsValid check applies to strings as well.
    return SetString(strSecret.c_str());
}
