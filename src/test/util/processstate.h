#ifndef ZELQUENT_TEST_UTIL_PROCESSSTATE_H
#define ZELQUENT_TEST_UTIL_PROCESSSTATE_H

#include <gtest/gtest.h>

/**
 * Puts the process-wide state back as the process starts it: what "the tests between
 * cases" reset in the owners' comments and in doc/globals.md. First the resets of the
 * higher layers that the fixtures added (the last added first, so a layer is reset before
 * the layers it builds on), then the util layer's own: the option tables and the
 * data-directory cache, the mock time, the log settings and categories, the shutdown
 * request, the UI hub's handlers, the run-time warning, the fast generator and the
 * performance-data seeding.
 *
 * The test programs' main runs it before and after every test, whatever its fixture;
 * the fixtures (ProcessStateTest and everything derived from it) run it too, once their
 * layers' resets are added; harnesses that run many inputs in one process call it between
 * them. No other thread may run while it does.
 */
void ResetProcessState();

/**
 * Adds the reset of one higher layer's process-wide state to ResetProcessState; a
 * function already added is not added again. The fixture of each layer adds its layer's
 * reset (and those of the layers between) when it is built, so a binary resets exactly
 * the layers its tests use.
 */
void AddProcessStateReset(void (*fnReset)());

/**
 * The root of the test fixtures: every test starts from the process state as the process
 * starts it, and leaves it so. The reset runs when the fixture is built (before a derived
 * fixture's members install anything) and when it is gone (after they uninstalled).
 */
class ProcessStateTest : public ::testing::Test
{
protected:
    ProcessStateTest() { ResetProcessState(); }
    ~ProcessStateTest() override { ResetProcessState(); }
};

#endif // ZELQUENT_TEST_UTIL_PROCESSSTATE_H
