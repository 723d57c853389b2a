#include "startupreport.h"

#include "clientversion.h"
#include "key.h"
#include "textformat.h"
#include "ui_interface.h"

#include <boost/signals2/last_value.hpp>

namespace {

void ShowStartupReport(const std::string& strText, unsigned int nStyle)
{
    try {
        uiSignals.MessageBoxRequest(strText, "", nStyle);
    } catch (const boost::signals2::no_slots_error&) {
        // Nobody to show it to: the report still gives its fixed result.
    }
}

} // namespace

bool StartupError(const std::string& strText)
{
    ShowStartupReport(strText, STYLE_ERROR);
    return false;
}

bool StartupWarning(const std::string& strText)
{
    ShowStartupReport(strText, STYLE_WARNING);
    return true;
}

std::string OutOfMemoryText(const std::string& strWhat)
{
    return FormatToString(TranslateText("Out of memory (%s): start-up cannot go on; nothing was set aside for it. "
                                        "Start again with more memory, or with a smaller -dbcache or fewer -par "
                                        "threads."),
                          strWhat);
}

bool IsResourceShortage(const std::error_code& code)
{
    return code == std::errc::not_enough_memory || code == std::errc::resource_unavailable_try_again;
}

bool StartupSanityCheck()
{
    if (!EllipticCurveSanityCheck())
        return StartupError("Elliptic curve cryptography sanity check failure. Aborting.");
    if (!CheckMemoryCopySanity())
        return false;
    return CheckStdLibrarySanity();
}
