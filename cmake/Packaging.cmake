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
# A stripped install also drops what Debian's strip drops (.comment, .note).
install(CODE "
  set(tovarin_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tovarin\")
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            --strip-unneeded \"\${tovarin_installed}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()"
  COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/program/ DESTINATION share/tovarin
        COMPONENT system EXCLUDE_FROM_ALL)
# The tags lintian is told to leave alone; the file says why for each.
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
# compressed the way the policy asks (gzip -9, no name or time stamp inside). The changelog
# is written at every build, so that its date follows the sources (cmake/Changelog.cmake).
find_package(Git QUIET)
set(TOVARIN_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
add_custom_target(tovarin_changelog
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DGIT_EXECUTABLE=${GIT_EXECUTABLE}
          -DINPUT=${TOVARIN_PACKAGING_DIR}/changelog.in -DOUTPUT=${TOVARIN_CHANGELOG}
          -DRELEASE_EPOCH=${TOVARIN_RELEASE_EPOCH} -DPROJECT_VERSION=${PROJECT_VERSION}
          -DTOVARIN_DEBIAN_REVISION=${TOVARIN_DEBIAN_REVISION}
          "-DTOVARIN_MAINTAINER=${TOVARIN_MAINTAINER}"
          -P ${PROJECT_SOURCE_DIR}/cmake/Changelog.cmake
  BYPRODUCTS ${TOVARIN_CHANGELOG} ${TOVARIN_CHANGELOG}.gz
  COMMENT "Dating the package changelog"
  VERBATIM)
configure_file(${TOVARIN_PACKAGING_DIR}/tovarin.1 ${CMAKE_BINARY_DIR}/packaging/tovarin.1 @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/tovarin.1.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/tovarin.1 > ${CMAKE_BINARY_DIR}/packaging/tovarin.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/tovarin.1
  VERBATIM)
add_custom_target(tovarin_packaging_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/tovarin.1.gz)
add_dependencies(tovarin_packaging_docs tovarin_changelog)
install(FILES ${TOVARIN_PACKAGING_DIR}/copyright ${TOVARIN_CHANGELOG}.gz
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
# openbox starts the autostart entries of ~/.config/autostart only with PyXDG.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-xdg)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tovarin shows the machine's power state on a small frameless, skinnable\n\
window and keeps an icon in the tray. At start-up, when the power source\n\
changes and when the charge reaches a threshold, it sends a script to a\n\
desktop mascot program over SSTP.")
include(CPack)
