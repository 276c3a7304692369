# Desktop integration: the desktop entry, the icon in the hicolor theme (seven sizes and the
# scalable drawing) and the AppStream metainfo, in the places the desktop looks for them. The two
# executables are installed by their own targets. ZELVORA_APP_ID comes from Settings.cmake.
include(GNUInstallDirs)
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
