# Every module of the house has an include root of its own in the build tree: a folder that holds links
# to the module's headers under their usual names (engine/render/Mesh.h, ...). A target's root is a
# PUBLIC include directory, so a target sees a module's headers only when it links that module, and an
# include of a layer it does not use does not compile. The layers check (a test) reads the same links
# and also catches a header that includes above its layer but that nothing of its own layer compiles.
#
#   mowfield_module(<target>)        the headers of the current folder (subfolders are modules of
#                                    their own, such as engine/render/gl)
#   mowfield_module(<target> TREE)   the current folder with all its subfolders (app/)
#   mowfield_module(<target> TYPES <function>)
#                                    also writes the module's type registration: <function>()
#                                    registers every type that a header of the folder declares with
#                                    MF_TYPE (cmake/TypeList.cmake), so no list of types is kept by hand
#
# Two targets may share a folder (engine/sdk/vast): both get its headers.

set(MOWFIELD_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

function(_mowfield_link_folder root folder tree)
  if(tree)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  else()
    file(MAKE_DIRECTORY ${root}/${folder})
    # Re-globbed at build time: a new header makes CMake run again and link it.
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
  endif()
endfunction()

# Registration of the folder's MF_TYPE types, rewritten at build time whenever a header changes.
function(_mowfield_type_list target folder function)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_types.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DFUNCTION=${function} -DFOLDER=${folder} "-DHEADERS=${headers}"
      -P ${CMAKE_SOURCE_DIR}/cmake/TypeList.cmake
    DEPENDS ${headers} ${CMAKE_SOURCE_DIR}/cmake/TypeList.cmake
    COMMENT "Type registration of ${folder}" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

function(mowfield_module target)
  cmake_parse_arguments(ARG "TREE" "TYPES" "" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${MOWFIELD_INCLUDE_ROOTS}/${target})
  file(REMOVE_RECURSE ${root})
  _mowfield_link_folder(${root} ${folder} "${ARG_TREE}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
  set_property(TARGET ${target} PROPERTY MOWFIELD_FOLDER ${folder})
  set_property(TARGET ${target} PROPERTY MOWFIELD_TREE "${ARG_TREE}")
  set_property(GLOBAL APPEND PROPERTY MOWFIELD_MODULES ${target})
  if(ARG_TYPES)
    _mowfield_type_list(${target} ${folder} ${ARG_TYPES})
  endif()
endfunction()

# The include root of a folder that is not one library (tests/, bench/): for every target of the
# calling directory and below.
function(mowfield_folder_root)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${folder}")
  set(root ${MOWFIELD_INCLUDE_ROOTS}/folder_${name})
  file(REMOVE_RECURSE ${root})
  _mowfield_link_folder(${root} ${folder} TRUE)
  include_directories(${root})
endfunction()

# The modules a target's own code may include: itself, what it links, and what those pass on.
function(_mowfield_visible target out)
  set(seen ${target})
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    # A header-only (INTERFACE) module passes on what it links.
    get_target_property(queue ${target} INTERFACE_LINK_LIBRARIES)
  endif()
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue next)
    if(NOT TARGET ${next} OR next IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${next})
    get_target_property(passed ${next} INTERFACE_LINK_LIBRARIES)
    if(passed)
      foreach(p ${passed})
        # Private dependencies of static libraries show as $<LINK_ONLY:...>: they pass no headers.
        if(NOT p MATCHES "^\\$<")
          list(APPEND queue ${p})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Writes what the layers check needs: each module's folder and the folders it may include from.
function(mowfield_write_layers file)
  get_property(modules GLOBAL PROPERTY MOWFIELD_MODULES)
  set(text "# Written by CMake (cmake/Modules.cmake): each module's folder and what its code may include.\n")
  foreach(m ${modules})
    get_target_property(folder ${m} MOWFIELD_FOLDER)
    get_target_property(tree ${m} MOWFIELD_TREE)
    _mowfield_visible(${m} visible)
    set(allowed "")
    foreach(v ${visible})
      get_target_property(f ${v} MOWFIELD_FOLDER)
      if(f)
        list(APPEND allowed ${f})
      endif()
    endforeach()
    # Its own .cpp files (a folder may hold two modules); headers go by folder.
    get_target_property(sources ${m} SOURCES)
    set(own "")
    foreach(s ${sources})
      # Generated sources (the type registrations) are the build's, not the module's own code.
      if(s MATCHES "\\.cpp$" AND NOT s MATCHES "^\\$<" AND NOT s MATCHES "^${CMAKE_BINARY_DIR}/")
        get_filename_component(s ${s} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR}/${folder})
        file(RELATIVE_PATH s ${CMAKE_SOURCE_DIR} ${s})
        list(APPEND own ${s})
      endif()
    endforeach()
    string(APPEND text "list(APPEND MODULES ${m})\nset(${m}_FOLDER \"${folder}\")\nset(${m}_TREE \"${tree}\")\n"
                       "set(${m}_ALLOWED \"${allowed}\")\nset(${m}_SOURCES \"${own}\")\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
