#ifndef ZELQUENT_RPC_WARMUP_H
#define ZELQUENT_RPC_WARMUP_H

#include <univalue.h>

#include <string>

/**
 * The warm-up state: true from program start until start-up has finished, with the
 * latest start-up progress text ("RPC server started" until the first). JSON-RPC commands
 * run during warm-up; REST refuses its requests. Guarded by csRPCWarmup (in the source).
 * Owner: start-up; the tests between cases reset it (ResetRPCWarmup).
 */

/** Replaces the progress text; connected to the start-up progress signal. */
void SetRPCWarmupText(const std::string& strText);
/** Ends the warm-up; called exactly once (asserted). */
void SetRPCWarmupFinished();
/** Whether start-up is still running; copies the progress text when asked. */
bool GetRPCWarmupState(std::string* pstrText = nullptr);
/** The warm-up as at program start, text and all. */
void ResetRPCWarmup();

/**
 * The error a handler answers with when it runs during start-up and finds the state it
 * needs not loaded yet: code -28 with the current progress text.
 */
UniValue JSONRPCWarmupError();

#endif // ZELQUENT_RPC_WARMUP_H
