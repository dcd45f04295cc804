/*
 * Turns a failure's kind and detail into one line of text.
 */
#include "platform/keyring/keyring_failure.hpp"

namespace platform::keyring {

std::string KeyringFailure::message() const {
    switch (kind_) {
    case Kind::PlatformFailure: return "Platform secure storage failure: " + detail_;
    case Kind::NoStorageAccess: return "Couldn't access platform secure storage: " + detail_;
    // The detail is dropped for this kind and for Ambiguous, so text passed there never shows in
    // the message.
    case Kind::BadEncoding: return "Couldn't decode the stored secret as UTF-8";
    case Kind::Ambiguous: return "Entry is matched by multiple credentials";
    case Kind::TooLong: return "Attribute is too long for platform: " + detail_;
    case Kind::Other: return detail_;
    }
    // Reached only by a kind outside the enumerators.
    return detail_;
}

} // namespace platform::keyring
