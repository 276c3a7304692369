# What `cmake --install` puts beside the two executables (installed by their own targets).
include(GNUInstallDirs)

# The manual pages (made when scdoc is found; a translated one in MANDIR/LANGUAGE), the shell
# completions where bash-completion and zsh look for them, and the documents: the copyright in
# Debian's machine-readable form and the changelog, compressed as Debian keeps them. The Debian
# packages (debian/) take the same two files from debian/ through debhelper, one copy for each
# package.
foreach(_page IN LISTS ZELVORA_MAN_PAGES)
  install(FILES ${ZELVORA_TEXTS_DIR}/${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
foreach(_page IN LISTS ZELVORA_TRANSLATED_MAN_PAGES)
  get_filename_component(_language ${_page} DIRECTORY)
  install(FILES ${ZELVORA_TEXTS_DIR}/${_page}.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/${_language}/man1)
endforeach()
install(FILES ${ZELVORA_TEXTS_DIR}/zelvora-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${ZELVORA_TEXTS_DIR}/_zelvora-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

set(_debian ${PROJECT_SOURCE_DIR}/debian)
# The first entry is for this version, or a rebuild of it: an epoch may stand before it, and the
# suffix a rebuild or an update adds after it (a binNMU's +b1, an NMU's +nmu1, a stable or security
# update's +deb12u1, a backport's ~bpo12+1, a Debian revision -1).
file(STRINGS ${_debian}/changelog _changelog_top LIMIT_COUNT 1)
string(REPLACE "." "\\." _version_pattern "${PROJECT_VERSION}")
if(NOT _changelog_top MATCHES
   "^zelvora \\(([0-9]+:)?${_version_pattern}([-+~][0-9A-Za-z.+~-]+)?\\) ")
  message(FATAL_ERROR "debian/changelog begins with \"${_changelog_top}\": its first entry "
                      "must be for version ${PROJECT_VERSION} or a rebuild of it")
endif()
find_program(ZELVORA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
                   COMMAND ${CMAKE_COMMAND} -E copy ${_debian}/changelog
                           ${PROJECT_BINARY_DIR}/doc/changelog
                   COMMAND ${ZELVORA_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/doc/changelog
                   DEPENDS ${_debian}/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/zelvora)
install(FILES ${_debian}/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${_doc})

# Desktop integration: the desktop entry, the icon in the hicolor theme (seven sizes and the
# scalable drawing) and the AppStream metainfo, in the places the desktop looks for them.
# ZELVORA_APP_ID comes from Settings.cmake.
if(NOT ZELVORA_GUI)
  return()
endif()

set(_resources ${PROJECT_SOURCE_DIR}/resources)

configure_file(${_resources}/${ZELVORA_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/resources/${ZELVORA_APP_ID}.metainfo.xml @ONLY)

install(FILES ${_resources}/${ZELVORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/resources/${ZELVORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${_resources}/icons/zelvora-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME zelvora.png)
endforeach()
install(FILES ${_resources}/icons/zelvora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
