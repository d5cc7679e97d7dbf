// The OpenGL entry points, as the platform has them: libepoxy's loader on the desktop (OpenGL 3.3 core
// or OpenGL ES 3.0), the browser's WebGL 2 through the OpenGL ES 3.0 headers. Every GL call the
// renderer makes exists in both.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace mf {

// Desktop OpenGL rather than OpenGL ES (WebGL 2 is ES 3.0).
inline bool GLIsDesktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

// The context's version times ten (33 for 3.3).
inline int GLVersion() {
#ifdef __EMSCRIPTEN__
    return 30;
#else
    return epoxy_gl_version();
#endif
}

}  // namespace mf
