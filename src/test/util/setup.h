#ifndef ZELQUENT_TEST_UTIL_SETUP_H
#define ZELQUENT_TEST_UTIL_SETUP_H

#include "test/util/curvecontexts.h"
#include "test/util/tempdir.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <memory>

/**
 * The common ground of a unit test, for the fixtures of later subsystems to build on:
 * the unit-test network selected, a new data directory given as -datadir, and the curve
 * contexts held. After each test the option tables, the data-directory cache and the mock
 * time are reset, and the data directory is removed with its contents. A derived fixture
 * that overrides SetUp or TearDown calls these first (SetUp) or last (TearDown).
 */
class BasicTestingSetup : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** The directory given as -datadir (not the network's sub-folder). */
    const boost::filesystem::path& DataDirRoot() const { return dataDir->Path(); }

private:
    CurveContexts curveContexts;
    std::unique_ptr<TemporaryDirectory> dataDir;
};

#endif // ZELQUENT_TEST_UTIL_SETUP_H
