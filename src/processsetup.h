#ifndef ZELQUENT_PROCESSSETUP_H
#define ZELQUENT_PROCESSSETUP_H

/** First step of main: the locale used for path texts. */
void SetupProcessEnvironment();

/** Starts the socket library; false means networking cannot work. */
bool SetupSocketLibrary();

#endif // ZELQUENT_PROCESSSETUP_H
