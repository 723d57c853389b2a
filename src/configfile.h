#ifndef ZELQUENT_CONFIGFILE_H
#define ZELQUENT_CONFIGFILE_H

// The configuration file (zelquent.conf, or -conf): read at start-up into the option
// tables of util.h, after the command line, which it never overrides.

#include "util.h"

#include <boost/filesystem/path.hpp>

/**
 * Reads the configuration file (GetConfigFilePath) into the two tables without
 * overriding names already present. A missing file is created empty. A syntax error
 * is thrown (a std::exception). Empties the data-directory cache afterwards.
 * Takes csOptionTables itself while storing: call it without holding that lock.
 */
void LoadConfigFileOptions(OptionValueMap& values, OptionValueListMap& lists);

/** -conf, by default zelquent.conf; a relative path lies in the data directory (not the
 *  network's sub-folder). */
boost::filesystem::path GetConfigFilePath();

#endif // ZELQUENT_CONFIGFILE_H
