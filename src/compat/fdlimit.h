#ifndef ZELQUENT_COMPAT_FDLIMIT_H
#define ZELQUENT_COMPAT_FDLIMIT_H

/**
 * Raises the soft limit on open file descriptors toward nWanted (never past the hard
 * limit, never lowering it) and returns the soft limit then in force, or -1 when the
 * limit cannot be read.
 */
int CompatRaiseFileDescriptorLimit(int nWanted);

#endif // ZELQUENT_COMPAT_FDLIMIT_H
