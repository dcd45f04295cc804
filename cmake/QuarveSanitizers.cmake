# Sanitizer builds, each in a build directory of its own:
# - QUARVE_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer over everything (the unit
#   tests run under them; scripts/test with QUARVE_SANITIZE=1);
# - QUARVE_FUZZ: the same with clang's fuzzer instrumentation, plus the targets of tests/fuzz
#   (scripts/fuzz).
option(QUARVE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUARVE_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)

if(QUARVE_SANITIZE OR QUARVE_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The sanitizer stage only runs the unit tests: instrumented code at -O1 compiles in about two
# thirds of the time it takes at -O2 and still runs them quickly.
if(QUARVE_SANITIZE)
  add_compile_options(-O1)
endif()

if(QUARVE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUARVE_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++-16")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # libstdc++ 12 offers <expected> only when the compiler announces C++20 concepts in full, which
  # clang 16 implements but does not announce yet.
  add_compile_options(-D__cpp_concepts=202002L -Wno-builtin-macro-redefined -Wno-macro-redefined)
endif()
