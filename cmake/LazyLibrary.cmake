# Libraries the game opens on first use (engine/core/LazyLibrary.h) are not linked: a module gets
# their headers and, for each, the name the dynamic loader knows it by, read from the very file the
# build found (so the game opens the version it was compiled against).
function(mowfield_lazy_library target define library_file)
  get_filename_component(_real "${library_file}" REALPATH)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${_real}" OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
  string(REGEX MATCH "SONAME +([^ \n]+)" _match "${_dump}")
  if(NOT _rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the SONAME of ${library_file} (for ${define})")
  endif()
  target_compile_definitions(${target} PRIVATE ${define}="${CMAKE_MATCH_1}")
endfunction()
