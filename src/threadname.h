#ifndef ZELQUENT_THREADNAME_H
#define ZELQUENT_THREADNAME_H

/** Names the calling thread for debuggers and ps (the system keeps 15 characters). */
void SetThreadName(const char* pszName);

#endif // ZELQUENT_THREADNAME_H
