#ifndef ZELQUENT_TEST_ECC_ENVIRONMENT_H
#define ZELQUENT_TEST_ECC_ENVIRONMENT_H

#include "key.h"
#include "pubkey.h"

#include <gtest/gtest.h>

// Keeps the signing context and one verification handle for the whole test run, as the
// daemon does between start-up and shutdown. Including this header registers it once per
// test binary.
class EccEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        EllipticCurveStart();
        handle = new CVerifyContextHandle();
    }
    void TearDown() override
    {
        delete handle;
        handle = nullptr;
        EllipticCurveStop();
    }

private:
    CVerifyContextHandle* handle = nullptr;
};

inline ::testing::Environment* const eccEnvironment = ::testing::AddGlobalTestEnvironment(new EccEnvironment);

#endif // ZELQUENT_TEST_ECC_ENVIRONMENT_H
