#ifndef ZELQUENT_UTIL_H
#define ZELQUENT_UTIL_H

#include "allocators.h"
#include "sync.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef std::map<std::string, std::string> OptionValueMap;
typedef std::map<std::string, std::vector<std::string>> OptionValueListMap;

/**
 * Options and the data directory; the configuration file is read by configfile.h.
 *
 * Every option is a name with its leading "-" and a text value. OptionValues holds
 * the value in force (a later command-line occurrence replaces an earlier one, the
 * configuration file only adds names still absent); OptionValueLists holds every
 * value given, command line first, for repeatable options such as "-debug".
 *
 * The tables are written at run time too (RPC commands), so every accessor below
 * takes csOptionTables. Code that reads the maps directly must hold it as well.
 * Owner: start-up fills them (ParseCommandLineOptions, LoadConfigFileOptions of
 * configfile.h); later writers go through SetArgValue and SetArgIfUnset; tests reset them
 * by parsing again.
 * Lock order: doc/lockorder.md.
 */
extern CCriticalSection csOptionTables;
extern OptionValueMap OptionValues GUARDED_BY(csOptionTables);
extern OptionValueListMap OptionValueLists GUARDED_BY(csOptionTables);

/** Empties both tables, then parses argv[1..argc-1] up to the first non-option. */
void ParseCommandLineOptions(int argc, const char* const argv[]);

/** The "-no" rule: -nofoo becomes -foo with the value inverted. */
void ResolveNegatedOption(std::string& name, std::string& value);

std::string GetArgString(const std::string& name, const std::string& strDefault);
int64_t GetArgInt64(const std::string& name, int64_t nDefault);
/** True for an empty value, else whether the value's leading integer is non-zero. */
bool GetArgBool(const std::string& name, bool fDefault);

/** Stores the value only when the name is absent; says whether it stored. */
bool SetArgIfUnset(const std::string& name, const std::string& value);
bool SetBoolArgIfUnset(const std::string& name, bool fValue);

/** Whether the name is present in OptionValues (with any value). */
bool IsArgSet(const std::string& name);
/** A copy of every value given for the name (empty when none). */
std::vector<std::string> GetArgValueList(const std::string& name);
/** Replaces the value in force; for run-time writers such as the mining-control RPC. */
void SetArgValue(const std::string& name, const std::string& value);

/**
 * Takes a secret option out of both tables: returns its value in locked memory, wipes
 * the table copies and removes the name (later readers see it absent). Empty when absent.
 */
LockedString TakeSecretArg(const std::string& name);

/**
 * The data directory, network-specific (with the selected network's sub-folder) or
 * not, computed on first use and cached. A -datadir that is not an existing
 * directory gives the empty path (not cached). File-system errors while creating
 * the folder are thrown.
 */
const boost::filesystem::path& GetDataDirectory(bool fNetSpecific = true);
boost::filesystem::path GetDefaultDataDirectory();
void ResetDataDirectoryCache();

boost::filesystem::path GetMasternodeConfigFilePath();

/** Help text pieces: a group title, and one option with its re-flowed description. */
std::string FormatHelpGroup(const std::string& title);
std::string FormatHelpOption(const std::string& option, const std::string& description);

#endif // ZELQUENT_UTIL_H
