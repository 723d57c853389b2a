#ifndef ZELQUENT_TEST_UTIL_WALLETDBSETUP_H
#define ZELQUENT_TEST_UTIL_WALLETDBSETUP_H

// Header-only: the ground of the wallet storage tests. A new data directory (given as
// -datadir) and the curve contexts come from BasicTestingSetup; after each test the
// wallet database environment is shut down (every handle of the test is gone by then),
// so the next test opens it afresh in its own directory.

#include "clientversion.h"
#include "streams.h"
#include "test/util/setup.h"
#include "util.h"
#include "wallet/db.h"

#include <map>
#include <string>
#include <utility>

class WalletDbTestingSetup : public BasicTestingSetup
{
protected:
    void TearDown() override
    {
        SetDbTestHook(nullptr);
        walletDbEnv.SetIdleWaitLimitMillis(60 * 1000);
        walletDbEnv.Flush(true);
        BasicTestingSetup::TearDown();
    }

    /** The network data directory, where the environment keeps its files. */
    static boost::filesystem::path DataDir() { return GetDataDirectory(); }
};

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

#endif // ZELQUENT_TEST_UTIL_WALLETDBSETUP_H
