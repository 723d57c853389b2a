#include "miner.h"

std::atomic<uint64_t> nLastTemplateSize{0};
std::atomic<uint64_t> nLastTemplateTxCount{0};
std::atomic<int64_t> nHashMeterStart{0};
std::atomic<double> dHashesPerSec{0.0};
