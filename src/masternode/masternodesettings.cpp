/*
 * Defines the masternode network's start-up options with their default values.
 */
#include "masternode/masternodesettings.h"

std::atomic<bool> fLiteMode{false};
std::atomic<bool> fMasterNode{false};
std::atomic<bool> fEnableZeromint{true};
std::string strMasterNodeAddr;
