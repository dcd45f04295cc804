# The standard library and fmt headers that nearly every library file includes are precompiled
# once and shared by every library (REUSE_FROM) instead of parsed once per file (figures in
# docs/ARCHITECTURE.md, "Build"). Test code is left out: at -O0, loading the header cost more
# than it saved.
#
# Only for builds that no compiler cache serves (no ccache, or CCACHE_DISABLE set when
# configuring, as a cold CI run does): GCC writes a different header file on every build, and
# ccache hashes it, so with it every new build directory or clone would miss the cache for every
# library file. -DQUARVE_PRECOMPILED_HEADERS=ON/OFF decides otherwise.
# ccache reads CCACHE_DISABLE as true unless it is unset or one of these words.
string(TOLOWER "$ENV{CCACHE_DISABLE}" quarve_ccache_disable)
if(CCACHE_PROGRAM AND (NOT DEFINED ENV{CCACHE_DISABLE} OR quarve_ccache_disable MATCHES "^(0|false|disable|no)$"))
  set(quarve_pch_default OFF)
else()
  set(quarve_pch_default ON)
endif()
option(QUARVE_PRECOMPILED_HEADERS "Precompile the common standard and fmt headers of the libraries"
  ${quarve_pch_default})
# The fuzz build (clang with sanitizer instrumentation) builds few files; keep it plain.
if(QUARVE_FUZZ)
  set(QUARVE_PRECOMPILED_HEADERS OFF)
endif()

set(QUARVE_COMMON_HEADERS
  <algorithm> <array> <concepts> <cstddef> <cstdint> <expected> <filesystem> <functional> <limits>
  <map> <memory> <mutex> <optional> <span> <string> <string_view> <type_traits> <unordered_map>
  <unordered_set> <utility> <variant> <vector> <fmt/format.h> <fmt/ranges.h>)

# Every user of the header gets the flags the header was made with (position-independent code
# and the optimisation level come from the build; fmt's definitions and -pthread from here), or
# the compiler ignores it (-Winvalid-pch says so) and parses the text as before.
function(quarve_with_common_flags name)
  target_compile_options(${name} PRIVATE -pthread)
  target_link_libraries(${name} PRIVATE quarve::fmt)
endfunction()

if(QUARVE_PRECOMPILED_HEADERS)
  set(anchor ${CMAKE_BINARY_DIR}/precompiled/quarve_library_pch.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Compiled only to produce the precompiled header.\n")
  add_library(quarve_library_pch STATIC ${anchor})
  quarve_with_common_flags(quarve_library_pch)
  target_precompile_headers(quarve_library_pch PRIVATE ${QUARVE_COMMON_HEADERS})
endif()

# quarve_use_precompiled_header(TARGET): TARGET (optimised, position-independent) shares the header.
function(quarve_use_precompiled_header name)
  if(QUARVE_PRECOMPILED_HEADERS)
    quarve_with_common_flags(${name})
    target_precompile_headers(${name} REUSE_FROM quarve_library_pch)
  endif()
endfunction()

# Each target's files are compiled in batches of eight (one translation unit each): the standard,
# fmt and GoogleTest headers are parsed once per batch, and the templates that files of one folder
# share are instantiated once per batch (figures in docs/ARCHITECTURE.md, "Build"). File-local
# names must therefore be unique among a target's files. -DQUARVE_UNITY_BATCH_SIZE=0 puts each
# target's files into one batch: a build that way shows every name two of them share, whatever
# batches later additions make.
option(QUARVE_UNITY_BUILD "Compile each target's files in batches" ON)
set(QUARVE_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch (0: one batch per target)")
if(QUARVE_UNITY_BUILD AND NOT QUARVE_FUZZ)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QUARVE_UNITY_BATCH_SIZE})
endif()
