#ifndef ZELQUENT_CLIENTVERSION_H
#define ZELQUENT_CLIENTVERSION_H

#include <string>
#include <vector>

// The client's identity, fixed at build time.
extern const std::string strClientName;
/** "v1.0.0.0", then "-g" and the commit id when the build came from a git checkout. */
extern const std::string strClientBuild;
/** The commit's date; empty outside a git checkout. */
extern const std::string strClientDate;

// major * 1000000 + minor * 10000 + revision * 100 + build
static constexpr int nClientVersionNumber = 1000000;

std::string GetClientBuildString();

// The user agent announced to peers: "/name:1.0.0(comment; comment)/".
std::string FormatClientSubversion(const std::string& name, int version,
                                   const std::vector<std::string>& comments);

// Self-tests of the run-time libraries, run by the start-up sanity check.
bool CheckMemoryCopySanity();
bool CheckStdLibrarySanity();

#endif // ZELQUENT_CLIENTVERSION_H
