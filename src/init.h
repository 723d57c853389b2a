#ifndef ZELQUENT_INIT_H
#define ZELQUENT_INIT_H

struct CRPCCommand;

/**
 * Daemon start-up and shutdown.
 *
 * AppInit (the first stage) reads the command line and the configuration file, selects
 * the network and runs AppInit2 (the second stage), which brings the node up in a strict
 * order on the main thread: the options (initparams.h), the data-directory lock, the log
 * header, the worker threads and the servers, the wallet file's backups, the chain-state
 * load (initchainstate.h), best-chain activation and the import thread (importthread.h).
 * The node then runs as a chain-state node of its own: the P2P layer, masternodes,
 * zerocoin workers, Tor, miners and the wallet join start-up and shutdown as they are
 * built. The main thread waits for a shutdown request and runs the ordered shutdown:
 * InterruptServices, then Shutdown (PrepareShutdown first).
 */

/** The whole daemon run; true when start-up succeeded and the daemon later shut down, but
 *  not when a fatal storage error forced the stop. */
bool AppInit(int argc, char* argv[]);
/** The second start-up stage; false when start-up must end (the caller then shuts down). */
bool AppInit2();
/** Polls the shutdown request every 200 ms, then interrupts the services. */
void WaitUntilShutdownRequested();

/** The interrupt step of the servers, in order: HTTP server, HTTP RPC, RPC. */
void InterruptServices();
/**
 * First half of the shutdown, also after a start-up that failed half-way: stops the
 * servers, interrupts and joins every thread start-up started, writes the fee estimates
 * when start-up had read them, flushes the chain state and marks the clean shutdown when
 * it was loaded, and closes the databases.
 */
void PrepareShutdown();
/** Second half; runs PrepareShutdown first when that has not begun. */
void Shutdown();

/** Connects the RPC hooks and starts the HTTP server, RPC and the JSON-RPC handler. */
bool StartServers();
/**
 * Run before every RPC command: refuses wallet commands while no wallet is loaded, and in
 * safe mode (an RPC warning, without -disablesafemode) the commands not marked safe.
 */
void HandleRPCPreCommand(const CRPCCommand& cmd);
/** Run when the RPC layer starts: new tips reach the block-wait commands. */
void HandleRPCStarted();
/** Run when the RPC layer stops: new tips no longer reach them, and every waiter is released. */
void HandleRPCStopped();

#endif // ZELQUENT_INIT_H
