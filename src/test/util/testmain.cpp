// The main function of every unit-test program.
#include "test/util/processstate.h"
#include "zerocoin/gmpallocator.h"

#include <gtest/gtest.h>

namespace {

/** Every test, whatever its fixture (or none), starts from the process state as the
 *  process starts it and leaves it so. */
class ProcessStateResetAroundEachTest : public ::testing::EmptyTestEventListener
{
    // Before the fixture is built and after it is gone.
    void OnTestStart(const ::testing::TestInfo&) override { ResetProcessState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ResetProcessState(); }
};

} // namespace

int main(int argc, char** argv)
{
    // Before any test builds a number, as the daemon does.
    InstallWipingGmpAllocator();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateResetAroundEachTest);
    return RUN_ALL_TESTS();
}
