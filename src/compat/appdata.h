#ifndef ZELQUENT_COMPAT_APPDATA_H
#define ZELQUENT_COMPAT_APPDATA_H

#include <string>

/**
 * The per-user application-data folder of the daemon: "$HOME/.zelquent", with the
 * home directory taken from the password database when HOME is unset or empty.
 * Returns the empty text when no home directory can be found. Creates nothing.
 */
std::string GetUserAppDataFolder();

#endif // ZELQUENT_COMPAT_APPDATA_H
