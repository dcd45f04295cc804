/*
 * Words a zip failure by putting a fixed phrase for its kind before the detail it carries.
 */
#include "platform/zip/zip_error.hpp"

namespace platform::zip {

std::string ZipError::message() const {
    switch (kind_) {
    case Kind::Io: return "i/o error: " + detail_;
    case Kind::InvalidArchive: return "invalid Zip archive: " + detail_;
    case Kind::UnsupportedArchive: return "unsupported Zip archive: " + detail_;
    // Any detail is dropped here and for a wrong password.
    case Kind::FileNotFound: return "specified file not found in archive";
    case Kind::InvalidPassword: return "provided password is incorrect";
    case Kind::UnsupportedCompression: return "compression method not supported: " + detail_;
    case Kind::TooLarge: return "entry too large: " + detail_;
    }
    // Reached only by a value outside the enumeration.
    return detail_;
}

} // namespace platform::zip
