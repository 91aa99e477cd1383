# What `cmake --install` puts where, and the Debian package CPack makes of the same rules
# (scripts/package.sh): the program, its desktop entry, its icon in the hicolor theme at the
# usual sizes, its AppStream metainfo, and the manual and notes beside the documentation. The
# program reads its manual from what is compiled into it, so nothing else needs finding.

include(GNUInstallDirs)
# The documents go under the package's name, as a Debian package's must, not the project's
# ("Tovlin"), which GNUInstallDirs would take (Qt's own configuration includes it first).
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tovlin)

set(TOVLIN_APP_ID app.tovlin.Tovlin)
set(_desktop ${PROJECT_SOURCE_DIR}/Resources/Desktop)

install(TARGETS tovlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A build of shared libraries (the test build) installs ours beside each other in a folder of
# their own, found through the run path; a package is made from a static build.
if(TOVLIN_SHARED_LIBS)
  set(_libraries "")
  _tovlin_link_closure(tovlin _libraries)
  set(_ours "")
  foreach(library IN LISTS _libraries)
    if(TARGET ${library} AND NOT library MATCHES "::")
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        list(APPEND _ours ${library})
      endif()
    endif()
  endforeach()
  set(_private_libdir ${CMAKE_INSTALL_LIBDIR}/tovlin)
  install(TARGETS ${_ours} LIBRARY DESTINATION ${_private_libdir})
  set_target_properties(tovlin PROPERTIES INSTALL_RPATH "$ORIGIN/../${_private_libdir}")
  set_target_properties(${_ours} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(FILES ${_desktop}/${TOVLIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_desktop}/${TOVLIN_APP_ID}.metainfo.xml ${PROJECT_BINARY_DIR}/${TOVLIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${TOVLIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${_desktop}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TOVLIN_APP_ID}.png)
endforeach()
install(FILES ${_desktop}/${TOVLIN_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/Resources/MANUAL.md ${PROJECT_SOURCE_DIR}/Resources/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What a Debian package carries beside the program: its copyright and its Debian changelog,
# compressed as Debian's tools compress it (gzip -9n: no name or time inside, so the same
# sources give the same bytes).
option(TOVLIN_DEBIAN_DOCS "Install the copyright and changelog a Debian package needs" OFF)
if(TOVLIN_DEBIAN_DOCS)
  execute_process(COMMAND date -u -R -d "${TOVLIN_RELEASE_DATE} 12:00:00" OUTPUT_VARIABLE _release_date
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
  file(WRITE ${_changelog}
       "tovlin (${PROJECT_VERSION}-${TOVLIN_BUILD_NUMBER}) unstable; urgency=medium\n\n"
       "  * Tovlin ${PROJECT_VERSION}; what is new is in /usr/share/doc/tovlin/CHANGELOG.md.\n\n"
       " -- Tovlin <support@tovlin.app>  ${_release_date}\n")
  execute_process(COMMAND gzip -9nf ${_changelog} COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${_changelog}.gz ${PROJECT_SOURCE_DIR}/Resources/Debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovlin)
set(CPACK_PACKAGE_VENDOR Tovlin)
set(CPACK_PACKAGE_CONTACT "Tovlin <support@tovlin.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Catalogue of the video editing libraries on every drive")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Tovlin finds every Final Cut Pro library on the drives and folders it is given,\nkeeps what it learns in a catalogue that stays searchable after a drive is\nunplugged, and reads each library's own databases.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A packaged program carries no symbol tables or debug sections.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TOVLIN_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tovlin.app)
# The libraries it links, found by dpkg-shlibdeps; and what it reaches at run time without
# linking it: the display plug-ins (X11 and Wayland), the SVG icon engine, FFmpeg (opened at
# the first poster frame), the opener of files and links, and the tables' font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, libqt6svg6, libavformat59, libavcodec59, libswscale6, libavutil57, xdg-utils, fonts-dejavu-core")
# Ejecting drives asks udisks2; without it the eject says so. On a GTK desktop (GNOME), Qt
# learns the desktop's font and file chooser from its GTK theme.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2, qt6-gtk-platformtheme")
include(CPack)
