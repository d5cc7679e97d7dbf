# Writes sw.js from its template: the list of files the worker keeps and a digest of their contents.
#   cmake -DOUT=<build-web> -DTEMPLATE=sw.js.in -DFILES=a;b;c -P StampWorker.cmake
set(_digests "")
set(_list "")
foreach(f ${FILES})
  file(SHA256 ${OUT}/${f} _sum)
  string(APPEND _digests "${_sum}")
  string(APPEND _list "  \"./${f}\",\n")
endforeach()
string(SHA256 BUILD_ID "${_digests}")
string(SUBSTRING ${BUILD_ID} 0 16 BUILD_ID)
set(FILE_LIST "  \"./\",\n${_list}")
configure_file(${TEMPLATE} ${OUT}/sw.js @ONLY)
