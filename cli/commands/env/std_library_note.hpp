#pragma once

namespace bundra::cli {

// Tells that sync leaves the standard libraries to the tooling; logged only when Info records
// can pass the facade's maximum level.
void note_std_not_installed();

} // namespace bundra::cli
