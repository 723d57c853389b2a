#ifndef ZELQUENT_COMPAT_FILEOPS_H
#define ZELQUENT_COMPAT_FILEOPS_H

#include <cstdint>
#include <cstdio>

// File-descriptor level operations. Each returns 0 or the system's error code.

/** Writes the file's buffered data and size to the device. */
int CompatSyncFile(int fd);
/** Sets the file's size exactly (cuts or zero-extends). */
int CompatSetFileSize(int fd, uint64_t nSize);
/** Makes the file at least nSize bytes long, allocating the space; never cuts. */
int CompatGrowFile(int fd, uint64_t nSize);
/**
 * Creates a new file for writing, readable and writable by the owner only, as an
 * unbuffered stream (written bytes never sit in a library buffer). Fails when anything
 * exists at the path, a symbolic link included.
 */
int CompatCreatePrivateFile(const char* pszPath, FILE** pfile);

#endif // ZELQUENT_COMPAT_FILEOPS_H
