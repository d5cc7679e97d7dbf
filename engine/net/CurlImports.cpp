// The libcurl functions the HTTP client calls, loaded on first use (see engine/core/LazyLibrary.h):
// a run that sends no event and asks no ad server never maps libcurl and its TLS stack. A call the
// client starts to make needs its line here; the linker names any that is missing.
#define CURL_DISABLE_TYPECHECK  // the option-checking macros would hide the two variadic functions
#include <curl/curl.h>

#include <cstdarg>
#include <cstdint>

#include "engine/core/LazyLibrary.h"

namespace {
mf::LazyLibrary libcurl(MOWFIELD_SONAME_CURL);

// Every option and every query takes one argument of a machine word: a long, a pointer or a
// curl_off_t. It is passed on as it came.
static_assert(sizeof(long) == sizeof(void*) && sizeof(curl_off_t) == sizeof(void*));
void* OneArgument(va_list& arguments) { return va_arg(arguments, void*); }
}  // namespace

MF_IMPORT(libcurl, CURLcode, curl_global_init, (long flags), (flags))
MF_IMPORT(libcurl, curl_version_info_data*, curl_version_info, (CURLversion version), (version))
MF_IMPORT(libcurl, const char*, curl_easy_strerror, (CURLcode code), (code))
MF_IMPORT(libcurl, CURL*, curl_easy_init, (void), ())
MF_IMPORT(libcurl, void, curl_easy_reset, (CURL * handle), (handle))
MF_IMPORT(libcurl, void, curl_easy_cleanup, (CURL * handle), (handle))
MF_IMPORT(libcurl, void, curl_free, (void* p), (p))
MF_IMPORT(libcurl, struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* data), (list, data))
MF_IMPORT(libcurl, void, curl_slist_free_all, (struct curl_slist * list), (list))
MF_IMPORT(libcurl, CURLM*, curl_multi_init, (void), ())
MF_IMPORT(libcurl, CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))
MF_IMPORT(libcurl, CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* handle), (multi, handle))
MF_IMPORT(libcurl, CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* handle), (multi, handle))
MF_IMPORT(libcurl, CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running))
MF_IMPORT(libcurl, CURLMcode, curl_multi_poll,
          (CURLM * multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* count),
          (multi, extra, extraCount, timeoutMs, count))
MF_IMPORT(libcurl, CURLMsg*, curl_multi_info_read, (CURLM * multi, int* left), (multi, left))

extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    static const auto real = reinterpret_cast<decltype(&curl_easy_setopt)>(libcurl.Function("curl_easy_setopt"));
    va_list arguments;
    va_start(arguments, option);
    void* value = OneArgument(arguments);
    va_end(arguments);
    return real(handle, option, value);
}

extern "C" CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    static const auto real = reinterpret_cast<decltype(&curl_easy_getinfo)>(libcurl.Function("curl_easy_getinfo"));
    va_list arguments;
    va_start(arguments, info);
    void* value = OneArgument(arguments);
    va_end(arguments);
    return real(handle, info, value);
}
