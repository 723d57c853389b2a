#ifndef ZELQUENT_INITOPTIONS_H
#define ZELQUENT_INITOPTIONS_H

#include <string>
#include <vector>

/**
 * The documented options and the texts that -?, -help, -help-debug and -version print.
 *
 * The catalogue is 12 groups in a fixed order; each entry is an option text ("-dbcache=<n>")
 * and its finished help text, shown always or only with -help-debug. It is built afresh on
 * every call from constants, the main network's parameters and the initial values of the
 * settings it quotes, so it never shows a value an option has set. The readers of the
 * options pass their own defaults; the catalogue is only what the help shows.
 */

struct HelpEntry {
    std::string strOption;
    std::string strText;
    bool fDebugOnly;
};

struct HelpGroup {
    std::string strHeading;
    std::vector<HelpEntry> vEntries;
};

/** Every group and entry, debug entries included, in output order. */
std::vector<HelpGroup> BuildHelpCatalogue();

/** The help body: every group heading and the entries -help-debug allows, formatted. */
std::string BuildHelpText();

/** The copyright, licence and acknowledgement lines printed after the version line. */
std::string BuildLicenceText();

/** "ZELQuent Core Daemon version <build>[ (<commit date>)]\n". */
std::string BuildVersionHeader();

/** Whether the command line asks for the help or the version (-?, -help, -version). */
bool HelpOrVersionRequested();

/**
 * What the entry point prints for such a request: the header, then the licence when
 * -version is given, else the usage lines and the help body.
 */
std::string BuildHelpOrVersionText();

#endif // ZELQUENT_INITOPTIONS_H
