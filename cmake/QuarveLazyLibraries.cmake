# quarve_lazy_libraries(TARGET GROUP NAME LIBRARY_FILE... [GROUP NAME LIBRARY_FILE...]...): TARGET
# calls the functions of these shared libraries through stubs that load them on first use
# (platform/lazy_load), so that loading TARGET does not load them, nor what they depend on. Each
# GROUP is loaded and checked as a whole by `load_lazy_library` (the names are those of
# platform/lazy_load/lazy_library.cpp). The stubs are x86-64 code; elsewhere the libraries load
# with TARGET as usual. Only functions can be reached this way: a library whose data (a C++
# vtable or typeinfo) TARGET uses must stay linked normally.
function(quarve_lazy_libraries target)
  if(NOT (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64"))
    return()
  endif()
  set(arguments "")
  set(files "")
  set(group_next FALSE)
  foreach(item IN LISTS ARGN)
    if(group_next)
      list(APPEND arguments "--group=${item}")
      set(group_next FALSE)
    elseif(item STREQUAL "GROUP")
      set(group_next TRUE)
    else()
      list(APPEND arguments ${item})
      list(APPEND files ${item})
    endif()
  endforeach()
  set(generator ${PROJECT_SOURCE_DIR}/platform/lazy_load/generate_stubs.py)
  set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${target}_lazy_stubs.cpp)
  add_custom_command(OUTPUT ${stubs}
    COMMAND ${QUARVE_PYTHON} ${generator} ${stubs} ${arguments}
    DEPENDS ${generator} ${files}
    COMMENT "Generating the first-use stubs of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stubs} ${PROJECT_SOURCE_DIR}/platform/lazy_load/lazy_bind.cpp)
  target_link_libraries(${target} PRIVATE platform_lazy_load)
  # The stubs define the libraries' functions, so --as-needed drops the libraries from the
  # module's dependencies; --gc-sections drops the stubs of functions nobody calls, and
  # -z start-stop-gc their entries, which the load check finds between the linker's
  # __start_/__stop_ symbols and which would otherwise keep every stub.
  target_link_options(${target} PRIVATE -Wl,--as-needed -Wl,--gc-sections -Wl,-z,start-stop-gc)
endfunction()
