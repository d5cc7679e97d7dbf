// A shared library the game links by hand: opened the first time one of its functions is asked for,
// not when the game starts. The video decoder (FFmpeg) and the HTTP client (libcurl) pull in well
// over a hundred libraries between them; a start-up that shows no ad and sends no event should not
// wait for the dynamic loader to map and relocate them all. Their functions are defined by small
// forwarding files (FfmpegImports.cpp, CurlImports.cpp) with the headers' own signatures, so the
// compiler checks every one; each looks its real function up once, on any thread.
#pragma once

#include <mutex>

namespace mf {

class LazyLibrary {
public:
    // `soname` as the loader knows it ("libavcodec.so.59"); set by the build from the library it
    // compiled against.
    explicit constexpr LazyLibrary(const char* soname) : _soname(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The function's address. A library or function that is missing at run time is an install
    // fault with no way on: the game says which and stops.
    void* Function(const char* name);

private:
    const char* _soname;
    std::once_flag _opened;
    void* _handle = nullptr;
};

}  // namespace mf

// Defines the C function `name` (declared by its library's header) as a call through the real one.
#define MF_IMPORT(library, result, name, params, args)                                       \
    extern "C" result name params {                                                          \
        static const auto real = reinterpret_cast<decltype(&name)>(library.Function(#name)); \
        return real args;                                                                    \
    }
