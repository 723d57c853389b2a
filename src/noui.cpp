#include "noui.h"

#include <cstdio>

#include "logging.h"
#include "textformat.h"
#include "ui_interface.h"

bool ConsoleMessageBox(const std::string& message, const std::string& caption, unsigned int style)
{
    const bool fSecure = (style & STYLE_SECURE) != 0;
    style &= ~STYLE_SECURE;

    std::string strCaption;
    // Exact values only: a style with extra bits keeps the caller's caption.
    switch (style) {
    case STYLE_ERROR:
        strCaption = TranslateText("Error");
        break;
    case STYLE_WARNING:
        strCaption = TranslateText("Warning");
        break;
    case STYLE_INFORMATION:
        strCaption = TranslateText("Information");
        break;
    default:
        strCaption = caption;
    }

    if (!fSecure)
        LogFormatted("%s: %s\n", strCaption, message);
    const std::string strLine = textformat::FormatToString("%s: %s\n", strCaption, message);
    std::fwrite(strLine.data(), 1, strLine.size(), stderr);
    std::fflush(stderr);
    return false;
}

void ConsoleInitMessage(const std::string& message)
{
    LogFormatted("init message: %s\n", message);
}

void ConnectConsoleHandlers()
{
    uiSignals.MessageBoxRequest.connect(ConsoleMessageBox);
    uiSignals.StartupProgressText.connect(ConsoleInitMessage);
}
