#include "platform/crypto/sha256.hpp"

#include "platform/crypto/hex.hpp"

// The digest functions proper, not EVP: EVP's first use in a process loads the OpenSSL
// configuration and its providers, which cost more than hashing a whole archive (milliseconds,
// against a tenth of one for 200 KB). Both run the same assembly, so large inputs hash as fast.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace platform::crypto {

struct Sha256::State {
    SHA256_CTX ctx;
    State() { SHA256_Init(&ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) { SHA256_Update(&state_->ctx, bytes.data(), bytes.size()); }

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    SHA256_Final(digest.data(), &state_->ctx);
    SHA256_Init(&state_->ctx);
    return digest;
}

Sha256Digest sha256(std::string_view bytes) {
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.finish();
}

std::string sha256_hex(std::string_view bytes) { return hex_encode(sha256(bytes)); }

} // namespace platform::crypto
