#ifndef ZELQUENT_MASTERNODE_MASTERNODECONFIG_H
#define ZELQUENT_MASTERNODE_MASTERNODECONFIG_H

// masternode.conf: the masternodes this node's operator controls, one a line as "alias
// host:port masternodeprivkey collateral_txid collateral_index". Start-up reads it once,
// after the network is chosen (the port rule and the directory follow the network); the
// start and status commands, the local masternode's collateral selection and start-up's
// coin locks read the list afterwards.

#include "primitives/transaction.h"

#include <string>
#include <vector>

/** One accepted line: the five tokens as written. */
class CMasternodeEntry
{
public:
    CMasternodeEntry(const std::string& aliasIn, const std::string& ipIn, const std::string& privKeyIn,
                     const std::string& txHashIn, const std::string& outputIndexIn)
        : alias(aliasIn), ip(ipIn), privKey(privKeyIn), txHash(txHashIn), outputIndex(outputIndexIn)
    {
    }

    const std::string& getAlias() const { return alias; }
    const std::string& getIp() const { return ip; }
    const std::string& getPrivKey() const { return privKey; }
    const std::string& getTxHash() const { return txHash; }
    const std::string& getOutputIndex() const { return outputIndex; }

    /** The index as a number (leading blanks, a sign, digits; the rest ignored). No digits
     *  or beyond 32 bits: one log line, n unchanged, false. */
    bool castOutputIndex(int& n) const;
    /** The collateral outpoint the entry names: the hash read as hex, the index as
     *  castOutputIndex reads it (false, logged, when it does not convert). */
    bool GetCollateralOutpoint(COutPoint& outpoint) const;

private:
    std::string alias;
    std::string ip;
    std::string privKey;
    std::string txHash;
    std::string outputIndex;
};

class CMasternodeConfig
{
public:
    /**
     * Reads the file (GetMasternodeConfigFilePath) and appends its entries. A missing file
     * is created, readable by its owner only, holding the commented template, and gives
     * true; a file that exists but cannot be read gives false. A line with fewer than five
     * tokens, a host:port that does not parse, or a port against the network's rule (the
     * main network's 37020 on the main network, any other elsewhere) stops the read with
     * false and strErr naming the line, its masternode key replaced; entries of the lines
     * before it stay.
     */
    bool read(std::string& strErr);

    void add(const std::string& alias, const std::string& ip, const std::string& privKey,
             const std::string& txHash, const std::string& outputIndex);

    const std::vector<CMasternodeEntry>& getEntries() const { return entries; }

    /** One less than the entries with an alias: -1 for none. */
    int getCount() const;

    /** No entries, as at process start (the tests between cases). */
    void clear() { entries.clear(); }

private:
    std::vector<CMasternodeEntry> entries;
};

/**
 * The list of masternode.conf. Guard: constant after start-up (read once by start-up,
 * before the threads that read it run). Owner: start-up fills it; the tests between cases
 * empty it.
 */
extern CMasternodeConfig masternodeConfig;

/** The text that stands for a masternode key in an error about a line. */
static const char* const MASTERNODE_KEY_REDACTED = "<masternodeprivkey>";

#endif // ZELQUENT_MASTERNODE_MASTERNODECONFIG_H
