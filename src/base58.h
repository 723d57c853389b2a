// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#ifndef ZELQUENT_BASE58_H
#define ZELQUENT_BASE58_H

// Base58 and base58-check text, and the two values users see in that form: addresses
// (key ids and script ids) and private keys. The version bytes come from the network
// parameters.

#include "allocators.h"
#include "chainparams.h"
#include "key.h"
#include "pubkey.h"
#include "script/standard.h"

#include <string>
#include <vector>

/** Base58 text of the bytes in [pbegin, pend); one '1' for each leading zero byte. */
std::string EncodeBase58(const unsigned char* pbegin, const unsigned char* pend);
std::string EncodeBase58(const std::vector<unsigned char>& vch);

/**
 * Decodes base58 text, allowing white space before and after the digits. On failure
 * vchRet is left as it was. A string is read only up to its first NUL character.
 */
bool DecodeBase58(const char* psz, std::vector<unsigned char>& vchRet);
bool DecodeBase58(const std::string& str, std::vector<unsigned char>& vchRet);

/** Base58 of the bytes followed by the first four bytes of their double SHA-256. */
std::string EncodeBase58Check(const std::vector<unsigned char>& vchIn);

/** Decodes and checks base58-check text; on failure vchRet is emptied. */
bool DecodeBase58Check(const char* psz, std::vector<unsigned char>& vchRet);
bool DecodeBase58Check(const std::string& str, std::vector<unsigned char>& vchRet);

/** The decoded bytes as lower-case hex; empty when the text does not decode. */
std::string DecodeBase58ToHex(const std::string& str);

/**
 * The longest text SetString decodes, blanks around the digits included. Decoding takes
 * time quadratic in the length and texts arrive from RPC requests of many megabytes; no
 * address, secret or other record reaches this length.
 */
static const size_t MAX_BASE58_TEXT_LENGTH = 128;

/**
 * Version bytes and a payload, shown as base58-check of both. The payload, and every
 * working copy of it, is wiped when released; it is page-locked only in a private key
 * (CBase58Secret), so that the many public payloads of addresses leave the locked-memory
 * limit to secrets. An object keeps the kind of memory it was built with, also across
 * assignment; a copy is built alike.
 */
class CBase58Data
{
protected:
    std::vector<unsigned char> vchVersion;
    WipedByteVector vchData;

    explicit CBase58Data(PageLocking locking) : vchData(WipedAllocator<unsigned char>(locking)) {}

public:
    CBase58Data() {}

    void SetData(const std::vector<unsigned char>& vchVersionIn, const void* pdata, size_t nSize);
    void SetData(const std::vector<unsigned char>& vchVersionIn, const unsigned char* pbegin,
                 const unsigned char* pend);

    /**
     * Splits nVersionBytes version bytes off the decoded text; on failure both parts are
     * emptied. Text longer than MAX_BASE58_TEXT_LENGTH fails without being decoded.
     */
    bool SetString(const char* psz, unsigned int nVersionBytes = 1);
    bool SetString(const std::string& str);
    std::string ToString() const;
    /** Version bytes first, then the payload; each bytewise, a proper prefix first. */
    int CompareTo(const CBase58Data& b58) const;

    bool operator==(const CBase58Data& b58) const { return CompareTo(b58) == 0; }
    bool operator!=(const CBase58Data& b58) const { return CompareTo(b58) != 0; }
    bool operator<=(const CBase58Data& b58) const { return CompareTo(b58) <= 0; }
    bool operator>=(const CBase58Data& b58) const { return CompareTo(b58) >= 0; }
    bool operator<(const CBase58Data& b58) const { return CompareTo(b58) < 0; }
    bool operator>(const CBase58Data& b58) const { return CompareTo(b58) > 0; }
};

/** An address: a key id (public-key-hash prefix) or a script id (script-hash prefix). */
class CBase58Address : public CBase58Data
{
public:
    bool Set(const CKeyID& id);
    bool Set(const CScriptID& id);
    /** False, leaving the address unchanged, for CNoDestination. */
    bool Set(const CDestination& dest);
    bool IsValid() const;
    bool IsValid(const CChainParams& params) const;

    CBase58Address() {}
    CBase58Address(const CDestination& dest) { Set(dest); }
    // The outcome is not reported: callers ask IsValid.
    CBase58Address(const std::string& strAddress) { SetString(strAddress); }
    CBase58Address(const char* pszAddress) { SetString(pszAddress); }

    CDestination Get() const;
    bool GetKeyID(CKeyID& keyID) const;
    bool IsScript() const;
};

/** A private key: the 32 secret bytes, followed by 0x01 when the public key is compressed. */
class CBase58Secret : public CBase58Data
{
public:
    CBase58Secret() : CBase58Data(PageLocking::ON) {}

    void SetKey(const CKey& vchSecret);
    CKey GetKey() const;
    bool IsValid() const;
    bool SetString(const char* pszSecret);
    bool SetString(const std::string& strSecret);
};

#endif // ZELQUENT_BASE58_H
