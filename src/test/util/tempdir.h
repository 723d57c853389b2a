#ifndef ZELQUENT_TEST_UTIL_TEMPDIR_H
#define ZELQUENT_TEST_UTIL_TEMPDIR_H

// Temporary directories and the files in them. Header-only and free of GoogleTest, so the
// benchmarks use it too without linking any test library.

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <ios>
#include <iterator>
#include <string>

/**
 * A new, empty directory under the system's temporary folder, named by the prefix and a
 * random suffix, removed with everything in it when the object goes. A test process that
 * ends through exit or abort leaves it behind.
 */
class TemporaryDirectory
{
public:
    explicit TemporaryDirectory(const std::string& strPrefix = "zelq-test")
        : path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path(strPrefix + "-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path);
    }

    ~TemporaryDirectory()
    {
        boost::system::error_code ec;
        boost::filesystem::remove_all(path, ec);
    }

    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const boost::filesystem::path& Path() const { return path; }

private:
    boost::filesystem::path path;
};

/** Everything in the file at path, byte for byte; "" if it cannot be opened. */
inline std::string ReadFileContents(const boost::filesystem::path& path)
{
    boost::filesystem::ifstream stream(path, std::ios_base::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

#endif // ZELQUENT_TEST_UTIL_TEMPDIR_H
