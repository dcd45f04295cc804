#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <vector>

namespace platform::http::detail {

// Easy handles of transfers that libcurl ended, reset to libcurl's defaults, for the next transfers
// to take: making and freeing a handle costs more than the rest of a request's own work when
// answers come at once. A reset handle keeps only its share and what libcurl keeps across a reset
// (never an option, header, body, method or credential of its last request). Only a few are kept.
class KeptEasyHandles {
public:
    static constexpr std::size_t kMostKept = 64;

    KeptEasyHandles() { kept_.reserve(kMostKept); }
    ~KeptEasyHandles();
    KeptEasyHandles(const KeptEasyHandles&) = delete;
    KeptEasyHandles& operator=(const KeptEasyHandles&) = delete;

    // A kept handle, or a new one (null when libcurl could not make one).
    CURL* take();
    // Keeps `easy`, out of any multi handle, for a later `take`; past the bound it is freed.
    void give_back(CURL* easy);

private:
    std::vector<CURL*> kept_;
};

} // namespace platform::http::detail
