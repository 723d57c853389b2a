// A salvage dump, as damaged wallet files give them: every section parsed, and every
// record it yields checked as a wallet record of its type, without a crash, a leak or
// undefined behaviour, whatever the bytes.

#include "key.h"
#include "pubkey.h"
#include "streams.h"
#include "wallet/db.h"
#include "wallet/walletrecordcheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/** The curve contexts the key checks need (signing and verification), made once: they
 *  are read-only afterwards. */
struct CurveOnce {
    CurveOnce() { EllipticCurveStart(); }
    CVerifyContextHandle verifyHandle;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CurveOnce curve;
    const WipedByteVector vchDump(data, data + size);
    std::vector<SalvagedRecord> vRecords;
    ParseSalvageDump(vchDump, vRecords);
    for (const SalvagedRecord& record : vRecords) {
        const char* pKey = reinterpret_cast<const char*>(record.first.data());
        const char* pValue = reinterpret_cast<const char*>(record.second.data());
        std::string strType;
        std::string strErr;
        CheckWalletRecord(CDataStream(pKey, pKey + record.first.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION),
                          CDataStream(pValue, pValue + record.second.size(), SER_TYPE_DISK, WALLET_DB_STREAM_VERSION),
                          strType, strErr);
    }
    return 0;
}
