/*
 * Ties a randomly named temporary directory to an object's lifetime.
 */
#include "test/util/tempdir.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

TemporaryDirectory::TemporaryDirectory(const std::string& strPrefix)
    : path(fs::temp_directory_path() / fs::unique_path(strPrefix + "-%%%%-%%%%-%%%%"))
{
    fs::create_directories(path);
}

TemporaryDirectory::~TemporaryDirectory()
{
    // With an error code given, remove_all does not throw out of the destructor.
    boost::system::error_code ec;
    fs::remove_all(path, ec);
}
