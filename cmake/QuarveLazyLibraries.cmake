# quarve_lazy_libraries(TARGET LIBRARY_FILE...): TARGET calls the functions of these shared
# libraries through stubs that load each library on its first call (platform/lazy_load), so that
# loading TARGET does not load them, nor what they depend on. The stubs are x86-64 code; elsewhere
# the libraries load with TARGET as usual. Only functions can be reached this way: a library
# whose data (a C++ vtable or typeinfo) TARGET uses must stay linked normally.
function(quarve_lazy_libraries target)
  if(NOT (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64"))
    return()
  endif()
  set(generator ${PROJECT_SOURCE_DIR}/platform/lazy_load/generate_stubs.py)
  set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${target}_lazy_stubs.cpp)
  add_custom_command(OUTPUT ${stubs}
    COMMAND ${QUARVE_PYTHON} ${generator} ${stubs} ${ARGN}
    DEPENDS ${generator} ${ARGN}
    COMMENT "Generating the first-use stubs of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stubs} ${PROJECT_SOURCE_DIR}/platform/lazy_load/lazy_bind.cpp)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  # The stubs define the libraries' functions, so --as-needed drops the libraries from the
  # module's dependencies; --gc-sections drops the stubs of functions nobody calls.
  target_link_options(${target} PRIVATE -Wl,--as-needed -Wl,--gc-sections)
endfunction()
