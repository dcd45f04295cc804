#include "platform/http/trust_store.hpp"

#include "platform/http/curl_tls_library.hpp"
#include "platform/http/log_targets.hpp"
#include "platform/http/trust_files.hpp"
#include "platform/lazy_load/first_use_lock.hpp"
#include "platform/log/logger.hpp"
#include "platform/text/control_escape.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http::detail {

namespace {

// Where the trust store is read from: libcurl's built-in places (on Debian the bundle and the
// hashed directory beside it), else OpenSSL's.
struct TrustPlaces {
    std::string bundle;
    std::string directory;
};

std::string curl_default(CURL* curl, CURLINFO info, const char* openssl_default) {
    char* place = nullptr;
    if (curl_easy_getinfo(curl, info, &place) == CURLE_OK && place != nullptr && *place != '\0') return place;
    return openssl_default;
}

// Read from a handle before `use_system_trust_store` clears them: libcurl reports a handle's own
// settings, which start as the built-in places.
// Kept for the process, found once under the first-use lock rather than as a function's static
// (see `system_store`).
const TrustPlaces& trust_places(CURL* curl) {
    static std::atomic<const TrustPlaces*> found{nullptr};
    if (const TrustPlaces* places = found.load(std::memory_order_acquire)) return *places;
    const auto held = lazy_load::hold_first_use_lock();
    if (const TrustPlaces* places = found.load(std::memory_order_relaxed)) return *places;
    const auto* places = new TrustPlaces{curl_default(curl, CURLINFO_CAINFO, X509_get_default_cert_file()),
                                         curl_default(curl, CURLINFO_CAPATH, X509_get_default_cert_dir())};
    found.store(places, std::memory_order_release);
    return *places;
}

std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Adds the certificates and revocation lists of a PEM text, as OpenSSL loads a bundle file: one
// that cannot be read whole adds nothing.
void add_pem(X509_STORE* store, std::string_view pem) {
    if (pem.size() > static_cast<std::size_t>(INT_MAX)) return;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) return;
    STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (items == nullptr) return;
    for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
        const X509_INFO* item = sk_X509_INFO_value(items, i);
        if (item->x509 != nullptr) X509_STORE_add_cert(store, item->x509);
        if (item->crl != nullptr) X509_STORE_add_crl(store, item->crl);
    }
    sk_X509_INFO_pop_free(items, X509_INFO_free);
}

// A place that was passed over adds nothing; the user who named it is told which and why, or a
// later refusal would say only that the server's certificate is not trusted. Told once the store
// is built: it is built under the first-use lock, where nothing may log.
struct SkippedTrustFiles {
    std::vector<std::pair<std::string, std::string>> skipped; // path and why
    TrustFileSkipped note() {
        return [this](std::string_view path, std::string_view why) { skipped.emplace_back(path, why); };
    }
    void warn() const {
        for (const auto& [path, why] : skipped)
            log::warn(log_targets::trust_store, "skipped the trust file `{}`: {}",
                      text::escape_control_characters(path), why);
    }
};

void add_file(X509_STORE* store, std::string_view path, const TrustFileSkipped& skipped) {
    if (const auto pem = read_trust_file(path, skipped)) add_pem(store, *pem);
}

// The directories SSL_CERT_DIR lists (separated by `:`, as OpenSSL does) are read whole, now, and
// only their regular files: OpenSSL's own lookup would open an entry when a certificate names its
// issuer, and wait there on a pipe. The system's directory, the same one named again, is left to
// that lookup.
void add_listed_directories(X509_STORE* store, std::string_view list, std::string_view system_directory,
                            const TrustFileSkipped& skipped) {
    while (!list.empty()) {
        const auto end = list.find(':');
        const std::string_view directory = list.substr(0, end);
        if (!directory.empty() && directory != system_directory)
            read_hashed_trust_directory(directory, [store](std::string_view pem) { add_pem(store, pem); }, skipped);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
}

// The bundle is parsed here, once (a few hundred certificates: tens of milliseconds with OpenSSL
// 3); the system's directory is only looked into for the issuer a certificate names, when it is
// checked. A place that cannot be read adds nothing, as with OpenSSL's own default places; only
// regular files are read, so a pipe or a device named there never holds a command up.
X509_STORE* build_system_store(const TrustPlaces& places, const TrustFileSkipped& skipped) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    const std::string_view cert_file = variable(X509_get_default_cert_file_env());
    const std::string_view cert_dirs = variable(X509_get_default_cert_dir_env());
    add_file(store, places.bundle, skipped);
    if (!cert_file.empty() && cert_file != places.bundle) add_file(store, cert_file, skipped);
    if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir()); lookup != nullptr)
        X509_LOOKUP_add_dir(lookup, places.directory.c_str(), X509_FILETYPE_PEM);
    add_listed_directories(store, cert_dirs, places.directory, skipped);
    // As libcurl sets its own stores: the trusted issuers are tried before those the server sends,
    // and an intermediate certificate in the store is trusted as a root is.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    // What could not be read must not show in the message of a later TLS failure.
    ERR_clear_error();
    return store;
}

// The store lives as long as the process; every TLS context holds a reference of its own. Built
// under the first-use lock rather than as a function's static: a child forked while another
// thread built it would wait on the static's guard for ever.
struct SystemStore {
    std::atomic<bool> built{false};
    X509_STORE* store = nullptr;
};
SystemStore g_system_store;

X509_STORE* system_store(const TrustPlaces& places) {
    if (g_system_store.built.load(std::memory_order_acquire)) return g_system_store.store;
    SkippedTrustFiles skipped;
    {
        const auto held = lazy_load::hold_first_use_lock();
        if (!g_system_store.built.load(std::memory_order_relaxed)) {
            g_system_store.store = build_system_store(places, skipped.note());
            g_system_store.built.store(true, std::memory_order_release);
        }
    }
    skipped.warn();
    return g_system_store.store;
}

CURLcode share_system_store(CURL*, void* ssl_context, void* places) {
    X509_STORE* store = system_store(*static_cast<const TrustPlaces*>(places));
    if (store == nullptr || X509_STORE_up_ref(store) != 1) return CURLE_OUT_OF_MEMORY;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(ssl_context), store);
    return CURLE_OK;
}

} // namespace

// libcurl is left no places of its own: it would parse the bundle again for every connection
// once a directory is set beside it (it keeps only a store read from a bundle alone), and it
// never reads SSL_CERT_FILE or SSL_CERT_DIR. This libcurl (Debian's) then loads no store at all,
// and the one built here replaces its empty one in the callback. That callback is handed an
// OpenSSL context only by a libcurl on OpenSSL, and only one that takes the callback calls it:
// elsewhere libcurl keeps its own places.
void use_system_trust_store(CURL* curl) {
    if (!libcurl_uses_openssl()) return;
    const TrustPlaces& places = trust_places(curl);
    if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &share_system_store) != CURLE_OK) return;
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<TrustPlaces*>(&places));
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
}

// Another TLS library's verification results are not OpenSSL's: libcurl's own words then stand.
std::optional<std::string> certificate_refusal_reason(CURL* curl, CURLcode result) {
    if (result != CURLE_PEER_FAILED_VERIFICATION || !libcurl_uses_openssl()) return std::nullopt;
    long proxy_verified = X509_V_OK;
    if (curl_easy_getinfo(curl, CURLINFO_PROXY_SSL_VERIFYRESULT, &proxy_verified) == CURLE_OK &&
        proxy_verified != X509_V_OK)
        return std::nullopt;
    long verified = X509_V_OK;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verified);
    // libcurl checks the host name itself, after the chain held and before it records the chain's
    // result: the result it starts from (X509_V_ERR_UNSPECIFIED) then stays.
    if (verified == X509_V_OK || verified == X509_V_ERR_UNSPECIFIED) return "it was made out to another host";
    return X509_verify_cert_error_string(verified);
}

} // namespace platform::http::detail
