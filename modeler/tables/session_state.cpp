/*
 * Fills a UUID with random bytes from the kernel, then overwrites its version and variant bits and
 * returns it as text.
 */
#include "modeler/tables/session_state.hpp"

#include "modeler/bridge/element_id.hpp"
#include "platform/error/internal_error.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace quarve::tables {

std::string new_session_id() {
    bridge::ElementId uuid;
    std::size_t filled = 0;
    while (filled < uuid.bytes.size()) {
        // `getrandom` may deliver fewer bytes than asked, so each round continues at `filled`.
        ssize_t got = getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw platform::InternalError(std::string("cannot read the entropy source: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    // Only the fixed bits change: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in the next step.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40); // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return uuid.text();
}

} // namespace quarve::tables
