/*
 * Feeds test arguments to the option parser and clears the tables afterwards.
 */
#include "test/util/options.h"

#include "util.h"

void ParseArgs(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"zelquentd"};
    // Bound by reference because argv keeps the pointers; a copy would leave them dangling.
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data());
}

void ResetOptions()
{
    {
        LOCK(csOptionTables);
        OptionValues.clear();
        OptionValueLists.clear();
    }
    ResetDataDirectoryCache();
}
