# Two ways to install the program.
#
# The program folder (src/CMakeLists.txt): `cmake --install BUILD --prefix DIR` lays out DIR
# with the executable, the message table and the skins side by side, as the build folder is.
#
# The system layout, for the Debian package: the executable in bin/, the shipped data in
# share/tovarin/, the desktop entry, icons and metainfo where desktops look for them. These
# rules belong to the component "system", which a plain install leaves out; `cpack -G DEB`
# in the build folder installs that component alone under /usr and packs it.

set(TOVARIN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TOVARIN_APP_ID io.github.tovarin.tovarin)

set(TOVARIN_MAINTAINER "Tovarin developers <tovarin-devel@googlegroups.com>")
# The package's own revision of the release: 1.0-1.
set(TOVARIN_DEBIAN_REVISION 1)
# 2026-12-20, the release's date in the metainfo.
set(TOVARIN_RELEASE_EPOCH 1797724800)

install(TARGETS tovarin RUNTIME DESTINATION bin COMPONENT system EXCLUDE_FROM_ALL)
# /usr/bin/tovarin finds its libraries where every system program does: the search path the
# program folder keeps ($ORIGIN first) would look in /usr/bin before the system's folders.
# A stripped install also drops what Debian's strip drops (.comment, .note).
install(CODE "
  set(tovarin_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tovarin\")
  file(RPATH_REMOVE FILE \"\${tovarin_installed}\")
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            --strip-unneeded \"\${tovarin_installed}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()"
  COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/program/ DESTINATION share/tovarin
        COMPONENT system EXCLUDE_FROM_ALL)
# The message table and the skins' position.txt are data the program reads, not documents.
install(FILES ${TOVARIN_PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME tovarin COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${TOVARIN_PACKAGING_DIR}/tovarin.desktop DESTINATION share/applications
        COMPONENT system EXCLUDE_FROM_ALL)
# Not in /etc/xdg/autostart, which would start it for every user: a user who wants it at
# log-in copies it into ~/.config/autostart/.
install(FILES ${TOVARIN_PACKAGING_DIR}/tovarin-autostart.desktop
        DESTINATION share/tovarin/autostart RENAME tovarin.desktop
        COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION share/icons
        COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${TOVARIN_PACKAGING_DIR}/${TOVARIN_APP_ID}.metainfo.xml DESTINATION share/metainfo
        COMPONENT system EXCLUDE_FROM_ALL)

# Debian's documentation files: the copyright notice, the changelog and the manual page,
# compressed the way the policy asks (gzip -9, no name or time stamp inside).
# The changelog's date is that of the sources, so that two builds of them give the same
# package: SOURCE_DATE_EPOCH when the builder sets it, else the last commit's time, else the
# release's date.
set(TOVARIN_SOURCE_DATE "$ENV{SOURCE_DATE_EPOCH}")
if(TOVARIN_SOURCE_DATE STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE TOVARIN_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE tovarin_git_result ERROR_QUIET)
    if(NOT tovarin_git_result EQUAL 0)
      set(TOVARIN_SOURCE_DATE "")
    endif()
  endif()
endif()
if(NOT TOVARIN_SOURCE_DATE MATCHES "^[0-9]+$")
  set(TOVARIN_SOURCE_DATE ${TOVARIN_RELEASE_EPOCH})
endif()
# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH when it is set.
set(tovarin_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${TOVARIN_SOURCE_DATE})
string(TIMESTAMP TOVARIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${tovarin_saved_epoch}")
configure_file(${TOVARIN_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(${TOVARIN_PACKAGING_DIR}/tovarin.1 ${CMAKE_BINARY_DIR}/packaging/tovarin.1 @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz ${CMAKE_BINARY_DIR}/packaging/tovarin.1.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/tovarin.1 > ${CMAKE_BINARY_DIR}/packaging/tovarin.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/tovarin.1
  VERBATIM)
add_custom_target(tovarin_packaging_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz ${CMAKE_BINARY_DIR}/packaging/tovarin.1.gz)
install(FILES ${TOVARIN_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION share/doc/tovarin COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tovarin.1.gz DESTINATION share/man/man1
        COMPONENT system EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME tovarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TOVARIN_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "${TOVARIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "battery widget that lets a desktop mascot speak")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Tovarin;system;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The texts are Japanese; Qt needs a font with the glyphs to draw them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tovarin shows the machine's power state on a small frameless, skinnable\n\
window and keeps an icon in the tray. At start-up, when the power source\n\
changes and when the charge reaches a threshold, it sends a script to a\n\
desktop mascot program over SSTP.")
include(CPack)
