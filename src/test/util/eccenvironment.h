#ifndef ZELQUENT_TEST_UTIL_ECCENVIRONMENT_H
#define ZELQUENT_TEST_UTIL_ECCENVIRONMENT_H

// Including this header keeps the curve contexts for the whole run of the test binary:
// it registers one CurveContextsEnvironment per binary, however many files include it.

#include "test/util/curvecontexts.h"

inline ::testing::Environment* const curveContextsEnvironment =
    ::testing::AddGlobalTestEnvironment(new CurveContextsEnvironment);

#endif // ZELQUENT_TEST_UTIL_ECCENVIRONMENT_H
