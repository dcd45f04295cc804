# Writes INPUT's text into OUTPUT as the C++ raw string `workspace_module_source`.
file(READ ${INPUT} text)
set(delimiter "quarve_py")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )${delimiter}\"")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; edit that file instead.\n"
  "#include \"modeler/tables_module/workspace_module_source.hpp\"\n\n"
  "namespace quarve::tables_module {\n\n"
  "extern const std::string_view workspace_module_source = R\"${delimiter}(${text})${delimiter}\";\n\n"
  "} // namespace quarve::tables_module\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
