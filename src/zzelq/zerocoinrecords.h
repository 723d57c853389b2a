#ifndef ZELQUENT_ZZELQ_ZEROCOINRECORDS_H
#define ZELQUENT_ZZELQ_ZEROCOINRECORDS_H

// The small records the zerocoin chain state shares with the wallet: a mint's metadata,
// one spend and a spend receipt, and the main network's wrapped serials (the mint record
// itself is the wallet storage's CZerocoinMint). Serials and coin values are filed under
// ZerocoinValueHash (zerocoindb.h).

#include <cstdint>
#include <list>
#include <string>

#include "amount.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

/** The wallet's metadata of one mint; records compare by hashPubcoin alone. */
struct CMintMeta {
    int32_t nHeight = 0;
    uint256 hashSerial;
    uint256 hashPubcoin;
    uint256 hashStake;
    uint8_t nVersion = 1;
    ZerocoinDenomination denom = ZQ_ERROR;
    uint256 txid;
    bool isUsed = false;
    bool isArchived = false;
    bool isDeterministic = false;
    bool isSeedCorrect = false;

    bool operator<(const CMintMeta& other) const { return hashPubcoin < other.hashPubcoin; }
    bool operator==(const CMintMeta& other) const { return hashPubcoin == other.hashPubcoin; }
};

/** One spend. */
struct CZerocoinSpend {
    CBigNum bnSerial;
    uint256 hashSpendTx;
    CBigNum bnPubcoin;
    ZerocoinDenomination denomination = ZQ_ERROR;
    uint32_t nChecksum = 0;
    int32_t nAccumulatedMints = 0;
};

/** What a spend operation returns: its status and the spends it made. */
class CZerocoinSpendReceipt
{
public:
    void AddSpend(const CZerocoinSpend& spend) { vSpends.push_back(spend); }
    std::list<CZerocoinSpend> GetSpends() const { return vSpends; }
    void SetStatus(const std::string& strStatusIn, int32_t nStatusIn, int32_t nNeededSpendsIn = 0)
    {
        strStatus = strStatusIn;
        nStatus = nStatusIn;
        nNeededSpends = nNeededSpendsIn;
    }
    std::string GetStatusMessage() const { return strStatus; }
    int32_t GetStatus() const { return nStatus; }
    int32_t GetNeededSpends() const { return nNeededSpends; }

private:
    std::string strStatus;
    int32_t nStatus = 0;
    int32_t nNeededSpends = 0;
    std::list<CZerocoinSpend> vSpends;
};

namespace zzelq
{
/**
 * The count of wrapped serials of the denomination that the main network adds to its
 * supply once; 0 on every other network. On the main network a value that is not a
 * denomination throws std::runtime_error ("GetWrapSerialInflation :: Invalid denom").
 */
int32_t GetWrapSerialInflation(ZerocoinDenomination denomination);
/** The value of all wrapped serials in base units (56,889,700,000,000 on main, else 0). */
CAmount GetWrapSerialInflationTotal();
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ZEROCOINRECORDS_H
