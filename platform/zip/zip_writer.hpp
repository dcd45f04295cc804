#pragma once

#include "platform/zip/zip_error.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace platform::zip {

enum class Method { Stored, Deflated };

struct EntryOptions {
    Method method = Method::Deflated;
    std::uint32_t unix_mode = 0100644; // regular file, rw-r--r--
    std::uint32_t dos_datetime = 0;
};

// Writes a new zip archive entry by entry; nothing is valid until finish().
class ZipWriter {
public:
    static std::expected<ZipWriter, ZipError> create(const std::string& path);

    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;
    ~ZipWriter();

    // A whole entry whose bytes are all at hand: deflated in one pass (libdeflate), much faster
    // than the stream below for the same format.
    std::expected<void, ZipError> add_entry(std::string_view name, const EntryOptions& options,
                                            std::string_view bytes);
    // An entry written piece by piece (zlib's stream).
    std::expected<void, ZipError> start_entry(std::string_view name, const EntryOptions& options);
    std::expected<void, ZipError> write(std::string_view bytes);
    // Writes the central directory and closes the file.
    std::expected<void, ZipError> finish();

private:
    struct State;
    explicit ZipWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform::zip
