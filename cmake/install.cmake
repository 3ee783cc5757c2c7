# SPDX-License-Identifier: MIT
# Installing as a desktop program, and the Debian package.
#
# `turncoat` (tools/launch) prepares the play directory from share/turncoat/
# and starts the game, installed under libexec/. Beside it the headless
# runner `turncoat-headless`, which replays a recorded session. Beside them:
# the desktop entry, the AppStream metainfo, the icon from 16 to 512 pixels
# and a scalable one, the manual pages turncoat(6) and turncoat-headless(6)
# and the copyright file with the licence. `cpack -G DEB` in the build
# directory packs the same files for /usr, with the dependencies
# dpkg-shlibdeps finds in the programs plus a soundfont for the music.
if(NOT TARGET turncoat)
  return()  # a build without the desktop program (the browser's) installs nothing
endif()
include(GNUInstallDirs)

# Installing (and so cpack) builds what it installs and nothing more: not the
# test programs and benchmarks of a developer's build. The first install rule
# brings the installed files up to date (see tc_installable below).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target tc_installable
                  RESULT_VARIABLE _built)
  if(NOT _built EQUAL 0)
    message(FATAL_ERROR \"building the installed files failed\")
  endif()
")

set(TURNCOAT_APPID "org.turncoat.Turncoat" CACHE STRING "The desktop and AppStream identifier")
# No public home is known yet: the reserved .invalid name says so, and the
# screenshots of the metainfo are looked for under it.
set(TURNCOAT_HOMEPAGE "https://turncoat.invalid" CACHE STRING "The game's home page (screenshots under docs/)")

set(_pkg ${CMAKE_SOURCE_DIR}/tools/package)
set(_gen ${CMAKE_BINARY_DIR}/package)
configure_file(${_pkg}/turncoat.metainfo.xml.in ${_gen}/${TURNCOAT_APPID}.metainfo.xml @ONLY)

# Manual pages and changelogs go compressed, without a time stamp, so the
# package is the same bytes from one build to the next.
find_program(TC_GZIP gzip REQUIRED)
foreach(_f turncoat.6 turncoat-headless.6 changelog)
  add_custom_command(
    OUTPUT ${_gen}/${_f}.gz
    COMMAND ${TC_GZIP} -9nc ${_pkg}/${_f} > ${_gen}/${_f}.gz
    DEPENDS ${_pkg}/${_f}
    VERBATIM)
endforeach()
add_custom_target(tc_package_files ALL DEPENDS ${_gen}/turncoat.6.gz ${_gen}/turncoat-headless.6.gz
                  ${_gen}/changelog.gz)

install(TARGETS turncoat RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/turncoat)
if(TARGET tc_data)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/turncoat
          FILES_MATCHING PATTERN "*.pic" PATTERN "*.dat" PATTERN "*.dwd" PATTERN "*.dwm"
          PATTERN "previews" EXCLUDE PATTERN "CMakeFiles" EXCLUDE)
endif()
# The command goes into bin/, or games/ when the prefix is the system's own
# /usr (where Debian keeps its games). The desktop entry names it by its full
# path, so the menu finds it even when that directory is not on the PATH.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(_bindir games)
  else()
    set(_bindir ${CMAKE_INSTALL_BINDIR})
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${_bindir}\" TYPE PROGRAM RENAME turncoat
       FILES \"${CMAKE_SOURCE_DIR}/tools/launch\")
  # The runner a recording names, stripped as the game is when cpack strips.
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${_bindir}\" TYPE PROGRAM
       FILES \"$<TARGET_FILE:turncoat-headless>\")
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_bindir}/turncoat-headless\")
  endif()
  file(READ \"${CMAKE_SOURCE_DIR}/tools/turncoat.desktop\" _entry)
  string(REPLACE \"Exec=turncoat\" \"Exec=\${CMAKE_INSTALL_PREFIX}/\${_bindir}/turncoat\" _entry \"\${_entry}\")
  set(_to \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${TURNCOAT_APPID}.desktop\")
  file(WRITE \"\${_to}\" \"\${_entry}\")
  message(STATUS \"Installing: \${_to}\")
")
install(FILES ${_gen}/${TURNCOAT_APPID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
if(TARGET tc_icon)
  foreach(_size ${TURNCOAT_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}/turncoat.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/icons/scalable/turncoat.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${_gen}/turncoat.6.gz ${_gen}/turncoat-headless.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${_pkg}/copyright ${_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- the Debian package ----------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME turncoat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(TURNCOAT_MAINTAINER "The Turncoat developers <turncoat@turncoat.invalid>" CACHE STRING
    "The package's maintainer, name and mail address")
set(CPACK_PACKAGE_CONTACT "${TURNCOAT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "board game of copying, jumping and turning pieces")
# CPack puts the summary first and indents every line of this.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Turncoat is a board game in the style of an early-1990s VGA shareware
release, for two to four players on a 9 x 9 board or an 18 x 18 board seen
through a scrolling window. Copy a piece next door or jump it two cells
away; every opposing piece around the cell you land on takes your colour.
.
Play against each other and eighteen computer characters with faces,
voices and playing styles of their own, in single games or a knock-out
tournament; every character keeps its career record.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The music's soundfont: the OPL3 one the game prefers, or the small
# General MIDI one it falls back to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "opl3-soundfont | timgm6mb-soundfont")
# Installed through DESTDIR with the prefix /usr, so the desktop entry names
# /usr/bin/turncoat, not the staging directory.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# Directories the package owns get the usual modes, not the build user's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# Everything the rules above install, as one target: tools/play builds it, so
# `cmake --install` works right after a player's build. A rule added above
# that needs a built file adds its target here too.
add_custom_target(tc_installable)
add_dependencies(tc_installable turncoat turncoat-headless tc_package_files)
foreach(_t tc_data tc_icon)
  if(TARGET ${_t})
    add_dependencies(tc_installable ${_t})
  endif()
endforeach()
