#include "logsetup.h"

#include "util.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

const char* const DEBUG_LOG_NAME = "debug.log";

// The product category stands for the masternode-network and zerocoin categories.
const char* const PRODUCT_CATEGORY = "zelquent";
const char* const PRODUCT_SUBCATEGORIES[] = {"obfuscation", "roruro",  "masternode", "mnpayments",
                                             "zero",        "mnbudget", "precompute", "staking"};

} // namespace

std::vector<std::string> DebugCategoriesFromOptions()
{
    std::vector<std::string> vCategories = GetArgValueList("-debug");
    if (std::find(vCategories.begin(), vCategories.end(), "0") != vCategories.end())
        return {};
    if (std::find(vCategories.begin(), vCategories.end(), PRODUCT_CATEGORY) != vCategories.end())
        vCategories.insert(vCategories.end(), std::begin(PRODUCT_SUBCATEGORIES), std::end(PRODUCT_SUBCATEGORIES));
    return vCategories;
}

std::string DebugLogPathInDataDirectory()
{
    boost::filesystem::path pathDir;
    try {
        pathDir = GetDataDirectory(true);
    } catch (const boost::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "Error: cannot open debug log file: %s\n", e.what());
        return std::string();
    }
    // An empty path means -datadir is not a directory: never fall back to a
    // debug.log in whatever the working directory happens to be.
    if (pathDir.empty()) {
        std::fprintf(stderr, "Error: cannot open debug log file: the data directory does not exist\n");
        return std::string();
    }
    return (pathDir / DEBUG_LOG_NAME).string();
}
