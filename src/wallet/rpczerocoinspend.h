#ifndef ZELQUENT_WALLET_RPCZEROCOINSPEND_H
#define ZELQUENT_WALLET_RPCZEROCOINSPEND_H

// The zerocoin spend commands: the wallet's mints chosen by the wallet or by serial hash,
// or a coin given by its secrets, spent to an address or to a new key of the wallet.

#include "amount.h"
#include "chainlocks.h"

#include <cstdint>
#include <string>
#include <vector>

#include <univalue.h>

class CWallet;
class CZerocoinMint;

UniValue spendzerocoin(const UniValue& params, bool fHelpOnly);
UniValue spendzerocoinmints(const UniValue& params, bool fHelpOnly);
UniValue spendrawzerocoin(const UniValue& params, bool fHelpOnly);

/** Spends through the wallet and describes the transaction; the caller holds cs_main and
 *  cs_wallet. Throws -4 with the receipt's message when the spend fails. */
UniValue SpendZerocoinAndReport(CWallet& wallet, CAmount nAmount, bool fMintChange, bool fMinimizeChange,
                                std::vector<CZerocoinMint>& vMintsSelected, const std::string& strAddress,
                                bool fPublicSpend) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** A serial hash parameter: hex text, else -8. */
std::string SerialHashParam(const UniValue& param);
/** The wallet's mint of the serial hash text, else -4 naming it. */
CZerocoinMint MintOfSerialHash(CWallet& wallet, const std::string& strSerialHash);

/** The accumulator checksum as shown: its four bytes least significant first. */
std::string ChecksumHex(uint32_t nChecksum);

#endif // ZELQUENT_WALLET_RPCZEROCOINSPEND_H
