# Unity builds: a target's sources compiled a few at a time as one file, so the headers they share
# (GoogleTest, the standard library, the engine's) are read once a batch. That is most of the cost of
# a cold build, the one CI makes. The test suites always build so (MOWFIELD_UNITY_TESTS); the sanitizer
# and browser builds build everything so (-DCMAKE_UNITY_BUILD=ON). Names kept file-local in a source
# (an anonymous namespace) must then differ between the sources of one target.

# GCC takes a .cpp included into the unity file for a header, and warns of a class of its own that
# holds a type of its anonymous namespace: no fault in a source file.
function(mowfield_unity_warnings)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endfunction()
if(CMAKE_UNITY_BUILD)
  mowfield_unity_warnings()
endif()

# Sources of the game and the engine that share a file-local name with another source of their
# library: compiled on their own.
function(mowfield_unity_exceptions)
  foreach(source app/FrameLoop.cpp game/field/FieldData.cpp game/field/GrassMeshBuilder.cpp
      game/field/StandingBladesMesh.cpp)
    get_filename_component(folder ${source} DIRECTORY)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${source} DIRECTORY ${folder}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
