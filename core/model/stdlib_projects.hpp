#pragma once

#include "core/model/project_contents.hpp"
#include "core/model/stdlib_texts.hpp"

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace bundra::model {

// Standard-library projects by their exact IRI text; each list holds the
// projects carried for that IRI (one per library). Iteration order is not
// defined: look entries up by IRI.
using StdlibTable = std::unordered_map<std::string, std::vector<ProjectContents>>;

// Reads every entry's two texts into project contents without source texts. The
// texts are part of the program, so a text that does not read is a build fault
// (`InternalError`).
StdlibTable parse_stdlib_table(std::span<const StdlibText> entries);

// A new table of the ten embedded KerML and SysML standard libraries on every
// call.
StdlibTable stdlib_projects();

} // namespace bundra::model
