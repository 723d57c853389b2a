#ifndef ZELQUENT_NOUI_H
#define ZELQUENT_NOUI_H

#include <string>

/** Console stand-ins for a graphical front end. */
bool ConsoleMessageBox(const std::string& message, const std::string& caption, unsigned int style);
void ConsoleInitMessage(const std::string& message);

/** Connects the console handlers to uiSignals; called once before initialisation. */
void ConnectConsoleHandlers();

#endif // ZELQUENT_NOUI_H
