#ifndef ZELQUENT_TEST_UTIL_CURVECONTEXTS_H
#define ZELQUENT_TEST_UTIL_CURVECONTEXTS_H

// Header-only, so that the key layer's own tests can hold the contexts without linking
// the layers above it.

#include "key.h"
#include "pubkey.h"

#include <gtest/gtest.h>

#include <memory>

/**
 * Holds the signing context and one verification handle while it lives, as the daemon
 * does between start-up and shutdown. Scopes nest: the outermost one starts and stops
 * the signing context. Built and destroyed on the test's main thread only.
 */
class CurveContexts
{
public:
    CurveContexts()
    {
        if (nScopes++ == 0)
            EllipticCurveStart();
    }
    ~CurveContexts()
    {
        if (--nScopes == 0)
            EllipticCurveStop();
    }
    CurveContexts(const CurveContexts&) = delete;
    CurveContexts& operator=(const CurveContexts&) = delete;

private:
    // Live scopes; only the main test thread changes it.
    static inline int nScopes = 0;
    CVerifyContextHandle verifyHandle;
};

/** Curve contexts for the whole run of a test binary; test/util/eccenvironment.h registers it. */
class CurveContextsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { contexts = std::make_unique<CurveContexts>(); }
    void TearDown() override { contexts.reset(); }

private:
    std::unique_ptr<CurveContexts> contexts;
};

#endif // ZELQUENT_TEST_UTIL_CURVECONTEXTS_H
