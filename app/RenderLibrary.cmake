# tackpiano_render: the render path without Qt. The recorded note, the note catalogue's table and the sounds
# made from it, TackGraph with its render timer interface and stepped timer. Its files stay where they sit in
# app/; the app library, the headless renderer, the benchmarks and the engine's allocation test link it, and
# it links only the engine. Included from the top level, so the engine-only build has it too.
set(TACKPIANO_RENDER_SOURCES
  ${PROJECT_SOURCE_DIR}/app/IRenderTimer.h
  ${PROJECT_SOURCE_DIR}/app/SteppedRenderTimer.h
  ${PROJECT_SOURCE_DIR}/app/TackGraph.h
  ${PROJECT_SOURCE_DIR}/app/TackGraph.cpp
  ${PROJECT_SOURCE_DIR}/app/TackPianoRenderer.h
  ${PROJECT_SOURCE_DIR}/app/TackPianoRenderer.cpp
  ${PROJECT_SOURCE_DIR}/app/vo/NoteRecord.h
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteCatalogue.h
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteCatalogue.cpp
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteSounds.h
  ${PROJECT_SOURCE_DIR}/app/assets/mp3/NoteSounds.cpp
  ${PROJECT_SOURCE_DIR}/app/util/InParallel.h
  ${PROJECT_SOURCE_DIR}/app/util/AppTexts.h
  ${PROJECT_SOURCE_DIR}/app/util/DeviceServices.h
  ${PROJECT_SOURCE_DIR}/app/util/FileNameRules.h
  ${PROJECT_SOURCE_DIR}/app/util/FileNameRules.cpp
  ${PROJECT_SOURCE_DIR}/app/util/LibraryTexts.h
  ${PROJECT_SOURCE_DIR}/app/util/LibraryTexts.cpp
  ${PROJECT_SOURCE_DIR}/app/util/Percent.h
  ${PROJECT_SOURCE_DIR}/app/util/VolumeZones.h
  ${PROJECT_SOURCE_DIR}/app/util/MidiMapping.h
  ${PROJECT_SOURCE_DIR}/app/util/MidiMapping.cpp
  ${PROJECT_SOURCE_DIR}/app/util/UploadProtocol.h
  ${PROJECT_SOURCE_DIR}/app/util/UploadProtocol.cpp
  ${PROJECT_SOURCE_DIR}/app/vo/Bytes.h)
file(GLOB TACKPIANO_CONTROLLER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/helpers/*.h
  ${PROJECT_SOURCE_DIR}/app/helpers/*.cpp)
list(APPEND TACKPIANO_RENDER_SOURCES ${TACKPIANO_CONTROLLER_SOURCES})
add_library(tackpiano_render STATIC ${TACKPIANO_RENDER_SOURCES})
# Notes are opened and decoded side by side (app/util/InParallel.h).
find_package(Threads REQUIRED)
target_link_libraries(tackpiano_render PUBLIC engine Threads::Threads)
tack_warnings(tackpiano_render)
