#ifndef ZELQUENT_TEST_UTIL_OPTIONS_H
#define ZELQUENT_TEST_UTIL_OPTIONS_H

#include <string>
#include <vector>

/** Parses a command line the way the daemon's entry point does, with "zelquentd" as argv[0]. */
void ParseArgs(const std::vector<std::string>& args);

/** Empties both option tables (under their lock) and the data-directory cache. */
void ResetOptions();

#endif // ZELQUENT_TEST_UTIL_OPTIONS_H
