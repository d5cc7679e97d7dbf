# The browser build's libraries, under the names the desktop build finds them by, so every module's
# CMakeLists reads the same on both. Bullet, SDL2, SQLite and libsndfile come from the folders
# scripts/web.sh compiled from Debian's source packages; the header-only libraries are the system's
# own (each folder linked on its own, so no other system header can reach the WebAssembly build);
# OpenGL (WebGL 2), OpenAL (WebAudio) and IndexedDB are emscripten's.
foreach(lib BULLET SDL2 SQLITE SNDFILE PUGIXML)
  if(NOT MOWFIELD_WEB_${lib} OR NOT EXISTS "${MOWFIELD_WEB_${lib}}/complete")
    message(FATAL_ERROR "MOWFIELD_WEB_${lib} ('${MOWFIELD_WEB_${lib}}') is not a library folder built by scripts/web.sh")
  endif()
endforeach()

# The standard headers the browser's C++ library lacks (web/include says which).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
# ... and the compiler warns that it finds the coroutine machinery there.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# The input module reads SDL's scancode numbers (a header only), as it finds them in /usr/include on
# the desktop.
include_directories(SYSTEM ${MOWFIELD_WEB_SDL2}/include)

# No exceptions are caught in WebAssembly without this, and the game catches its data errors.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${_host_include})
foreach(folder nlohmann spdlog fmt CLI)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${_host_include}/${folder} SYMBOLIC)
endforeach()

# The audio system names OpenAL Soft's extension constants (alext.h, efx.h) when it asks for those
# extensions, which emscripten's own OpenAL headers lack: the build takes the system's OpenAL Soft
# headers, whose standard OpenAL 1.1 calls are what emscripten implements on WebAudio. The browser's
# OpenAL then says it has none of the extensions.
file(MAKE_DIRECTORY ${_host_include}/AL)
foreach(h al.h alc.h alext.h efx.h)
  file(CREATE_LINK /usr/include/AL/${h} ${_host_include}/AL/${h} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${_host_include})

function(_web_interface name)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LIBS;DEFINES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDE)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDE}")
  endif()
  if(ARG_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
  endif()
  if(ARG_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
  endif()
  if(ARG_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${ARG_OPTIONS}")
  endif()
endfunction()

_web_interface(nlohmann_json::nlohmann_json INCLUDE ${_host_include})
# fmt and spdlog compiled into each user, as their headers allow.
_web_interface(fmt::fmt INCLUDE ${_host_include} DEFINES FMT_HEADER_ONLY)
_web_interface(spdlog::spdlog INCLUDE ${_host_include} DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
_web_interface(CLI11::CLI11 INCLUDE ${_host_include})

# Debian's libstb is a compiled library; here the three implementations the game uses are compiled in.
set(_stb_source ${CMAKE_BINARY_DIR}/stb_implementations.c)
# Written only when it changes, so a reconfigure compiles nothing again.
file(CONFIGURE OUTPUT ${_stb_source} CONTENT "#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_image.h>\n#include <stb_image_write.h>\n#include <stb_truetype.h>\n")
enable_language(C)
add_library(web_stb STATIC ${_stb_source})
target_include_directories(web_stb PUBLIC /usr/include/stb)
target_compile_options(web_stb PRIVATE -O2)
_web_interface(PkgConfig::STB LIBS web_stb)

_web_interface(PkgConfig::BULLET INCLUDE ${MOWFIELD_WEB_BULLET}/include/bullet
  LIBS "${MOWFIELD_WEB_BULLET}/lib/libBulletDynamics.a;${MOWFIELD_WEB_BULLET}/lib/libBulletCollision.a;${MOWFIELD_WEB_BULLET}/lib/libLinearMath.a")
# SDL2's own folder first, or <SDL.h> would find emscripten's old SDL 1 header.
_web_interface(SDL2::SDL2 INCLUDE "${MOWFIELD_WEB_SDL2}/include;${MOWFIELD_WEB_SDL2}/include/SDL2"
  LIBS ${MOWFIELD_WEB_SDL2}/lib/libSDL2.a)
_web_interface(SQLite::SQLite3 INCLUDE ${MOWFIELD_WEB_SQLITE}/include LIBS ${MOWFIELD_WEB_SQLITE}/lib/libsqlite3.a)
_web_interface(pugixml::pugixml INCLUDE ${MOWFIELD_WEB_PUGIXML}/include LIBS ${MOWFIELD_WEB_PUGIXML}/lib/libpugixml.a)
_web_interface(PkgConfig::SNDFILE INCLUDE ${MOWFIELD_WEB_SNDFILE}/include LIBS ${MOWFIELD_WEB_SNDFILE}/lib/libsndfile.a)
# The GL entry points are WebGL 2's (see engine/platform/GLApi.h); no loader.
_web_interface(PkgConfig::EPOXY OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
_web_interface(OpenAL::OpenAL OPTIONS "-lopenal")
find_package(Threads REQUIRED)
