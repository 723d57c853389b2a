#ifndef ZELQUENT_ABORTNODE_H
#define ZELQUENT_ABORTNODE_H

// The two guards of every storage path: the fatal storage error and the free-space check.

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>

class CValidationState;

/** Free space that must remain on the data directory's volume beyond any write. */
static const uint64_t MIN_DISK_SPACE = 52428800; // 50 MiB

/**
 * The fatal storage error: keeps strMessage as the run-time warning, logs it, shows the
 * user userMessage (or the generic fatal-error text), requests shutdown (the process then
 * exits with a failure status). Never throws; always false, so a caller can return its
 * result.
 */
bool AbortNode(const std::string& strMessage, const std::string& userMessage = "");
/** The same, then puts the state into error mode with strMessage. */
bool AbortNode(CValidationState& state, const std::string& strMessage, const std::string& userMessage = "");

/**
 * True when at least MIN_DISK_SPACE + nAdditionalBytes bytes are free on the volume of
 * the data directory; otherwise the fatal storage error "Disk space is low!" and false.
 */
bool CheckDiskSpace(uint64_t nAdditionalBytes = 0);

/**
 * Test hook: the free-space query CheckDiskSpace uses (bytes available to the process on
 * the volume holding the path); null restores the file system's own. Set it only while
 * no storage code runs.
 */
typedef uint64_t (*FreeSpaceQuery)(const boost::filesystem::path& path);
void SetFreeSpaceQueryForTests(FreeSpaceQuery query);

#endif // ZELQUENT_ABORTNODE_H
