/*
 * Holds the lock, condition and counter through which tip changes are announced.
 */
#include "blockchangecondition.h"

CMutex csBestBlock;
boost::condition_variable_any cvBlockChange;
uint64_t nBlockChangeCount = 0;
