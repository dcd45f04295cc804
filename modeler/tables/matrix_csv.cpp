#include "modeler/tables/matrix_csv.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace quarve::tables {
namespace {

constexpr std::size_t buffer_size = 8192;
constexpr int staged_name_attempts = 16;

std::atomic<std::uint64_t> staged_counter{0};

// The temporary file being written; removed unless it was renamed into place.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    std::expected<void, platform::IoError> create(const std::string& directory, mode_t mode) {
        for (int attempt = 0; attempt < staged_name_attempts; ++attempt) {
            auto now = std::chrono::system_clock::now().time_since_epoch();
            std::string path =
                fmt::format("{}/.quarve-grid-{}-{}-{}.csv.tmp", directory, ::getpid(),
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), staged_counter++);
            int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                fd_ = fd;
                path_ = std::move(path);
                // The mode given to open() is reduced by the umask; an existing file's bits are
                // meant to carry over exactly.
                if (keep_mode_ && ::fchmod(fd_, mode) != 0) return std::unexpected(platform::IoError::last_os_error());
                return {};
            }
            if (errno != EEXIST || attempt + 1 == staged_name_attempts)
                return std::unexpected(platform::IoError::last_os_error());
        }
        return std::unexpected(platform::IoError::from_errno(EEXIST));
    }

    void keep_mode() { keep_mode_ = true; }

    std::expected<void, platform::IoError> write(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(platform::IoError::last_os_error());
            }
            if (written == 0) return std::unexpected(platform::IoError::from_kind(platform::ErrorKind::WriteZero));
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    std::expected<void, platform::IoError> rename_onto(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(platform::IoError::last_os_error());
        path_.clear();
        ::close(fd_);
        fd_ = -1;
        return {};
    }

private:
    int fd_ = -1;
    std::string path_;
    bool keep_mode_ = false;
};

std::string parent_directory(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

std::string matrix_csv_guard(std::string_view text) {
    if (!text.empty()) {
        switch (text.front()) {
        case '\t':
        case '\n':
        case '\r':
        case '+':
        case '-':
        case '=':
        case '@': return fmt::format("'{}", text);
        default: break;
        }
    }
    return std::string(text);
}

void append_matrix_csv_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::expected<bool, platform::IoError> write_matrix_csv(const RenderedMatrix& matrix, const std::string& output_path,
                                                        bool byte_order_mark) {
    if (matrix.rows.empty() || matrix.columns.empty()) return false;
    std::string directory = parent_directory(output_path);

    StagedFile staged;
    mode_t mode = 0666;
    struct stat existing {};
    if (::stat(output_path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
        staged.keep_mode();
    }
    if (auto created = staged.create(directory, mode); !created) return std::unexpected(created.error());

    std::string buffer;
    buffer.reserve(2 * buffer_size);
    auto flush_if_full = [&]() -> std::expected<void, platform::IoError> {
        if (buffer.size() < buffer_size) return {};
        auto written = staged.write(buffer);
        buffer.clear();
        return written;
    };
    if (byte_order_mark) buffer.append("\xEF\xBB\xBF");

    std::unordered_map<std::string_view, std::size_t> positions;
    for (const MatrixAxisElement& column : matrix.columns) {
        buffer.push_back(',');
        append_matrix_csv_field(buffer, matrix_csv_guard(column.label));
    }
    // A repeated id maps to its later column.
    for (std::size_t index = 0; index < matrix.columns.size(); ++index)
        positions.insert_or_assign(matrix.columns[index].id, index + 1);
    buffer.append("\r\n");

    // One reusable row of C + 1 fields; only the fields a row set are cleared again.
    std::vector<std::string> fields(matrix.columns.size() + 1);
    std::vector<std::size_t> set;
    for (const MatrixAxisElement& row : matrix.rows) {
        fields[0] = matrix_csv_guard(row.label);
        if (auto cells = matrix.cells.find(row.id); cells != matrix.cells.end()) {
            for (const auto& [column_id, cell] : cells->second) {
                auto position = positions.find(column_id);
                if (position == positions.end()) continue;
                fields[position->second] = matrix_csv_guard(cell.mark);
                set.push_back(position->second);
            }
        }
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (index != 0) buffer.push_back(',');
            append_matrix_csv_field(buffer, fields[index]);
        }
        buffer.append("\r\n");
        for (std::size_t index : set)
            fields[index].clear();
        set.clear();
        if (auto flushed = flush_if_full(); !flushed) return std::unexpected(flushed.error());
    }
    if (auto written = staged.write(buffer); !written) return std::unexpected(written.error());
    if (auto renamed = staged.rename_onto(output_path); !renamed) return std::unexpected(renamed.error());
    return true;
}

} // namespace quarve::tables
