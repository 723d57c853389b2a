#ifndef ZELQUENT_THREADNAME_H
#define ZELQUENT_THREADNAME_H

/** Names the calling thread for debuggers and ps (the system keeps 15 characters). */
void SetThreadName(const char* pszName);

/** -2 lowest, -1 below normal, 0 normal. A hint: a refused change is ignored. */
void SetCurrentThreadPriority(int nPriority);

#endif // ZELQUENT_THREADNAME_H
