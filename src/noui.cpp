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

    // A text that begins with its caption already ("Error: Disk space is low!") is shown
    // once, not as "Error: Error: ...".
    const std::string strPrefix = strCaption + ": ";
    const bool fCaptioned = !strCaption.empty() && message.compare(0, strPrefix.size(), strPrefix) == 0;
    const std::string strLine = fCaptioned ? message + "\n" : textformat::FormatToString("%s%s\n", strPrefix, message);
    if (!fSecure)
        LogWriteString(strLine);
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
