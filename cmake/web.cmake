# The browser program: torvane.js and torvane.wasm, the data package
# torvane.data (data/ unpacked at /torvane), and the page of web/ beside them,
# all in TORVANE_WEB_OUT (tools/web.sh: build-web/).

set(TORVANE_WEB_OUT ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page and its files go")

add_executable(torvane src/platform/web_main.cpp)
target_compile_options(torvane PRIVATE ${TORVANE_WARNINGS})
target_link_libraries(torvane PRIVATE torvane_platform torvane_presentation)
set_target_properties(torvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TORVANE_WEB_OUT})
target_link_options(torvane PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/src/platform/web_page.js"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/src/net/net_web.js"
  --preload-file ${CMAKE_SOURCE_DIR}/data@/torvane
  "-sEXPORTED_FUNCTIONS=['_main','_web_game_status','_web_frame_count','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','FS']")
# The data package is rebuilt when any file of data/ changes.
file(GLOB_RECURSE TORVANE_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set_property(TARGET torvane APPEND PROPERTY LINK_DEPENDS ${TORVANE_DATA_FILES}
             ${CMAKE_SOURCE_DIR}/src/platform/web_page.js ${CMAKE_SOURCE_DIR}/src/net/net_web.js)

# The page, its manifest and the icons (the service worker is written below).
file(GLOB TORVANE_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
list(FILTER TORVANE_PAGE_FILES EXCLUDE REGEX "/service-worker\\.js$")
add_custom_target(torvane_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TORVANE_WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${TORVANE_PAGE_FILES} ${TORVANE_WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/icons/torvane.png
          ${TORVANE_WEB_OUT}/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/icons/torvane-192.png
          ${TORVANE_WEB_OUT}/icon-192.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/icons/torvane-512.png
          ${TORVANE_WEB_OUT}/icon-512.png
  COMMENT "Copying the page beside the program")

# The offline web app: the service worker of this build, naming every file
# above and the program's, with their digest as its cache's name.
add_custom_target(torvane_worker ALL
  COMMAND ${CMAKE_COMMAND} -DOUT=${TORVANE_WEB_OUT} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/service-worker.js
          -P ${CMAKE_SOURCE_DIR}/cmake/web_worker.cmake
  COMMENT "Writing the service worker of this build")
add_dependencies(torvane_worker torvane torvane_page)

# The simulation alone, with this build's flags, for the browser tests'
# replay checks (tests/web/replay_check.cpp): in the build tree, not the page.
add_executable(replay_check tests/web/replay_check.cpp tests/harness/replay_script.cpp
  tests/harness/bot.cpp)
target_include_directories(replay_check PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(replay_check PRIVATE ${TORVANE_WARNINGS})
target_link_libraries(replay_check PRIVATE torvane_game)
set_target_properties(replay_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/checks)
target_link_options(replay_check PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  --embed-file ${CMAKE_SOURCE_DIR}/data/config.txt@/config.txt
  "-sEXPORTED_FUNCTIONS=['_main','_check_record','_check_bytes','_check_buffer','_check_verify','_check_text']"
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','HEAPU8']")
file(WRITE ${CMAKE_BINARY_DIR}/checks/index.html
  "<!doctype html><meta charset=utf-8><title>replay check</title><link rel=icon href=data:,>\n"
  "<script>var Module = {onRuntimeInitialized: function () { window.checkReady = true; }};</script>\n"
  "<script src=replay_check.js></script>\n")
