# tackpiano_render: the app's plain C++ (no Qt), which the web page's WebAssembly module compiles too. The
# recording controller (app/helpers/), its services, rules and words (app/util/), the render path at the top
# of app/ (TackGraph, TackPianoRenderer and their timers; not TackPiano, main.cpp or the Qt timer), the
# recorded note and the bytes (app/vo/), the note catalogue's table and sounds. scripts/check-plain.sh, run
# first by the test command, keeps Qt out of all of it. The app library, the headless renderer, the
# benchmarks and the engine's allocation test link it, and it links only the engine. Included from the top
# level, so the engine-only build has it too.
file(GLOB TACKPIANO_RENDER_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/app/helpers/*.h ${PROJECT_SOURCE_DIR}/app/helpers/*.cpp
  ${PROJECT_SOURCE_DIR}/app/util/*.h ${PROJECT_SOURCE_DIR}/app/util/*.cpp
  ${PROJECT_SOURCE_DIR}/app/*.h ${PROJECT_SOURCE_DIR}/app/*.cpp)
list(FILTER TACKPIANO_RENDER_SOURCES EXCLUDE REGEX "/app/(TackPiano\\.(h|cpp)|main\\.cpp|Qt[^/]*)$")
list(APPEND TACKPIANO_RENDER_SOURCES
  ${PROJECT_SOURCE_DIR}/app/vo/NoteRecord.h
  ${PROJECT_SOURCE_DIR}/app/vo/Bytes.h
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteCatalogue.h
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteCatalogue.cpp
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteSounds.h
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteSounds.cpp)
add_library(tackpiano_render STATIC ${TACKPIANO_RENDER_SOURCES})
# Notes are opened and decoded side by side (app/util/InParallel.h).
find_package(Threads REQUIRED)
target_link_libraries(tackpiano_render PUBLIC engine Threads::Threads)
tack_warnings(tackpiano_render)
