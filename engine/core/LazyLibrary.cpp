#include "engine/core/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace mf {

namespace {
[[noreturn]] void Fail(const char* what, const char* error) {
    std::fprintf(stderr, "mowfield: cannot load %s: %s\n", what, error ? error : "unknown error");
    std::abort();
}
}  // namespace

void* LazyLibrary::Function(const char* name) {
    std::call_once(_opened, [this] {
        // Local: the library's names never stand in for the game's own.
        _handle = dlopen(_soname, RTLD_NOW | RTLD_LOCAL);
        if (!_handle) Fail(_soname, dlerror());
    });
    void* function = dlsym(_handle, name);
    if (!function) Fail(name, dlerror());
    return function;
}

}  // namespace mf
