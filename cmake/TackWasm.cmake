# Builds wasm/ with emscripten as a project of its own in build/wasm (target tackpiano_wasm; its output in
# TP_WASM_DIST). Its build runs on every build of the main project, so a change to the engine reaches it.
if(NOT TP_EMXX)
  message(FATAL_ERROR "TP_WASM needs emscripten's em++ (Debian package emscripten)")
endif()
# em++ is a link into emscripten's folder, which holds its CMake toolchain.
get_filename_component(tp_emxx_real ${TP_EMXX} REALPATH)
get_filename_component(tp_emscripten_root ${tp_emxx_real} DIRECTORY)
set(tp_toolchain ${tp_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${tp_toolchain})
  message(FATAL_ERROR "emscripten's CMake toolchain is not at ${tp_toolchain}")
endif()
set(TP_WASM_DIST ${CMAKE_BINARY_DIR}/wasm/dist)
# Debian's emscripten finds its JavaScript packages (acorn) only through NODE_PATH; its cache is its own.
set(tp_emscripten_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

include(ExternalProject)
ExternalProject_Add(tackpiano_wasm
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/wasm
  BINARY_DIR ${CMAKE_BINARY_DIR}/wasm
  CONFIGURE_COMMAND ${tp_emscripten_env} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
                    -DCMAKE_TOOLCHAIN_FILE=${tp_toolchain} -DCMAKE_BUILD_TYPE=Release
                    -DTP_WARNINGS_AS_ERRORS=${TP_WARNINGS_AS_ERRORS}
                    -DTP_NUMBER_TEXT_INCLUDE_DIR=${TP_NUMBER_TEXT_INCLUDE_DIR}
  BUILD_COMMAND ${tp_emscripten_env} ${CMAKE_COMMAND} --build <BINARY_DIR>
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TP_WASM_DIST}/tackpiano-engine.mjs ${TP_WASM_DIST}/tackpiano-engine.wasm
                   ${TP_WASM_DIST}/tackpiano-engine-simd.mjs ${TP_WASM_DIST}/tackpiano-engine-simd.wasm
                   ${TP_WASM_DIST}/HomeViewController.mjs)
