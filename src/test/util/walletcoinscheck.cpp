// Linked into every test program that links the wallet: each read of the wallet's kept
// outputs and balances is compared with a walk over every transaction, from the start.
#include "wallet/walletcrosscheck.h"

namespace {

struct CrossCheckOn {
    CrossCheckOn() { SetWalletCrossCheck(true); }
} crossCheckOn;

} // namespace
