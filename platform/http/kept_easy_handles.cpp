/*
 * Reuses easy handles last in, first out; a handle taken out belongs to its taker until given
 * back.
 */
#include "platform/http/kept_easy_handles.hpp"

namespace platform::http::detail {

KeptEasyHandles::~KeptEasyHandles() {
    for (CURL* easy : kept_)
        curl_easy_cleanup(easy);
}

CURL* KeptEasyHandles::take() {
    if (kept_.empty()) return curl_easy_init();
    CURL* easy = kept_.back();
    kept_.pop_back();
    return easy;
}

void KeptEasyHandles::give_back(CURL* easy) {
    if (easy == nullptr) return;
    if (kept_.size() >= kMostKept) {
        curl_easy_cleanup(easy);
        return;
    }
    curl_easy_reset(easy);
    // The constructor reserved `kMostKept` slots, so this never reallocates, which could throw and
    // leak `easy`.
    kept_.push_back(easy);
}

} // namespace platform::http::detail
