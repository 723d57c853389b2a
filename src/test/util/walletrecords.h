#ifndef ZELQUENT_TEST_UTIL_WALLETRECORDS_H
#define ZELQUENT_TEST_UTIL_WALLETRECORDS_H

// Header-only and free of GoogleTest: wallet records as bytes, for the storage tests and
// the wallet storage's test tool.

#include "streams.h"
#include "wallet/db.h"
#include "wallet/walletrecordcheck.h"

#include <map>
#include <string>

/** The bytes an object serializes to in a wallet file. */
template <typename T>
std::string WalletBytes(const T& obj)
{
    CDataStream ss(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    ss << obj;
    return ss.str();
}

/** Every record of the file, key bytes to value bytes, read through a cursor. */
inline std::map<std::string, std::string> ReadAllRecords(const std::string& strFile)
{
    std::map<std::string, std::string> mapRecords;
    CDB db(strFile, "r");
    Dbc* pcursor = db.OpenCursor();
    while (pcursor != nullptr) {
        CDataStream ssKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        CDataStream ssValue(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        if (db.ReadCursorRecord(pcursor, ssKey, ssValue) != 0)
            break;
        mapRecords[ssKey.str()] = ssValue.str();
    }
    if (pcursor != nullptr)
        pcursor->close();
    return mapRecords;
}

/** A stream over a record's key or value bytes, to read them from. */
inline CDataStream RecordBytesStream(const std::string& strBytes)
{
    return CDataStream(strBytes.data(), strBytes.data() + strBytes.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
}

/** "type: why" of the first record a salvage would take for broken (CheckWalletRecord),
 *  empty when every one decodes. Key records need the secp256k1 context. */
inline std::string FirstUndecodableRecord(const std::map<std::string, std::string>& mapRecords)
{
    for (const auto& record : mapRecords) {
        std::string strType, strErr;
        if (!CheckWalletRecord(RecordBytesStream(record.first), RecordBytesStream(record.second), strType, strErr))
            return strType + ": " + strErr;
    }
    return std::string();
}

#endif // ZELQUENT_TEST_UTIL_WALLETRECORDS_H
