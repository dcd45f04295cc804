/*
 * Turns a std::type_info into readable text for messages by demangling its name, with the raw name
 * as fallback.
 */
#include "cli/parser/value.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace bundra::cli {

std::string type_display_name(const std::type_info& type) {
    // Demangling would spell out the whole basic_string template.
    if (type == typeid(std::string)) return "std::string";
    int status = 0;
    // The demangler allocates its result with malloc, hence the std::free deleter.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

} // namespace bundra::cli
