# The Debian package (cpack -G DEB in the build folder): the app, the sharing server and the headless
# renderer, with the notes and pictures inside the programs as always, a desktop entry with the program's
# picture, and a user service that runs the local sharing server the app shares to by default.
install(TARGETS tackpiano tackshare tackpiano-render RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tackpiano.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/assets/images/appIcon.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME tackpiano.svg)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tackshare.service DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/app/assets/mp3/FluidR3-NOTICE.txt DESTINATION share/doc/tackpiano
  RENAME NOTES-NOTICE.txt)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tackpiano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TackPiano makers <hello@tackpiano.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch instrument of prepared-piano notes, with recording and sharing")
set(CPACK_PACKAGE_DESCRIPTION "TackPiano plays a grid of note tiles dealt from 37 prepared-piano
recordings: touch a tile, higher is louder. Record a performance, listen to it, save it as an MP3 and share
it through a sharing server. Includes the sharing server (tackshare) and a headless renderer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the shared-library scan cannot see: the QML modules, the picture plugin and the fonts the app
# loads at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-window, \
qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-shapes, \
qml6-module-qtqml-workerscript, libqt6svg6, fonts-roboto, fonts-crosextra-carlito, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, xdg-utils")
include(CPack)
