#ifndef ZELQUENT_LOGSETUP_H
#define ZELQUENT_LOGSETUP_H

#include <string>
#include <vector>

/**
 * What start-up hands the log writer (logging.h), taken from the options and the data
 * directory: the writer itself reads neither.
 */

/**
 * The categories of the -debug values, for SetLogCategories: none when no -debug was
 * given or one of the values is "0". The product category "zelquent" adds the
 * masternode-network and zerocoin categories.
 */
std::vector<std::string> DebugCategoriesFromOptions();

/**
 * debug.log in the network-specific data directory, for SetDebugLogPath; the network
 * must be selected. Empty, with the reason on standard error, when there is no data
 * directory to hold it.
 */
std::string DebugLogPathInDataDirectory();

#endif // ZELQUENT_LOGSETUP_H
