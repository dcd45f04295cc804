/*
 * Sums two figures of /proc/meminfo, scanning line by line until both are found, and gives nothing
 * if either is missing.
 */
#include "platform/fs/unwritten_data.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace platform::fs {
namespace {

// The kB figure of a `/proc/meminfo` line named `name`, if `line` is it.
std::optional<std::uint64_t> kilobytes_of(std::string_view line, std::string_view name) {
    // The colon must follow at once: "Writeback" would otherwise also match a line starting
    // "WritebackTmp:".
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    std::uint64_t value = 0;
    // Parsing stops at the first non-digit, so the unit after the number does no harm.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end == line.data()) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::uint64_t> system_unwritten_bytes() {
    std::FILE* meminfo = std::fopen("/proc/meminfo", "re");
    if (meminfo == nullptr) return std::nullopt;
    char line[256];
    std::optional<std::uint64_t> dirty, writeback;
    while ((!dirty || !writeback) && std::fgets(line, sizeof line, meminfo) != nullptr) {
        if (!dirty) dirty = kilobytes_of(line, "Dirty");
        if (!writeback) writeback = kilobytes_of(line, "Writeback");
    }
    std::fclose(meminfo);
    if (!dirty || !writeback) return std::nullopt;
    // The figures are in kB: 120 dirty and 8 in writeback give 128 * 1024 = 131072 bytes.
    return (*dirty + *writeback) * 1024;
}

} // namespace platform::fs
