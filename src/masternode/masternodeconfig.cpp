/*
 * Reads the masternode configuration file into the global masternodeConfig, one entry per line.
 * read creates a commented template when the file is missing; otherwise it splits each line into
 * tokens, checks the count and the port, and passes the first five to add. The first bad line
 * stops the reading with an error text in which the key is blanked out. Output indexes stay text
 * until castOutputIndex or GetCollateralOutpoint converts them.
 */
#include "masternode/masternodeconfig.h"

#include "chainparams.h"
#include "logging.h"
#include "netbase.h"
#include "textformat.h"
#include "ui_interface.h"
#include "util.h"

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

CMasternodeConfig masternodeConfig;

namespace fs = boost::filesystem;

namespace {

/** The one port of the main network's masternodes, which no other network may use. */
const int MAINNET_MASTERNODE_PORT = 37020;

// Each line starts with '#', so read skips the template and a newly created file yields no
// entries.
const char* const TEMPLATE_TEXT =
    "# Masternode config file\n"
    "# Format: alias IP:port masternodeprivkey collateral_output_txid collateral_output_index\n"
    "# Example: mn1 127.0.0.2:37020 9mQvR7tWx2KpLzN4hJcY8bTfGd3sVeU6kXqA5wPrHnMjZgB1uCy "
    "2bcd3c84c84f87eaa86e4e56834c92927a07f9e18718810b92e0d0324456a67c 0\n";

/** The white-space separated tokens of the line with where each begins. */
std::vector<std::pair<size_t, std::string>> Tokens(const std::string& strLine)
{
    // For example, "a  bc " gives (0, "a") and (3, "bc").
    std::vector<std::pair<size_t, std::string>> vTokens;
    size_t i = 0;
    while (i < strLine.size()) {
        // The cast matters: std::isspace is undefined for negative values, which a plain char
        // above 127 can have.
        while (i < strLine.size() && std::isspace(static_cast<unsigned char>(strLine[i])))
            i++;
        const size_t nBegin = i;
        while (i < strLine.size() && !std::isspace(static_cast<unsigned char>(strLine[i])))
            i++;
        // Trailing white space ends the scan with i equal to nBegin, and no empty token is added.
        if (i > nBegin)
            vTokens.emplace_back(nBegin, strLine.substr(nBegin, i - nBegin));
    }
    return vTokens;
}

/** The line as an error shows it: the third token, the masternode key, replaced. */
std::string RedactedLine(const std::string& strLine, const std::vector<std::pair<size_t, std::string>>& vTokens)
{
    if (vTokens.size() < 3)
        return strLine;
    std::string strShown = strLine;
    // Replaced by offset rather than by searching, so equal text elsewhere on the line stays as it
    // is.
    strShown.replace(vTokens[2].first, vTokens[2].second.size(), MASTERNODE_KEY_REDACTED);
    return strShown;
}

std::string LineError(const char* pszMessage, int nLine, const std::string& strShownLine)
{
    return TranslateText(pszMessage) + "\n" + FormatToString(TranslateText("Line: %d"), nLine) + "\n\"" +
           strShownLine + "\"";
}

/** Creates the missing file, readable by its owner only (it will hold keys), with the
 *  template. A file that appeared meanwhile is left alone. */
void WriteTemplate(const fs::path& path)
{
    // O_EXCL makes the call fail if the file has appeared since the caller's check, and giving the
    // mode at creation leaves no moment with wider permissions.
    const int fd = ::open(path.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogFormatted("CMasternodeConfig::read - could not create %s: %s\n", path.string(), std::strerror(errno));
        return;
    }
    const size_t nLength = std::strlen(TEMPLATE_TEXT);
    size_t nWritten = 0;
    // write may take only part of the text or be interrupted by a signal. After any other failure
    // the shorter file still consists of comment lines.
    while (nWritten < nLength) {
        const ssize_t n = ::write(fd, TEMPLATE_TEXT + nWritten, nLength - nWritten);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nWritten += static_cast<size_t>(n);
    }
    ::close(fd);
}

} // namespace

bool CMasternodeEntry::castOutputIndex(int& n) const
{
    try {
        // std::stoi throws when the text has no leading number or exceeds an int; n then keeps its
        // value.
        n = std::stoi(outputIndex);
    } catch (const std::exception& e) {
        LogFormatted("%s: %s on getOutputIndex\n", "castOutputIndex", e.what());
        return false;
    }
    return true;
}

bool CMasternodeEntry::GetCollateralOutpoint(COutPoint& outpoint) const
{
    int nIndex = 0;
    // On failure the caller's outpoint is left untouched.
    if (!castOutputIndex(nIndex))
        return false;
    uint256 hash;
    hash.SetHex(txHash);
    outpoint = COutPoint(hash, static_cast<uint32_t>(nIndex));
    return true;
}

void CMasternodeConfig::add(const std::string& alias, const std::string& ip, const std::string& privKey,
                            const std::string& txHash, const std::string& outputIndex)
{
    entries.emplace_back(alias, ip, privKey, txHash, outputIndex);
}

int CMasternodeConfig::getCount() const
{
    // Starting at -1 puts the result one below the number of entries with an alias: none gives -1,
    // three give 2.
    int c = -1;
    for (const CMasternodeEntry& e : entries) {
        if (!e.getAlias().empty())
            c++;
    }
    return c;
}

// Entries are appended as lines pass, so those before a bad line remain in the list when this
// returns false.
bool CMasternodeConfig::read(std::string& strErr)
{
    const fs::path path = GetMasternodeConfigFilePath();
    struct stat st;
    if (::stat(path.string().c_str(), &st) != 0 && errno == ENOENT) {
        WriteTemplate(path);
        return true;
    }
    // Anything else that is there but unreadable must not pass for an empty list.
    fs::ifstream stream(path);
    // Passing an error code keeps is_regular_file from throwing.
    boost::system::error_code ec;
    if (!fs::is_regular_file(path, ec) || !stream.good()) {
        strErr = FormatToString(TranslateText("Cannot read %s"), path.string());
        return false;
    }

    const bool fMainNet = Params().NetworkID() == CBaseChainParams::MAIN;
    std::string strLine;
    int nLine = 0;
    while (std::getline(stream, strLine)) {
        nLine++;
        if (strLine.empty())
            continue;
        const std::vector<std::pair<size_t, std::string>> vTokens = Tokens(strLine);
        // The first token is tested, not the first character, so an indented '#' also marks a
        // comment.
        if (!vTokens.empty() && vTokens[0].second[0] == '#')
            continue;
        // Prepared before the checks, so that each error below shows the redacted line.
        const std::string strShown = RedactedLine(strLine, vTokens);
        // Tokens after the fifth are ignored.
        if (vTokens.size() < 5) {
            strErr = LineError("Could not parse masternode.conf", nLine, strShown);
            return false;
        }

        const std::string& strIp = vTokens[1].second;
        // Stays 0 when the text names no port, which is then refused.
        int nPort = 0;
        std::string strHost;
        SplitHostPort(strIp, nPort, strHost);
        if (nPort == 0 || strHost.empty()) {
            strErr = LineError("Failed to parse host:port string", nLine, strShown);
            return false;
        }
        // Refuses both mismatches: 37021 on the main network (true != false) and 37020 elsewhere
        // (false != true).
        if (fMainNet != (nPort == MAINNET_MASTERNODE_PORT)) {
            strErr = LineError("Invalid port detected in masternode.conf", nLine, strShown) + "\n" +
                     TranslateText(fMainNet ? "(must be 37020 for mainnet)" : "(37020 could be used only on mainnet)");
            return false;
        }
        add(vTokens[0].second, strIp, vTokens[2].second, vTokens[3].second, vTokens[4].second);
    }
    return true;
}
