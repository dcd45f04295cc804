#include "platform/http/curl_tls_library.hpp"

#include <atomic>
#include <curl/curl.h>

namespace platform::http::detail {

bool names_openssl(std::string_view ssl_version) {
    while (!ssl_version.empty()) {
        const auto end = ssl_version.find(' ');
        const std::string_view name = ssl_version.substr(0, end);
        if (!name.empty() && !name.starts_with('(')) return name.starts_with("OpenSSL/");
        if (end == std::string_view::npos) break;
        ssl_version.remove_prefix(end + 1);
    }
    return false;
}

// Not a function's static with a guard: a child forked while another thread filled it would wait
// on the guard for ever. Threads that ask together each find the same answer.
bool libcurl_uses_openssl() {
    static std::atomic<int> known{-1};
    if (const int openssl = known.load(std::memory_order_relaxed); openssl >= 0) return openssl != 0;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const bool openssl = info != nullptr && info->ssl_version != nullptr && names_openssl(info->ssl_version);
    known.store(openssl ? 1 : 0, std::memory_order_relaxed);
    return openssl;
}

} // namespace platform::http::detail
