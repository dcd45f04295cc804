# Third-party libraries, all from Debian packages (see scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

# The extension is built against the headers of one Python >= 3.12 and the stable ABI,
# so it loads in every later interpreter. It never links libpython.
set(QUARVE_PYTHON "" CACHE FILEPATH "Python >= 3.12 whose headers the extension is built against")
set(QUARVE_TEST_PYTHONS "" CACHE STRING "Every Python >= 3.12 the import test runs under")
if(NOT QUARVE_PYTHON)
  message(FATAL_ERROR "QUARVE_PYTHON is not set: run scripts/setup")
endif()
execute_process(
  COMMAND ${QUARVE_PYTHON} -c "import sysconfig; print(sysconfig.get_paths()['include'])"
  OUTPUT_VARIABLE QUARVE_PYTHON_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
add_library(python_stable_abi INTERFACE)
target_include_directories(python_stable_abi SYSTEM INTERFACE ${QUARVE_PYTHON_INCLUDE})
target_compile_definitions(python_stable_abi INTERFACE Py_LIMITED_API=0x030C0000 PY_SSIZE_T_CLEAN)
