# The outside libraries of the browser build (emcmake). Emscripten brings
# GLFW (the 3.2 API over a canvas) and OpenAL (over Web Audio); stb's headers
# come from Debian's libstb-dev; Lua is compiled from the source that
# tools/web.sh fetches from Debian's source package into the build tree.

set(TORVANE_LUA_SOURCE "" CACHE PATH "Lua 5.4's source tree (the folder holding src/lapi.c)")
if(NOT EXISTS "${TORVANE_LUA_SOURCE}/src/lapi.c")
  message(FATAL_ERROR "TORVANE_LUA_SOURCE must name Lua 5.4's source tree (tools/web.sh fetches it)")
endif()

# Debian's luaconf.h takes the library folder's name from a header its build
# generates; a browser has no library folders, so any name serves.
set(LUA_CONFIG_DIR ${CMAKE_BINARY_DIR}/lua_config)
# Written only when its text changes: a new date on it would rebuild all of
# Lua at every configure.
file(CONFIGURE OUTPUT ${LUA_CONFIG_DIR}/lua5.4-deb-multiarch.h
     CONTENT "#define DEB_HOST_MULTIARCH \"wasm32-emscripten\"\n")

file(GLOB LUA_SOURCES ${TORVANE_LUA_SOURCE}/src/*.c)
list(FILTER LUA_SOURCES EXCLUDE REGEX "/(lua|luac)\\.c$")
add_library(lua_web STATIC ${LUA_SOURCES})
target_include_directories(lua_web SYSTEM PUBLIC ${TORVANE_LUA_SOURCE}/src ${LUA_CONFIG_DIR})
target_compile_definitions(lua_web PRIVATE LUA_COMPAT_5_3)
target_compile_options(lua_web PRIVATE -w)

add_library(dep_lua INTERFACE)
target_link_libraries(dep_lua INTERFACE lua_web)

# <stb/...> through a folder of our own: -I/usr/include would put the
# machine's C library in front of Emscripten's.
set(STB_LINK_DIR ${CMAKE_BINARY_DIR}/stb_include)
file(MAKE_DIRECTORY ${STB_LINK_DIR})
file(CREATE_LINK /usr/include/stb ${STB_LINK_DIR}/stb SYMBOLIC)
add_library(dep_stb INTERFACE)
target_compile_options(dep_stb INTERFACE -isystem ${STB_LINK_DIR})

add_library(dep_window INTERFACE)
target_link_options(dep_window INTERFACE -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2
                    -sMAX_WEBGL_VERSION=2)

add_library(dep_openal INTERFACE)
target_link_options(dep_openal INTERFACE -lopenal)

# nlohmann's JSON reader (Debian's nlohmann-json3-dev), through a folder of
# our own as for stb.
set(JSON_LINK_DIR ${CMAKE_BINARY_DIR}/json_include)
file(MAKE_DIRECTORY ${JSON_LINK_DIR})
file(CREATE_LINK /usr/include/nlohmann ${JSON_LINK_DIR}/nlohmann SYMBOLIC)
add_library(dep_json INTERFACE)
target_compile_options(dep_json INTERFACE "SHELL:-isystem ${JSON_LINK_DIR}")

# Requests go through the page's Fetch API.
add_library(dep_http INTERFACE)
