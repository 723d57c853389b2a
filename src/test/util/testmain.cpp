// The main function of every unit-test program.
#include "zerocoin/gmpallocator.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Before any test builds a number, as the daemon does.
    InstallWipingGmpAllocator();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
