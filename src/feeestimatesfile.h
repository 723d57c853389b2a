#ifndef ZELQUENT_FEEESTIMATESFILE_H
#define ZELQUENT_FEEESTIMATESFILE_H

// fee_estimates.dat in the network's data directory: the pool's estimator across
// restarts. The format is CTxMemPool::WriteFeeEstimates's.

#include <boost/filesystem/path.hpp>

class CTxMemPool;

/** The file's path in the network-specific data directory. */
boost::filesystem::path GetFeeEstimatesPath();

/**
 * Reads the estimates from path into the pool. False when the file cannot be opened
 * (nothing logged: a first start has none) or does not read (logged by the pool); the
 * pool's estimator is then unchanged.
 */
bool ReadFeeEstimatesFile(CTxMemPool& pool, const boost::filesystem::path& path);

/**
 * Writes the estimates to a temporary file beside path, flushes it to the device and
 * renames it over path, so a crash never leaves a cut file behind: the old file stays
 * until the new one is complete. False (logged) on any failure; the temporary file is
 * then removed.
 */
bool WriteFeeEstimatesFile(const CTxMemPool& pool, const boost::filesystem::path& path);

#endif // ZELQUENT_FEEESTIMATESFILE_H
