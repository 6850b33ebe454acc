# install.cmake: the install layout and the Debian package.
#
#   cmake --install build --prefix P
#
# puts the program in P/bin/torvane and everything it loads at start-up in
# P/share/torvane (config.txt, fonts, images, models, music, shaders, sounds, ui),
# where the program looks for its data when there is none beside it. The
# desktop entry, the icon and the AppStream metainfo go to the standard
# freedesktop folders, the manual page to P/share/man/man6, and the
# copyright file, the changelog and the fonts' licences to
# P/share/doc/torvane. The score board server goes to P/bin/torvane-board
# with its manual page and systemd unit (below).
#
# With -DTORVANE_DEBIAN_LAYOUT=ON (tools/package.sh sets it) the layout is
# the Debian packages': the program goes to P/games (Debian's place for
# games; the program still finds its data at ../share/torvane), and the
# Liberation Mono font is a link to Debian's fonts-liberation, on which the
# package depends, in place of a copy of our own. The score board server is
# a second package (below), and its systemd unit goes to /lib/systemd/system.
#
# Everything installed belongs to one of two install components: "game"
# (the default) and "board" (the server, its manual page, unit, copyright
# file and changelog), which CPack makes into the two Debian packages.
#
# Everything is installed from the source tree's data/ and packaging/, never
# from the copy beside the programs in the build tree (which may hold saved
# files and the screenshots of a test run).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

option(TORVANE_DEBIAN_LAYOUT "Install in the Debian package's layout (see above)" OFF)
set(TORVANE_PACKAGE_MAINTAINER "Torvane developers <torvane@invalid>" CACHE STRING
    "Maintainer field of the Debian package, and the signer of its changelog entry")

# The font the Debian package takes from fonts-liberation, and that file's
# place relative to share/torvane/fonts (the link must be relative: both
# lie under /usr).
set(TORVANE_SYSTEM_MONO_FONT LiberationMono-Regular.ttf)
set(TORVANE_SYSTEM_MONO_FONT_LINK ../../fonts/truetype/liberation/${TORVANE_SYSTEM_MONO_FONT})

# Files made at configure or build time for the install.
set(pkg_files ${CMAKE_CURRENT_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${pkg_files})

if(TORVANE_DEBIAN_LAYOUT)
  set(TORVANE_INSTALL_BINDIR games)
else()
  set(TORVANE_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS torvane RUNTIME DESTINATION ${TORVANE_INSTALL_BINDIR})
if(TORVANE_DEBIAN_LAYOUT)
  # Stripped as Debian's own packages are (dh_strip): symbols, and the
  # compilers' .comment and .note sections.
  install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TORVANE_INSTALL_BINDIR}/torvane\"
                  COMMAND_ERROR_IS_FATAL ANY)")
endif()

set(TORVANE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/torvane)
install(FILES ${CMAKE_SOURCE_DIR}/data/config.txt DESTINATION ${TORVANE_INSTALL_DATADIR})
install(DIRECTORY
          ${CMAKE_SOURCE_DIR}/data/images
          ${CMAKE_SOURCE_DIR}/data/models
          ${CMAKE_SOURCE_DIR}/data/music
          ${CMAKE_SOURCE_DIR}/data/shaders
          ${CMAKE_SOURCE_DIR}/data/sounds
          ${CMAKE_SOURCE_DIR}/data/ui
        DESTINATION ${TORVANE_INSTALL_DATADIR})
# Only the font files sit with the data; their licences and the note on
# where they come from are documentation.
if(TORVANE_DEBIAN_LAYOUT)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/fonts DESTINATION ${TORVANE_INSTALL_DATADIR}
          FILES_MATCHING PATTERN "*.ttf" PATTERN ${TORVANE_SYSTEM_MONO_FONT} EXCLUDE)
  set(pkg_mono_link ${pkg_files}/${TORVANE_SYSTEM_MONO_FONT})
  file(CREATE_LINK ${TORVANE_SYSTEM_MONO_FONT_LINK} ${pkg_mono_link} SYMBOLIC)
  install(FILES ${pkg_mono_link} DESTINATION ${TORVANE_INSTALL_DATADIR}/fonts)
else()
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/fonts DESTINATION ${TORVANE_INSTALL_DATADIR}
          FILES_MATCHING PATTERN "*.ttf")
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/fonts DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.txt")

# The AppStream id names the desktop entry and the metainfo file.
set(TORVANE_APPSTREAM_ID io.github.torvane.torvane)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TORVANE_APPSTREAM_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/torvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TORVANE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- manual page, changelog and copyright -----------------------------------
# packaging/changelog's newest entry gives the package version: the project
# version and a Debian revision. Its signer is the maintainer. The manual
# page and the changelog are installed compressed as Debian wants them
# (gzip -9n: no name, no time stamp, the same bytes every build); the game's
# own target depends on them, so building it leaves them ready to install.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog pkg_changelog_top LIMIT_COUNT 1)
if(NOT pkg_changelog_top MATCHES "^torvane \\(([^)]+)-([^-)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is not 'torvane (<version>-<revision>) ...'")
endif()
set(TORVANE_PACKAGE_UPSTREAM_VERSION ${CMAKE_MATCH_1})
set(TORVANE_PACKAGE_REVISION ${CMAKE_MATCH_2})
# A package of another version than its changelog says is refused; other
# builds only warn.
if(NOT TORVANE_PACKAGE_UPSTREAM_VERSION STREQUAL PROJECT_VERSION)
  if(TORVANE_DEBIAN_LAYOUT)
    set(pkg_severity FATAL_ERROR)
  else()
    set(pkg_severity WARNING)
  endif()
  message(${pkg_severity} "packaging/changelog: the newest entry is for ${TORVANE_PACKAGE_UPSTREAM_VERSION}, "
                          "the project is ${PROJECT_VERSION}; add an entry for this version")
endif()

configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${pkg_files}/changelog.Debian @ONLY)
set(pkg_gzipped)
foreach(pkg_pair "${pkg_files}/changelog.Debian|changelog.Debian.gz"
                 "${CMAKE_SOURCE_DIR}/packaging/torvane.6|torvane.6.gz"
                 "${CMAKE_SOURCE_DIR}/packaging/torvane-board.8|torvane-board.8.gz")
  string(REPLACE "|" ";" pkg_pair ${pkg_pair})
  list(GET pkg_pair 0 pkg_source)
  list(GET pkg_pair 1 pkg_name)
  add_custom_command(OUTPUT ${pkg_files}/${pkg_name}
    COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${pkg_source} ${pkg_files}/${pkg_name}
    DEPENDS ${pkg_source} VERBATIM)
  list(APPEND pkg_gzipped ${pkg_files}/${pkg_name})
endforeach()
add_custom_target(torvane_package_files DEPENDS ${pkg_gzipped})
add_dependencies(torvane torvane_package_files)
add_dependencies(torvane-board torvane_package_files)

install(FILES ${pkg_files}/torvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${pkg_files}/changelog.Debian.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TORVANE_DEBIAN_LAYOUT)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME torvane)
endif()

# --- the score board server -------------------------------------------------
# torvane-board in P/bin, its manual page in P/share/man/man8, its systemd
# unit (ExecStart naming the installed program) and its copyright file and
# changelog in P/share/doc/torvane-board: the "board" component. It reads the
# game's data from P/share/torvane as the game does (config.txt, and shaders/
# as the mark of a data directory), so it runs where the game is installed
# with the same prefix. In the Debian layout the program is stripped as the
# game is, and the unit goes to /lib/systemd/system, where Debian's own
# packages put theirs (the prefix stays /usr for everything else).
install(TARGETS torvane-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT board)
if(TORVANE_DEBIAN_LAYOUT)
  install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/torvane-board\"
                  COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT board)
  # CPack installs under /usr; CMAKE_INSTALL_FULL_BINDIR would name the
  # configured prefix instead.
  set(pkg_board_bindir /usr/${CMAKE_INSTALL_BINDIR})
  set(pkg_board_unitdir /lib/systemd/system)
else()
  set(pkg_board_bindir ${CMAKE_INSTALL_FULL_BINDIR})
  set(pkg_board_unitdir lib/systemd/system)
endif()
install(FILES ${pkg_files}/torvane-board.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
        COMPONENT board)
file(READ ${CMAKE_SOURCE_DIR}/packaging/torvane-board.service pkg_board_unit)
string(REPLACE "ExecStart=/usr/bin/torvane-board"
               "ExecStart=${pkg_board_bindir}/torvane-board" pkg_board_unit
               "${pkg_board_unit}")
file(WRITE ${pkg_files}/torvane-board.service "${pkg_board_unit}")
install(FILES ${pkg_files}/torvane-board.service DESTINATION ${pkg_board_unitdir}
        COMPONENT board)
set(TORVANE_BOARD_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/torvane-board)
install(FILES ${pkg_files}/changelog.Debian.gz DESTINATION ${TORVANE_BOARD_INSTALL_DOCDIR}
        COMPONENT board)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/torvane-board.copyright
        DESTINATION ${TORVANE_BOARD_INSTALL_DOCDIR} RENAME copyright COMPONENT board)
if(TORVANE_DEBIAN_LAYOUT)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/torvane-board.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME torvane-board
          COMPONENT board)
endif()

# --- Debian packages (cpack -G DEB; tools/package.sh runs the whole chain) --
# Two packages, one per install component: torvane (the game) and
# torvane-board (the score board server), both from the source package
# torvane. The version is packaging/changelog's (the project's and a
# revision). The architecture is what dpkg reports for this machine (CPack
# asks dpkg --print-architecture). dpkg-shlibdeps turns the libraries each
# program links into versioned dependencies: the game's libc6, libstdc++6,
# libglfw3, liblua5.4-0, libopenal1 and libcurl4; GLFW opens the GL and EGL
# libraries at run time, where dpkg-shlibdeps cannot see them, so they are
# named here, as is the font package the layout above links to. The board's
# libc6, libstdc++6, libcpp-httplib, libsqlite3-0, libpq5 and libssl3, and
# the game package of exactly its own version: the server verifies runs
# with that package's config.txt (and needs its data directory to find
# it), so a board always plays with the tunables of the game version it
# names, and is upgraded with it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TORVANE_PACKAGE_REVISION})
set(CPACK_PACKAGE_CONTACT ${TORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game board)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://torvane.github.io/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME torvane)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libgles2, libegl1")
if(TORVANE_DEBIAN_LAYOUT)
  string(APPEND CPACK_DEBIAN_GAME_PACKAGE_DEPENDS ", fonts-liberation")
endif()
# Each description's first line is its summary, the rest its body (no
# CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put that one in front of
# both packages' descriptions).
set(CPACK_DEBIAN_GAME_DESCRIPTION
    "small 3D tank arcade game
Drive a tank with a turning turret over a map edged by water while seven
types of enemy tanks close in. The turret aims and fires by itself, kills
drop diamonds, every level offers a choice of two upgrades, and better tank
models are unlocked by the best score.

It plays with the keyboard, a mouse or finger drag (a virtual joystick) or a
gamepad, in a portrait window that can go fullscreen, with sound effects and
anti-aliasing. Sound volume, mute, fullscreen, anti-aliasing and a
frame-rate display are set on a settings screen and remembered.")

set(CPACK_DEBIAN_BOARD_PACKAGE_NAME torvane-board)
set(CPACK_DEBIAN_BOARD_PACKAGE_SOURCE torvane)
# A daemon, not a game: lintian keeps the games section for packages with a
# program in /usr/games.
set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_BOARD_PACKAGE_DEPENDS
    "torvane (= ${PROJECT_VERSION}-${TORVANE_PACKAGE_REVISION})")
set(CPACK_DEBIAN_BOARD_DESCRIPTION
    "score board server for the Torvane tank game
torvane-board keeps the high scores of Torvane and trusts nothing a client
says: a player posts the replay of a run over HTTP, and the server plays
the run again through the game's own simulation, with the game's own
settings, and keeps the score its re-simulation gives. It keeps an all-time
board and a board for each day's daily run, in SQLite or PostgreSQL.

The package holds the server, its manual page and a systemd unit
(torvane-board.service, not enabled) that serves on 127.0.0.1:8080 with a
SQLite database under /var/lib/torvane-board.")
include(CPack)
