#ifndef ZELQUENT_WALLET_KEYRECORDS_H
#define ZELQUENT_WALLET_KEYRECORDS_H

// Values of the wallet file's key records: key metadata ("keymeta"), key-pool entries
// ("pool"), accounts ("acc") and the old plain-key form ("wkey"). Values that start with
// a version field write the stream's version there; readers skip it.

#include "key.h"
#include "pubkey.h"
#include "serialize.h"

#include <cstdint>
#include <string>

/** The version field that leads several values: the stream's version is written there,
 *  and what is read is skipped; hashing streams leave it out. */
template <typename Stream, typename Operation>
void SerializeStreamVersion(Stream& s, Operation ser_action)
{
    int32_t nVersion = s.GetVersion();
    if (!(s.GetType() & SER_TYPE_HASH))
        READWRITE(nVersion);
}

class CKeyMetadata
{
public:
    static constexpr int32_t CURRENT_VERSION = 1;
    int32_t nVersion;
    int64_t nCreateTime; // 0 when unknown

    CKeyMetadata() : nVersion(CURRENT_VERSION), nCreateTime(0) {}
    explicit CKeyMetadata(int64_t nCreateTimeIn) : nVersion(CURRENT_VERSION), nCreateTime(nCreateTimeIn) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nVersion, nCreateTime);
    }
};

/** A key-pool entry: a pre-generated key waiting to be handed out. */
class CKeyPool
{
public:
    int64_t nTime;
    CPubKey vchPubKey;

    CKeyPool() : nTime(0) {}
    CKeyPool(int64_t nTimeIn, const CPubKey& vchPubKeyIn) : nTime(nTimeIn), vchPubKey(vchPubKeyIn) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        SerializeStreamVersion(s, ser_action);
        READWRITE(nTime, vchPubKey);
    }
};

/** An account's receiving key. */
class CAccount
{
public:
    CPubKey vchPubKey;

    CAccount() { SetNull(); }
    void SetNull() { vchPubKey = CPubKey(); }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        SerializeStreamVersion(s, ser_action);
        READWRITE(vchPubKey);
    }
};

/** The older form of a plain key; read by the loader, never written. */
class CWalletKey
{
public:
    CPrivKey vchPrivKey;
    int64_t nTimeCreated;
    int64_t nTimeExpires;
    std::string strComment;

    explicit CWalletKey(int64_t nExpires = 0) : nTimeCreated(0), nTimeExpires(nExpires) {}

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        SerializeStreamVersion(s, ser_action);
        READWRITE(vchPrivKey, nTimeCreated, nTimeExpires, LIMITED_STRING(strComment, 65536));
    }
};

#endif // ZELQUENT_WALLET_KEYRECORDS_H
