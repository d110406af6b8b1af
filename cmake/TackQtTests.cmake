# Qt tests run offscreen with their own runtime and cache folders inside the build tree.
set(TACK_QT_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QML_DISABLE_DISK_CACHE=1"
  "QT_QUICK_CONTROLS_STYLE=Basic"
  "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime"
  "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/xdg-cache")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xdg-runtime ${CMAKE_BINARY_DIR}/xdg-cache)
file(CHMOD ${CMAKE_BINARY_DIR}/xdg-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# One test program per source file: tack_add_test_programs(<libs...>) in a tests/ folder.
function(tack_add_test_programs)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARGN})
    tack_warnings(${name})
    # Programs named in TACK_SERIAL_TEST_PROGRAMS measure real-time sound and run with nothing beside them.
    set(serial FALSE)
    if(name IN_LIST TACK_SERIAL_TEST_PROGRAMS)
      set(serial TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${TACK_QT_TEST_ENV}" RUN_SERIAL ${serial})
  endforeach()
endfunction()
