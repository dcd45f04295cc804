#include "platform/http/curl_tls_library.hpp"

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

bool libcurl_uses_openssl() {
    static const bool openssl = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info != nullptr && info->ssl_version != nullptr && names_openssl(info->ssl_version);
    }();
    return openssl;
}

} // namespace platform::http::detail
