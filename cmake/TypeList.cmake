# Writes a module's type registration: a function that registers, with the loader's type registry,
# every type that a header of the module's folder declares with MF_TYPE. Run at build time:
#   cmake -DOUT=<file.cpp> -DFUNCTION=<name> -DFOLDER=<game/field> -DHEADERS=<headers> -P TypeList.cmake
# The file is only rewritten when its text changes, so an edited header recompiles nothing else.
# Abstract bases (Collider, Texture, UIGraphic) are registered too, so data may name one where any
# kind will do, but the loader makes only concrete types (TypeOf gives an abstract one no maker).
set(includes "")
set(calls "")
foreach(header ${HEADERS})
  file(STRINGS ${header} lines REGEX "^[ \t]*MF_TYPE\\([A-Za-z_0-9]+\\)")
  if(NOT lines)
    continue()
  endif()
  get_filename_component(name ${header} NAME)
  string(APPEND includes "#include \"${FOLDER}/${name}\"\n")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*MF_TYPE\\(([A-Za-z_0-9]+)\\).*$" "\\1" type "${line}")
    string(APPEND calls "    r.Register<${type}>();\n")
  endforeach()
endforeach()
set(text "// Written by the build (cmake/TypeList.cmake) from the MF_TYPE declarations of ${FOLDER}/.\n")
string(APPEND text "#include \"engine/scene/TypeRegistry.h\"\n${includes}\nnamespace mf {\n\n")
string(APPEND text "void ${FUNCTION}() {\n    [[maybe_unused]] TypeRegistry& r = TypeRegistry::Global();\n${calls}}\n\n")
string(APPEND text "}  // namespace mf\n")
file(CONFIGURE OUTPUT ${OUT} CONTENT "${text}" @ONLY)
