# Writes the service worker of a browser build (cmake -P): the template
# web/service-worker.js with the build's files and their digest filled in.
#   cmake -DOUT=<the page's folder> -DTEMPLATE=<web/service-worker.js> -P web_worker.cmake
# The digest covers every file the page loads, so any change to the build
# makes a new worker with a cache of its own.

set(files index.html torvane.js torvane.wasm torvane.data manifest.webmanifest icon.png
    icon-192.png icon-512.png)
set(sums "")
set(listed "")
foreach(f IN LISTS files)
  if(NOT EXISTS "${OUT}/${f}")
    message(FATAL_ERROR "web_worker: ${OUT}/${f} is missing")
  endif()
  file(SHA256 "${OUT}/${f}" sum)
  string(APPEND sums "${f} ${sum}\n")
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "\"${f}\"")
endforeach()
string(SHA256 digest "${sums}")
string(SUBSTRING "${digest}" 0 16 TORVANE_BUILD)
set(TORVANE_FILES "${listed}")
configure_file("${TEMPLATE}" "${OUT}/service-worker.js" @ONLY)
