#ifndef ZELQUENT_TEST_UTIL_TEMPDIR_H
#define ZELQUENT_TEST_UTIL_TEMPDIR_H

#include <boost/filesystem/path.hpp>

#include <string>

/**
 * A new, empty directory under the system's temporary folder, named by the prefix and a
 * random suffix, removed with everything in it when the object goes. A test process that
 * ends through exit or abort leaves it behind.
 */
class TemporaryDirectory
{
public:
    explicit TemporaryDirectory(const std::string& strPrefix = "zelq-test");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const boost::filesystem::path& Path() const { return path; }

private:
    boost::filesystem::path path;
};

#endif // ZELQUENT_TEST_UTIL_TEMPDIR_H
