# install.cmake: the install layout and the Debian package.
#
#   cmake --install build --prefix P
#
# puts the program in P/bin/torvane and everything it loads at start-up in
# P/share/torvane (config.txt, fonts, images, models, shaders, sounds, ui),
# where the program looks for its data when there is none beside it. The
# desktop entry, the icon and the AppStream metainfo go to the standard
# freedesktop folders, the fonts' licences to P/share/doc/torvane/fonts.
#
# Everything is installed from the source tree's data/, never from the copy
# beside the programs in the build tree (which may hold saved files and the
# screenshots of a test run).
include(GNUInstallDirs)

install(TARGETS torvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TORVANE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/torvane)
install(FILES ${CMAKE_SOURCE_DIR}/data/config.txt DESTINATION ${TORVANE_INSTALL_DATADIR})
install(DIRECTORY
          ${CMAKE_SOURCE_DIR}/data/images
          ${CMAKE_SOURCE_DIR}/data/models
          ${CMAKE_SOURCE_DIR}/data/shaders
          ${CMAKE_SOURCE_DIR}/data/sounds
          ${CMAKE_SOURCE_DIR}/data/ui
        DESTINATION ${TORVANE_INSTALL_DATADIR})
# Only the font files sit with the data; their licences and the note on
# where they come from are documentation.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/fonts DESTINATION ${TORVANE_INSTALL_DATADIR}
        FILES_MATCHING PATTERN "*.ttf")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/fonts DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.txt")

install(FILES ${CMAKE_SOURCE_DIR}/packaging/torvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/torvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/torvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Debian package (cpack -G DEB; tools/package.sh runs the whole chain) ---
# The version is the project's (the one --version prints). The architecture
# is what dpkg reports for this machine (CPack asks dpkg --print-architecture).
# dpkg-shlibdeps turns the libraries the program links into versioned
# dependencies (libc6, libstdc++6, libglfw3, liblua5.4-0); GLFW opens the GL
# and EGL libraries at run time, where dpkg-shlibdeps cannot see them, so they
# are named here.
set(TORVANE_PACKAGE_MAINTAINER "Torvane developers <torvane@invalid>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 3D tank arcade game")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgles2, libegl1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The summary is the description's first line; the rest is its body.
set(CPACK_PACKAGE_DESCRIPTION
    "Drive a tank with a turning turret over a map edged by water while seven
types of enemy tanks close in. The turret aims and fires by itself, kills
drop diamonds, every level offers a choice of two upgrades, and better tank
models are unlocked by the best score. Keyboard or mouse-drag controls, a
portrait window that can go fullscreen, no sound.")
include(CPack)
