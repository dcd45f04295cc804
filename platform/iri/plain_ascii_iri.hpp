#pragma once

#include <string_view>

namespace platform::iri {

// Whether `text` is an absolute IRI in the plain form most URLs take: ASCII only, no
// percent-encoding, and an authority (when there is one) holding a registered name or an IPv4
// address with an optional port, without user information or an IP literal. It answers true only
// for texts the full parser accepts; false says nothing, and the full parser decides. One table
// look-up per byte, for texts checked in bulk.
bool is_plain_ascii_iri(std::string_view text);

} // namespace platform::iri
