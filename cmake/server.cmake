# server.cmake: torvane-board, the score board server (src/server/). It
# links the simulation and the engine and its own libraries (HTTP, SQLite,
# libpq, OpenSSL), never the window, GL, sound or Lua.
find_package(PkgConfig REQUIRED)
pkg_check_modules(dep_httplib REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(dep_sqlite REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(dep_pq REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(dep_crypto REQUIRED IMPORTED_TARGET libcrypto)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

# The store: one interface, a SQLite and a PostgreSQL back end.
add_library(torvane_store STATIC
  src/server/store.cpp
  src/server/store_sqlite.cpp
  src/server/store_postgres.cpp
)
target_compile_options(torvane_store PRIVATE ${TORVANE_WARNINGS})
target_include_directories(torvane_store PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(torvane_store PUBLIC PkgConfig::dep_sqlite PkgConfig::dep_pq)

# The board: a client's requests checked (no HTTP in it, so the fuzz build
# takes it alone), replays verified by worker processes, the HTTP front.
add_library(torvane_board STATIC src/server/board.cpp)
target_compile_options(torvane_board PRIVATE ${TORVANE_WARNINGS})
target_include_directories(torvane_board PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(torvane_board PUBLIC torvane_game PkgConfig::dep_crypto Threads::Threads)

add_library(torvane_server STATIC
  src/server/verifier.cpp
  src/server/http.cpp
)
target_compile_options(torvane_server PRIVATE ${TORVANE_WARNINGS})
target_link_libraries(torvane_server PUBLIC torvane_board torvane_store PkgConfig::dep_httplib
  nlohmann_json::nlohmann_json Threads::Threads)

add_executable(torvane-board src/server/main.cpp)
target_compile_options(torvane-board PRIVATE ${TORVANE_WARNINGS})
target_link_libraries(torvane-board PRIVATE torvane_server)
add_dependencies(torvane-board torvane_data)
