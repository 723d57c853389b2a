#ifndef ZELQUENT_COMPAT_THREADPRIORITY_H
#define ZELQUENT_COMPAT_THREADPRIORITY_H

/** The scheduling levels the daemon's threads ask for. */
static const int THREAD_PRIORITY_LOWEST = -2;
static const int THREAD_PRIORITY_BELOW_NORMAL = -1;
static const int THREAD_PRIORITY_NORMAL = 0;

/**
 * Sets the calling thread's level (one of the above; below -2 counts as lowest). Linux
 * gives each thread its own nice value: lowest is 19, below normal 10, normal 0. A hint:
 * going back up needs privilege, and a refused change is ignored.
 */
void SetCurrentThreadPriority(int nPriority);

#endif // ZELQUENT_COMPAT_THREADPRIORITY_H
