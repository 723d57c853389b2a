#include "configfile.h"

#include "sync.h"
#include "textformat.h"
#include "util.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/program_options/detail/config_file.hpp>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

/** The key-value pairs of a configuration file's text, keys with their dash. */
std::vector<std::pair<std::string, std::string>> ParseConfigText(const std::string& strText)
{
    const std::set<std::string> setOptions{"*"};
    std::istringstream stream(strText);
    std::vector<std::pair<std::string, std::string>> vPairs;
    for (boost::program_options::detail::config_file_iterator it(stream, setOptions), end; it != end; ++it)
        vPairs.emplace_back("-" + it->string_key, it->value.empty() ? std::string() : it->value[0]);
    return vPairs;
}

} // namespace

void LoadConfigFileOptions(OptionValueMap& values, OptionValueListMap& lists)
{
    // Found before any option lock is taken: the lookup takes the data-directory lock.
    const fs::path pathConfig = GetConfigFilePath();

    fs::ifstream streamConfig(pathConfig);
    if (!streamConfig.good()) {
        // Create an empty file so that the operator finds where to write options.
        fs::ofstream streamCreate(pathConfig, std::ios_base::app);
        return;
    }

    const std::string strText((std::istreambuf_iterator<char>(streamConfig)), std::istreambuf_iterator<char>());
    std::vector<std::pair<std::string, std::string>> vPairs;
    // Parsed in full before anything is stored, so a syntax error leaves the tables alone.
    try {
        vPairs = ParseConfigText(strText);
    } catch (const std::exception& e) {
        // The parser does not say where: the shortest start of the file that fails ends
        // on the line at fault. Only its number is given, as the line may hold a password.
        size_t nLine = 0;
        for (size_t nEnd = 0; nEnd < strText.size();) {
            nEnd = std::min(strText.find('\n', nEnd), strText.size()) + 1;
            nLine++;
            try {
                ParseConfigText(strText.substr(0, nEnd));
            } catch (const std::exception&) {
                break;
            }
        }
        throw std::runtime_error(textformat::FormatToString("%s, line %u: %s", pathConfig.filename().string(),
                                                            static_cast<unsigned int>(nLine), e.what()));
    }

    {
        LOCK(csOptionTables);
        for (auto& pair : vPairs) {
            std::string& strKey = pair.first;
            std::string& strValue = pair.second;
            ResolveNegatedOption(strKey, strValue);
            // First occurrence in the file wins, and the command line beats the file.
            if (values.count(strKey) == 0)
                values[strKey] = strValue;
            lists[strKey].push_back(strValue);
        }
    }

    // A datadir line in the file applies to every later lookup.
    ResetDataDirectoryCache();
}

fs::path GetConfigFilePath()
{
    fs::path pathConfig(GetArgString("-conf", "zelquent.conf"));
    if (!pathConfig.is_absolute())
        pathConfig = GetDataDirectory(false) / pathConfig;
    return pathConfig;
}
