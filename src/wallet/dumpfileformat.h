#ifndef ZELQUENT_WALLET_DUMPFILEFORMAT_H
#define ZELQUENT_WALLET_DUMPFILEFORMAT_H

// The texts of the wallet dump file (doc/wallet-dump-format.md): times and labels.

#include <cstdint>
#include <string>

/** "%Y-%m-%dT%H:%M:%SZ" in UTC, for any 64-bit time from 1400 to 9999. */
std::string FormatDumpTime(int64_t nTime);
/** The seconds since 1970 of such a text, or 0 when it is not one exactly. */
int64_t ParseDumpTime(const std::string& strTime);

/** Every byte below 0x21, from 0x80 on, and "%" as "%" with two lower-case hex digits. */
std::string EncodeDumpString(const std::string& str);
/** "%" and two characters back to the byte of their digit values; a "%" with fewer than
 *  two characters after it stays as it is. */
std::string DecodeDumpString(const std::string& str);

#endif // ZELQUENT_WALLET_DUMPFILEFORMAT_H
