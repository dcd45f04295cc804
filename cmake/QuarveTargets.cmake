# quarve_library(NAME SOURCES ... DEPS ...): one static library per concept folder.
function(quarve_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# What every test binary shares; the precompiled test headers are only valid for targets built
# with exactly these settings. Test code is built with -O1: it compiles much faster than -O2 and
# its speed does not matter.
function(quarve_test_compile_settings name)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main fmt::fmt)
  target_compile_options(${name} PRIVATE -O1)
  target_compile_definitions(${name} PRIVATE
    QUARVE_SHARED_DIR="${QUARVE_SHARED_DIR}"
    QUARVE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# The headers every test includes, compiled once and reused by all test binaries.
function(quarve_test_precompiled_headers)
  add_executable(quarve_test_pch ${PROJECT_SOURCE_DIR}/tests/support/test_pch_main.cpp)
  quarve_test_compile_settings(quarve_test_pch)
  target_precompile_headers(quarve_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <fmt/format.h>
    <expected> <filesystem> <functional> <map> <memory> <optional> <string> <string_view> <variant> <vector>)
endfunction()

# quarve_unit_test(NAME SOURCES ... DEPS ...): one GoogleTest binary, one CTest entry.
function(quarve_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quarve_test_compile_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_precompile_headers(${name} REUSE_FROM quarve_test_pch)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# Adds every direct child folder of DIR that has a CMakeLists.txt, in name order, so that a
# new subsystem folder needs no edit of a shared list.
function(quarve_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# quarve_benchmark(NAME SOURCES ... DEPS ...): a Google Benchmark binary. Not a test: run it by hand
# (build/tests/bench/...) to check how a parser or digest scales.
function(quarve_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE QUARVE_SHARED_DIR="${QUARVE_SHARED_DIR}")
endfunction()
