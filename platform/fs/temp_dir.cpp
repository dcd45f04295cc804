/*
 * Makes temporary directories and deletes each with the value that owns its path. Their default
 * place comes from a per-thread linked list of areas: a constructor puts its object at the head
 * and the destructor restores the one before. Areas must therefore end in reverse order, on the
 * thread that made them.
 */
#include "platform/fs/temp_dir.hpp"

#include "platform/fs/path.hpp"

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace platform::fs {
namespace {

thread_local TempDirArea* current_temp_area = nullptr;

} // namespace

std::string default_temp_parent() {
    for (TempDirArea* area = current_temp_area; area != nullptr; area = area->outer_)
        if (const std::string& dir = area->dir(); !dir.empty()) return dir;
    return system_temp_dir();
}

TempDirArea::TempDirArea(std::string dir) : dir_(std::move(dir)), outer_(current_temp_area) {
    current_temp_area = this;
}

TempDirArea::TempDirArea(std::function<std::string()> make) : make_(std::move(make)), outer_(current_temp_area) {
    current_temp_area = this;
}

TempDirArea::~TempDirArea() { current_temp_area = outer_; }

const std::string& TempDirArea::dir() {
    // The maker is cleared before it runs, so it runs once at most; if it asks for a default
    // parent itself, it finds this area still empty and gets an outer one.
    if (make_) dir_ = std::exchange(make_, nullptr)();
    return dir_;
}

std::string system_temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string("/tmp");
}

std::expected<TempDir, FsIoError> TempDir::create(std::string_view parent) {
    std::string pattern = join(parent.empty() ? default_temp_parent() : std::string(parent), ".tmpXXXXXX");
    // mkdtemp replaces the six X's in place, which turns the pattern into the path.
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected(FsIoError(FsIoError::Kind::MkTempDir, IoError::last_os_error()));
    return TempDir(std::move(pattern));
}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempDir::~TempDir() { remove(); }

std::string TempDir::release() {
    std::string path = std::move(path_);
    // An empty path means nothing is owned, so the destructor leaves the directory alone.
    path_.clear();
    return path;
}

void TempDir::remove() noexcept {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

} // namespace platform::fs
