#include "blockchangecondition.h"

CMutex csBestBlock;
boost::condition_variable_any cvBlockChange;
