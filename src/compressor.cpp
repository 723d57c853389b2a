/*
 * Shortens amounts and common output scripts and restores them. CompressAmount and
 * DecompressAmount are inverses that work by moving trailing decimal zeros into an exponent.
 * Compress writes a type byte followed by a 20-byte hash or a 32-byte x coordinate; Decompress
 * takes that type as nSize and the remaining bytes as in, and rebuilds the script.
 */
#include "compressor.h"

#include <cassert>

#include "pubkey.h"

// Amounts: the decimal exponent e (0 to 9) of the trailing zeros is kept in the low
// digit; below e = 9 the last non-zero digit d (1 to 9) is folded in base 9.
uint64_t CompressAmount(uint64_t n)
{
    // Zero keeps the code 0, which is why the other results have 1 added.
    if (n == 0)
        return 0;
    int e = 0;
    while (((n % 10) == 0) && e < 9) {
        n /= 10;
        e++;
    }
    if (e < 9) {
        const int d = static_cast<int>(n % 10);
        n /= 10;
        // 1250 gives e = 1, d = 5 and n = 12, so the code is 1 + (12 * 9 + 4) * 10 + 1 = 1122.
        return 1 + (n * 9 + d - 1) * 10 + e;
    }
    // At e = 9 the last digit may still be zero, so it is not folded: 10,000,000,000 leaves n = 10
    // and gives 100.
    return 1 + (n - 1) * 10 + 9;
}

uint64_t DecompressAmount(uint64_t x)
{
    if (x == 0)
        return 0;
    x--;
    int e = static_cast<int>(x % 10);
    x /= 10;
    uint64_t n = 0;
    if (e < 9) {
        // For 1122, x is 112 here: d = 112 % 9 + 1 = 5 and x becomes 12, so n = 125, and e = 1
        // restores 1250.
        const int d = static_cast<int>(x % 9) + 1;
        x /= 9;
        n = x * 10 + d;
    } else {
        n = x + 1;
    }
    while (e) {
        n *= 10;
        e--;
    }
    return n;
}

bool CScriptCompressor::Compress(std::vector<unsigned char>& out) const
{
    const size_t nLen = script.size();
    if (nLen == 25 && script[0] == OP_DUP && script[1] == OP_HASH160 && script[2] == 20 &&
        script[23] == OP_EQUALVERIFY && script[24] == OP_CHECKSIG) {
        out.resize(21);
        out[0] = 0x00;
        std::copy(script.begin() + 3, script.begin() + 23, out.begin() + 1);
        return true;
    }
    if (nLen == 23 && script[0] == OP_HASH160 && script[1] == 20 && script[22] == OP_EQUAL) {
        out.resize(21);
        out[0] = 0x01;
        std::copy(script.begin() + 2, script.begin() + 22, out.begin() + 1);
        return true;
    }
    if (nLen == 35 && script[0] == 33 && script[34] == OP_CHECKSIG && (script[1] == 0x02 || script[1] == 0x03)) {
        out.resize(33);
        // The key's own prefix, 2 or 3, serves as the type byte.
        out[0] = script[1];
        std::copy(script.begin() + 2, script.begin() + 34, out.begin() + 1);
        return true;
    }
    if (nLen == 67 && script[0] == 65 && script[66] == OP_CHECKSIG && script[1] == 0x04) {
        // Only a key on the curve can be rebuilt from its x coordinate and parity.
        const CPubKey pubkey(script.begin() + 1, script.begin() + 66);
        if (!pubkey.IsFullyValid())
            return false;
        out.resize(33);
        // Type 4 or 5 records whether y is even or odd: a last key byte of 0x37 gives 5.
        out[0] = 0x04 | (script[65] & 0x01);
        std::copy(script.begin() + 2, script.begin() + 34, out.begin() + 1);
        return true;
    }
    // Other scripts have no short form, and out is left untouched.
    return false;
}

unsigned int CScriptCompressor::GetSpecialSize(unsigned int nSize)
{
    if (nSize == 0 || nSize == 1)
        return 20;
    if (nSize >= 2 && nSize <= 5)
        return 32;
    return 0;
}

bool CScriptCompressor::Decompress(unsigned int nSize, const std::vector<unsigned char>& in)
{
    // An nSize above 5 needs 0 bytes, so it passes this check and fails after the switch.
    if (in.size() < GetSpecialSize(nSize))
        return false;
    switch (nSize) {
    case 0x00:
        script.resize(25);
        script[0] = OP_DUP;
        script[1] = OP_HASH160;
        script[2] = 20;
        std::copy(in.begin(), in.begin() + 20, script.begin() + 3);
        script[23] = OP_EQUALVERIFY;
        script[24] = OP_CHECKSIG;
        return true;
    case 0x01:
        script.resize(23);
        script[0] = OP_HASH160;
        script[1] = 20;
        std::copy(in.begin(), in.begin() + 20, script.begin() + 2);
        script[22] = OP_EQUAL;
        return true;
    case 0x02:
    case 0x03:
        script.resize(35);
        script[0] = 33;
        script[1] = static_cast<unsigned char>(nSize);
        std::copy(in.begin(), in.begin() + 32, script.begin() + 2);
        script[34] = OP_CHECKSIG;
        return true;
    case 0x04:
    case 0x05: {
        unsigned char vch[33];
        // Types 4 and 5 become the compressed key prefixes 2 and 3.
        vch[0] = static_cast<unsigned char>(nSize - 2);
        std::copy(in.begin(), in.begin() + 32, vch + 1);
        CPubKey pubkey(vch, vch + 33);
        // Fails when no curve point has this x coordinate; script is still unchanged then.
        if (!pubkey.MakeUncompressed())
            return false;
        assert(pubkey.size() == 65);
        script.resize(67);
        script[0] = 65;
        std::copy(pubkey.begin(), pubkey.end(), script.begin() + 1);
        script[66] = OP_CHECKSIG;
        return true;
    }
    }
    return false;
}
