/*
 * Reads a directory in batches through one reused buffer and folds each batch into a table from
 * name to type, giving up once the table outgrows the caller's limit.
 */
#include "core/env/listed_entry_types.hpp"

#include "platform/fs/dir_batch.hpp"
#include "platform/fs/file.hpp"

#include <fcntl.h>
#include <memory>
#include <string_view>

namespace bundra::env {
namespace {

constexpr std::size_t kListingBytes = 32 * 1024;

} // namespace

std::optional<platform::text::TextTable<unsigned char>> listed_entry_types(int dir, std::size_t most) {
    // A description of its own: listing through `dir` itself would move the offset its holder reads from.
    const platform::fs::File listed(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed.is_open()) return std::nullopt;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kListingBytes);
    platform::text::TextTable<unsigned char> types;
    for (;;) {
        const auto got = platform::fs::read_dir_batch(listed.fd(), {buffer.get(), kListingBytes});
        if (!got) return std::nullopt;
        if (*got == 0) return types;
        // A name listed twice keeps the type seen last, since the assignment also overwrites an
        // existing entry.
        platform::fs::visit_dir_batch({buffer.get(), *got}, [&](std::string_view name, unsigned char type) {
            *types.try_emplace(name).first = type;
        });
        // Checked after a whole batch, so the table may briefly exceed `most`; exactly `most`
        // names still pass.
        if (types.size() > most) return std::nullopt;
    }
}

} // namespace bundra::env
