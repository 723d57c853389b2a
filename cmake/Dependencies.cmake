# Locates every external library and wraps each one in an imported target named
# dep::<name>. A missing library stops the configure step with the Debian package
# that provides it, so `contrib/install-deps.sh` is the only fix a user needs.

find_package(PkgConfig REQUIRED)

function(zelq_missing what package)
  message(FATAL_ERROR "${what} was not found: install the Debian package '${package}' "
                      "(contrib/install-deps.sh installs every dependency)")
endfunction()

# A library found by header and library name, for packages without CMake or pkg-config files.
function(zelq_find_plain target header libname package)
  find_path(${target}_INCLUDE_DIR NAMES ${header})
  find_library(${target}_LIBRARY NAMES ${libname})
  if(NOT ${target}_INCLUDE_DIR OR NOT ${target}_LIBRARY)
    zelq_missing("${target} (${header}, lib${libname})" "${package}")
  endif()
  add_library(dep::${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(dep::${target} PROPERTIES
    IMPORTED_LOCATION "${${target}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${${target}_INCLUDE_DIR}")
endfunction()

function(zelq_find_pkgconfig target module package)
  pkg_check_modules(${target} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${target}_FOUND)
    zelq_missing("${module}" "${package}")
  endif()
  add_library(dep::${target} ALIAS PkgConfig::${target})
endfunction()

find_package(Threads REQUIRED)

set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.74 QUIET COMPONENTS system filesystem program_options thread chrono date_time)
if(NOT Boost_FOUND)
  zelq_missing("Boost (system, filesystem, program_options, thread, chrono, date_time)"
               "libboost-system-dev libboost-filesystem-dev libboost-program-options-dev libboost-thread-dev libboost-chrono-dev libboost-date-time-dev")
endif()

find_package(OpenSSL 3 QUIET)
if(NOT OPENSSL_FOUND)
  zelq_missing("OpenSSL 3 libcrypto" "libssl-dev")
endif()

zelq_find_pkgconfig(secp256k1 libsecp256k1 libsecp256k1-dev)
zelq_find_pkgconfig(event "libevent>=2.1;libevent_pthreads>=2.1" libevent-dev)
zelq_find_pkgconfig(zmq libzmq libzmq3-dev)
zelq_find_pkgconfig(univalue libunivalue libunivalue-dev)
zelq_find_plain(leveldb leveldb/db.h leveldb libleveldb-dev)
# The in-memory environment of memory-only databases; a static helper beside LevelDB.
zelq_find_plain(memenv leveldb/helpers/memenv.h memenv libleveldb-dev)
zelq_find_plain(bdb db_cxx.h db_cxx-5.3 libdb5.3++-dev)
zelq_find_plain(gmp gmp.h gmp libgmp-dev)
# Coin validity rests on GMP's probable-prime test, which is Baillie-PSW from 6.2 on.
file(STRINGS ${gmp_INCLUDE_DIR}/gmp.h ZELQ_GMP_VERSION_LINES REGEX "^#define __GNU_MP_VERSION(_MINOR)?[ \t]")
string(REGEX MATCH "__GNU_MP_VERSION[ \t]+([0-9]+)" _ "${ZELQ_GMP_VERSION_LINES}")
set(ZELQ_GMP_MAJOR ${CMAKE_MATCH_1})
string(REGEX MATCH "__GNU_MP_VERSION_MINOR[ \t]+([0-9]+)" _ "${ZELQ_GMP_VERSION_LINES}")
set(ZELQ_GMP_MINOR ${CMAKE_MATCH_1})
if(NOT ZELQ_GMP_MAJOR OR "${ZELQ_GMP_MAJOR}.${ZELQ_GMP_MINOR}" VERSION_LESS 6.2)
  message(FATAL_ERROR "GMP 6.2 or later is required (found ${ZELQ_GMP_MAJOR}.${ZELQ_GMP_MINOR} in "
                      "${gmp_INCLUDE_DIR}/gmp.h): install the Debian package 'libgmp-dev'")
endif()
zelq_find_plain(miniupnpc miniupnpc/miniupnpc.h miniupnpc libminiupnpc-dev)

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  zelq_missing("GoogleTest" "libgtest-dev libgmock-dev")
endif()
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  zelq_missing("Google Benchmark" "libbenchmark-dev")
endif()
