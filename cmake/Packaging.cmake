# The Debian packages (cpack -G DEB in the build folder), one for each kind of user:
#   tackpiano         the app, its desktop entry and picture (the notes and pictures are inside the program);
#   tackshare         the sharing server, the web instrument under /usr/share/tackshare/play (served at
#                     /play/), a system service under a user of its own with its data in /var/lib/tackshare,
#                     and a user service for a desktop;
#   tackpiano-render  the headless renderer, without Qt.
# Each carries its copyright file and changelog, as lintian asks of a Debian package.
set(TACK_PACKAGES app tackpiano server tackshare render tackpiano-render)

install(TARGETS tackpiano RUNTIME DESTINATION bin COMPONENT app)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tackpiano.desktop DESTINATION share/applications COMPONENT app)
install(FILES ${PROJECT_SOURCE_DIR}/app/assets/images/appIcon.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME tackpiano.svg COMPONENT app)

install(TARGETS tackshare RUNTIME DESTINATION bin COMPONENT server)
if(TARGET web)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/play/ DESTINATION share/tackshare/play COMPONENT server)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tackshare.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tackshare-user.service DESTINATION lib/systemd/user
  RENAME tackshare.service COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tackshare/README DESTINATION share/doc/tackshare COMPONENT server)

install(TARGETS tackpiano-render RUNTIME DESTINATION bin COMPONENT render)

# The copyright file and the changelog (gzip -9n, as Debian keeps it) of each package, and the notes'
# notice beside the programs that carry the notes.
string(TIMESTAMP tack_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(DATE ${tack_changelog_date})
file(READ ${PROJECT_SOURCE_DIR}/packaging/tackshare/copyright-extra tack_server_copyright)
set(tack_packages ${TACK_PACKAGES})
while(tack_packages)
  list(POP_FRONT tack_packages component PACKAGE)
  set(EXTRA_FILES "")
  if(component STREQUAL server)
    set(EXTRA_FILES "${tack_server_copyright}")
  endif()
  set(doc ${CMAKE_BINARY_DIR}/packaging/${PACKAGE})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${doc}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${doc}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${doc}/changelog RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${doc}/changelog")
  endif()
  install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION share/doc/${PACKAGE} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/app/assets/mp3/FluidR3-NOTICE.txt DESTINATION share/doc/${PACKAGE}
    RENAME NOTES-NOTICE.txt COMPONENT ${component})
endwhile()

# A manual page per program, made from its --help by help2man (when installed; lintian warns without).
find_program(TACK_HELP2MAN help2man)
if(TACK_HELP2MAN)
  set(tack_man_pages)
  foreach(entry "app|tackpiano|touch instrument of prepared-piano notes"
                "server|tackshare|sharing server of TackPiano recordings and its web instrument"
                "render|tackpiano-render|render a TackPiano performance file to a wave file")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 component)
    list(GET entry 1 program)
    list(GET entry 2 summary)
    set(page ${CMAKE_BINARY_DIR}/packaging/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${TACK_HELP2MAN} --no-info --no-discard-stderr
              --version-string=${PROJECT_VERSION} --name=${summary} --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND tack_man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man1 COMPONENT ${component})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${tack_man_pages})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app server render)
set(CPACK_PACKAGE_NAME tackpiano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TackPiano makers <hello@tackpiano.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)

set(CPACK_DEBIAN_APP_PACKAGE_NAME tackpiano)
set(CPACK_COMPONENT_APP_DESCRIPTION "touch instrument of prepared-piano notes, with recording and sharing
TackPiano plays a grid of note tiles dealt from 37 prepared-piano recordings:
touch a tile, higher is louder. Record a performance, listen to it, save it
as an MP3 and share it through a sharing server (package tackshare).")
# What the shared-library scan cannot see: the QML modules, the picture plugin and the fonts the app
# loads at run time.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "qml6-module-qtqml, qml6-module-qtquick, qml6-module-qtquick-controls, \
qml6-module-qtquick-window, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, \
qml6-module-qtquick-shapes, qml6-module-qtqml-workerscript, libqt6svg6, fonts-roboto, \
fonts-crosextra-carlito, fonts-noto-color-emoji")
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "tackshare, pulseaudio | pipewire-pulse, xdg-utils")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tackshare)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "sharing server and web instrument of TackPiano
tackshare stores the recordings TackPiano uploads and serves a page with a
player for each, and the web instrument (TackPiano in the browser) at /play/.
It runs as a system service under a user of its own, its data in
/var/lib/tackshare, on loopback; a user service serves one desktop instead.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/tackshare/postinst
  ${PROJECT_SOURCE_DIR}/packaging/tackshare/prerm ${PROJECT_SOURCE_DIR}/packaging/tackshare/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RENDER_PACKAGE_NAME tackpiano-render)
set(CPACK_COMPONENT_RENDER_DESCRIPTION "headless renderer of TackPiano performances
tackpiano-render renders a performance file (offsetMs,sampleIndex,volume a
line) with TackPiano's 37 prepared-piano notes and engine to a wave file,
without a display or Qt.")
include(CPack)
