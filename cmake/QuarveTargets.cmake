# quarve_library(NAME SOURCES ... DEPS ...): one static library per concept folder.
function(quarve_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  quarve_use_precompiled_header(${name})
endfunction()

# What every test binary shares. Test code is built without optimisation: it compiles much faster,
# its speed does not matter, and GCC's flow-based warnings give false alarms on optimised test code.
# The shared-data and source folders are looked up at run time (tests/support/test_paths.hpp, forced
# into every test file) so that no absolute path is compiled into test code and a compiler cache
# serves every checkout of the project.
function(quarve_test_compile_settings name)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE test_support test_main GTest::gtest GTest::gmock quarve::fmt)
  target_compile_options(${name} PRIVATE -O0 -include tests/support/test_paths.hpp)
  target_compile_definitions(${name} PRIVATE
    QUARVE_SHARED_DIR=quarve_test_shared_dir\(\)
    QUARVE_SOURCE_DIR=quarve_test_source_dir\(\))
endfunction()

# quarve_unit_test(NAME SOURCES ... DEPS ...): one GoogleTest binary, one CTest entry labelled
# `unit`; the target `unit_tests` builds them all (the sanitizer stage builds and runs only these).
function(quarve_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quarve_test_compile_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  # 77: only tests that need the absent release files were skipped (tests/support/test_main.cpp).
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS unit SKIP_RETURN_CODE 77)
  if(NOT TARGET unit_tests)
    add_custom_target(unit_tests)
  endif()
  add_dependencies(unit_tests ${name})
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

# quarve_benchmark(NAME SOURCES ... DEPS ...): a Google Benchmark binary. Not a test and not part of
# the default build: build it by name (cmake --build build --target NAME) and run it by hand to
# check how a parser or digest scales.
function(quarve_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE QUARVE_SHARED_DIR="${QUARVE_SHARED_DIR}")
endfunction()
