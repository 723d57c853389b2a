/*
 * Declares a coin record, an integer denomination with four text fields, and a constant table of
 * such records.
 */
#ifndef ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_COINS_H
#define ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_COINS_H
struct ZerocoinChainCoin {
    int nDenomination;
    const char* pszSecret;
    const char* pszSerial;
    const char* pszRandomness;
    const char* pszValue;
};
static const ZerocoinChainCoin ZEROCOIN_CHAIN_COINS[] = {{1, "1", "1", "1", "1"}};
#endif
