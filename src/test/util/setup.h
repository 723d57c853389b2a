#ifndef ZELQUENT_TEST_UTIL_SETUP_H
#define ZELQUENT_TEST_UTIL_SETUP_H

// Header-only, so that the fixtures of the upper layers build on it without linking the
// test libraries again.

#include "chainparams.h"
#include "chainparamsbase.h"
#include "invalid.h"
#include "script/standard.h"
#include "test/util/curvecontexts.h"
#include "test/util/options.h"
#include "test/util/processstate.h"
#include "test/util/tempdir.h"
#include "util.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/** The consensus layer's process-wide state as the process starts it: the unit-test
 *  network's parameters as built, the invalid lists empty (start-up loads them), the
 *  data-carrier limit at its default. */
inline void ResetConsensusState()
{
    ResetUnitTestParams();
    setInvalidOutPoints.clear();
    setInvalidSerials.clear();
    nDatacarrierSizeLimit = DEFAULT_DATACARRIER_SIZE;
}

/**
 * The common ground of a unit test, for the fixtures of later subsystems to build on:
 * the process state reset before and after (ProcessStateTest, with the consensus layer's
 * own), the unit-test network selected (or the one Network names), a new data directory
 * given as -datadir (followed by ExtraArgs), and the curve contexts held. After each test
 * the data directory is removed with its contents. A derived fixture that overrides SetUp
 * or TearDown calls these first (SetUp) or last (TearDown).
 */
class BasicTestingSetup : public ProcessStateTest
{
protected:
    BasicTestingSetup() { AddProcessStateReset(&ResetConsensusState); }

    void SetUp() override
    {
        dataDir = std::make_unique<TemporaryDirectory>("zelq-unittest");
        std::vector<std::string> vArgs = ExtraArgs();
        vArgs.insert(vArgs.begin(), "-datadir=" + dataDir->Path().string());
        ParseArgs(vArgs);
        ResetDataDirectoryCache();
        SelectParams(Network());
    }

    void TearDown() override { dataDir.reset(); }

    /** The network SetUp selects. */
    virtual CBaseChainParams::Network Network() const { return CBaseChainParams::UNITTEST; }

    /** Options SetUp gives after -datadir. */
    virtual std::vector<std::string> ExtraArgs() const { return {}; }

    /** The directory given as -datadir (not the network's sub-folder). */
    const boost::filesystem::path& DataDirRoot() const { return dataDir->Path(); }

    /** Removes the data directory before TearDown would: a death test's statement never reaches it. */
    void RemoveDataDirectory() { dataDir.reset(); }

private:
    CurveContexts curveContexts;
    std::unique_ptr<TemporaryDirectory> dataDir;
};

#endif // ZELQUENT_TEST_UTIL_SETUP_H
