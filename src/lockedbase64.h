#ifndef ZELQUENT_LOCKEDBASE64_H
#define ZELQUENT_LOCKEDBASE64_H

#include "allocators.h"

// Base64 of secret text that never leaves locked memory.
LockedString LockedBase64Encode(const LockedString& input);
// Throws std::runtime_error when the length is not a multiple of 4. Text the
// decoder rejects gives an empty result.
LockedString LockedBase64Decode(const LockedString& input);

#endif // ZELQUENT_LOCKEDBASE64_H
