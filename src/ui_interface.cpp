/*
 * Defines the process-wide signal hub, its reset, and the text lookup that falls back to the
 * original.
 */
#include "ui_interface.h"

CUISignalHub uiSignals;

void CUISignalHub::DisconnectAll()
{
    // A signal added to the hub needs a line here, or its handlers survive the reset.
    MessageBoxRequest.disconnect_all_slots();
    StartupProgressText.disconnect_all_slots();
    TranslateRequest.disconnect_all_slots();
    PeerCountChanged.disconnect_all_slots();
    AlertStatusChanged.disconnect_all_slots();
    ProgressUpdate.disconnect_all_slots();
    ChainTipChanged.disconnect_all_slots();
    BlockSizeNotice.disconnect_all_slots();
    BanListChanged.disconnect_all_slots();
}

std::string TranslateText(const char* psz)
{
    boost::optional<std::string> rv = uiSignals.TranslateRequest(psz);
    return rv ? *rv : std::string(psz);
}
