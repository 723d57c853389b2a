#ifndef ZELQUENT_TEST_TESTARGS_H
#define ZELQUENT_TEST_TESTARGS_H

#include "util.h"

#include <string>
#include <vector>

// Parses a command line the way the daemon's entry point does, with "zelquentd" as argv[0].
inline void ParseArgs(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"zelquentd"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data());
}

#endif // ZELQUENT_TEST_TESTARGS_H
