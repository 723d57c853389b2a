#ifndef ZELQUENT_TEST_UTIL_WALLETRECORDS_H
#define ZELQUENT_TEST_UTIL_WALLETRECORDS_H

// Header-only and free of GoogleTest: wallet records as bytes, for the storage tests and
// the wallet storage's test tool.

#include "streams.h"
#include "wallet/db.h"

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

#endif // ZELQUENT_TEST_UTIL_WALLETRECORDS_H
