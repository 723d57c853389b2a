# Writes the source file that carries the commit id and commit date of the source tree
# into the version text. Run with cmake -P at every build:
#
#   cmake -DSOURCE_DIR=<tree> -DOUTPUT=<file.cpp> [-DGIT_EXECUTABLE=<git>] -P BuildInfo.cmake
#
# Outside a git checkout of SOURCE_DIR itself (an unpacked archive, no git installed, or
# a tree that merely lies inside some other repository) both texts are empty. The file is
# rewritten only when its text changes, so an unchanged commit recompiles nothing.

set(commit "")
set(date "")

if(GIT_EXECUTABLE AND EXISTS "${GIT_EXECUTABLE}")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    file(REAL_PATH "${toplevel}" toplevel)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(toplevel STREQUAL source)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                      OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE rc ERROR_QUIET)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%cd --date=iso HEAD
                      OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE rc2 ERROR_QUIET)
      # Only what the version text can carry as it is: hex digits, and the date's
      # digits, dashes, colons, blanks and sign.
      if(rc EQUAL 0 AND rc2 EQUAL 0 AND head MATCHES "^[0-9a-f]+$" AND when MATCHES "^[0-9 :+-]+$")
        set(commit "${head}")
        set(date "${when}")
      endif()
    endif()
  endif()
endif()

set(text "// Written by cmake/BuildInfo.cmake at build time; not to be edited.
#include \"clientbuildinfo.h\"

const char* const pszBuildCommit = \"${commit}\";
const char* const pszBuildCommitDate = \"${date}\";
")

set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
