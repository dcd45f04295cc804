#pragma once

#include "modeler/common/quarve_config.hpp"
#include "platform/toml/toml_value.hpp"

namespace quarve::common {

// Merges `later` (read after `base`, so it wins) into `base`: `include` is replaced, `exclude`
// appended, `viz` merged deeply, `lsp.edit` replaced when set, anything else replaced when set.
void merge_config(QuarveConfig& base, QuarveConfig later);

// Deep merge: nested tables are merged key by key; any other value of `later` replaces the
// base's (arrays are not concatenated).
void merge_toml_tables(platform::toml::Table& base, const platform::toml::Table& later);

} // namespace quarve::common
