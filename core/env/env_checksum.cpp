/*
 * Turns a stored checksum into its manifest form, carrying the hex text over unchanged; a form
 * other than Kpar becomes Src.
 */
#include "core/env/env_checksum.hpp"

namespace bundra::env {

EnvProjectChecksum env_checksum_of(const project::StoredChecksum& checksum) {
    const auto kind = checksum.form == project::StoredChecksum::Form::Kpar ? EnvProjectChecksum::Kind::Kpar
                                                                           : EnvProjectChecksum::Kind::Src;
    return EnvProjectChecksum{kind, checksum.hex};
}

} // namespace bundra::env
