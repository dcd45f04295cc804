#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

namespace platform::http::detail {

// Has `curl` check server certificates against the operating system's whole trust store: the
// bundle file and the hashed directory that libcurl was built to read, and the file and
// directories that OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR name (their regular files only). The
// store is built at the first TLS connection of the process and shared by every connection after
// it. A libcurl on another TLS library, or one that refuses the store, keeps its own places.
void use_system_trust_store(CURL* curl);

// Why the server's certificate was refused, when that ended a transfer with `result`; nothing for
// any other failure (a proxy's certificate included: the server was not reached).
std::optional<std::string> certificate_refusal_reason(CURL* curl, CURLcode result);

} // namespace platform::http::detail
