#include "ui_interface.h"

CUISignalHub uiSignals;

std::string TranslateText(const char* psz)
{
    boost::optional<std::string> rv = uiSignals.TranslateRequest(psz);
    return rv ? *rv : std::string(psz);
}
