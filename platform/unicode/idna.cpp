/*
 * Converts a domain name to its ASCII form through ICU's C interface for UTS #46. One ICU instance
 * is opened on first use and shared by later calls. A conversion writes into a string that grows
 * once if ICU asks for more room, and the errors it reports are then filtered through
 * `ignored_errors`.
 */
#include "platform/unicode/idna.hpp"

#include "platform/error/internal_error.hpp"

#include <unicode/uidna.h>

#include <memory>

namespace platform::unicode {
namespace {

struct UidnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

const UIDNA& whatwg_uts46() {
    // A local static is set up once even when several threads arrive together; if opening throws,
    // the next call tries again.
    static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                          UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                      &status);
        if (U_FAILURE(status)) throw InternalError("ICU UTS #46 data is missing");
        return std::unique_ptr<UIDNA, UidnaCloser>(idna);
    }();
    return *instance;
}

// Errors that only the settings we leave off (CheckHyphens, VerifyDnsLength) would report.
constexpr uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

} // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    // ICU takes lengths as `int32_t`, so this bound keeps the casts of the input and first buffer
    // sizes in range.
    if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) return std::nullopt;
    std::string out(domain.size() + 16, '\0');
    // The first pass may only learn the length needed; the second then has a buffer of that size.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(&whatwg_uts46(), domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // Faults in the domain itself arrive in `info.errors` while `status` still reports
        // success, so both are tested.
        if (U_FAILURE(status) || (info.errors & ~ignored_errors) != 0 || length == 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    throw InternalError("ICU UTS #46 conversion kept asking for a larger buffer");
}

} // namespace platform::unicode
