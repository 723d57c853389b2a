#include "util.h"

#include "chainparamsbase.h"
#include "compat/appdata.h"
#include "logging.h"
#include "utilstrencodings.h"

#include <boost/filesystem/operations.hpp>

#include <locale>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

CCriticalSection csOptionTables;
OptionValueMap OptionValues;
OptionValueListMap OptionValueLists;

namespace {

// Taken before csOptionTables: the lookup reads -datadir (doc/lockorder.md).
CCriticalSection csDataDirCache ACQUIRED_BEFORE(csOptionTables);
fs::path cachedDataDir GUARDED_BY(csDataDirCache);
fs::path cachedNetDataDir GUARDED_BY(csDataDirCache);

} // namespace

void ResolveNegatedOption(std::string& name, std::string& value)
{
    if (name.size() > 3 && name.compare(0, 3, "-no") == 0) {
        name = "-" + name.substr(3);
        value = (value.empty() || StringToInt(value) != 0) ? "0" : "1";
    }
}

void ParseCommandLineOptions(int argc, const char* const argv[])
{
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale());

    LOCK(csOptionTables);
    OptionValues.clear();
    OptionValueLists.clear();

    for (int i = 1; i < argc; i++) {
        std::string strName(argv[i]);
        std::string strValue;
        const size_t nEquals = strName.find('=');
        if (nEquals != std::string::npos) {
            strValue = strName.substr(nEquals + 1);
            strName.resize(nEquals);
        }
        for (char& c : strName)
            c = ctype.tolower(c);
        if (!strName.empty() && strName[0] == '/')
            strName[0] = '-';

        // The first argument that is not an option ends the options.
        if (strName.empty() || strName[0] != '-')
            break;

        if (strName.size() >= 2 && strName[1] == '-')
            strName.erase(0, 1);

        ResolveNegatedOption(strName, strValue);

        OptionValues[strName] = strValue;
        OptionValueLists[strName].push_back(strValue);
    }
}

std::string GetArgString(const std::string& name, const std::string& strDefault)
{
    LOCK(csOptionTables);
    const auto it = OptionValues.find(name);
    return it != OptionValues.end() ? it->second : strDefault;
}

int64_t GetArgInt64(const std::string& name, int64_t nDefault)
{
    LOCK(csOptionTables);
    const auto it = OptionValues.find(name);
    return it != OptionValues.end() ? StringToInt64(it->second) : nDefault;
}

bool GetArgBool(const std::string& name, bool fDefault)
{
    LOCK(csOptionTables);
    const auto it = OptionValues.find(name);
    if (it == OptionValues.end())
        return fDefault;
    // A bare flag (-foo) means on.
    return it->second.empty() || StringToInt(it->second) != 0;
}

bool SetArgIfUnset(const std::string& name, const std::string& value)
{
    LOCK(csOptionTables);
    return OptionValues.emplace(name, value).second;
}

bool SetBoolArgIfUnset(const std::string& name, bool fValue)
{
    return SetArgIfUnset(name, fValue ? "1" : "0");
}

bool IsArgSet(const std::string& name)
{
    LOCK(csOptionTables);
    return OptionValues.count(name) != 0;
}

std::vector<std::string> GetArgValueList(const std::string& name)
{
    LOCK(csOptionTables);
    const auto it = OptionValueLists.find(name);
    return it != OptionValueLists.end() ? it->second : std::vector<std::string>();
}

void SetArgValue(const std::string& name, const std::string& value)
{
    LOCK(csOptionTables);
    OptionValues[name] = value;
}

LockedString TakeSecretArg(const std::string& name)
{
    LockedString strSecret;
    LOCK(csOptionTables);
    const auto it = OptionValues.find(name);
    if (it != OptionValues.end()) {
        strSecret.assign(it->second.data(), it->second.size());
        WipeMemory(&it->second[0], it->second.size());
        OptionValues.erase(it);
    }
    const auto itList = OptionValueLists.find(name);
    if (itList != OptionValueLists.end()) {
        for (std::string& strValue : itList->second)
            WipeMemory(&strValue[0], strValue.size());
        OptionValueLists.erase(itList);
    }
    return strSecret;
}

fs::path GetDefaultDataDirectory()
{
    const std::string strAppData = GetUserAppDataFolder();
    if (strAppData.empty()) {
        LogWriteString("GetUserAppDataFolder() failed, could not obtain requested path.\n");
        return fs::path(".zelquent");
    }
    return fs::path(strAppData);
}

const fs::path& GetDataDirectory(bool fNetSpecific)
{
    LOCK(csDataDirCache);
    fs::path& path = fNetSpecific ? cachedNetDataDir : cachedDataDir;

    if (!path.empty())
        return path;

    std::string strDataDir;
    bool fHaveDataDir;
    {
        LOCK(csOptionTables);
        const auto it = OptionValues.find("-datadir");
        fHaveDataDir = it != OptionValues.end();
        if (fHaveDataDir)
            strDataDir = it->second;
    }

    fs::path pathResult;
    if (fHaveDataDir) {
        pathResult = fs::system_complete(fs::path(strDataDir));
        if (!fs::is_directory(pathResult)) {
            // Left uncached so that the next call looks again; the caller reports it.
            path.clear();
            return path;
        }
    } else {
        pathResult = GetDefaultDataDirectory();
    }
    if (fNetSpecific && !BaseParams().DataDir().empty())
        pathResult /= BaseParams().DataDir();

    fs::create_directories(pathResult);

    path = pathResult;
    return path;
}

void ResetDataDirectoryCache()
{
    LOCK(csDataDirCache);
    cachedDataDir.clear();
    cachedNetDataDir.clear();
}

fs::path GetMasternodeConfigFilePath()
{
    fs::path pathConfig(GetArgString("-mnconf", "masternode.conf"));
    if (!pathConfig.is_absolute())
        pathConfig = GetDataDirectory(true) / pathConfig;
    return pathConfig;
}

std::string FormatHelpGroup(const std::string& title)
{
    return title + "\n\n";
}

std::string FormatHelpOption(const std::string& option, const std::string& description)
{
    return "  " + option + "\n       " + WrapParagraph(description, 72, 7) + "\n\n";
}
