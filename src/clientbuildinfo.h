#ifndef ZELQUENT_CLIENTBUILDINFO_H
#define ZELQUENT_CLIENTBUILDINFO_H

// The commit the binary was built from, written into a generated source file at every
// build (cmake/BuildInfo.cmake). Both are empty when the tree was not a git checkout.

/** Abbreviated commit id, lower-case hex. */
extern const char* const pszBuildCommit;
/** The commit's date, "YYYY-MM-DD hh:mm:ss +zzzz". */
extern const char* const pszBuildCommitDate;

#endif // ZELQUENT_CLIENTBUILDINFO_H
