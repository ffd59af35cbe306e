# The browser build (emcmake cmake): the same engine, game, scenes and views as the window, with the back
# ends of platform/web/. `make web` configures it with GORLANTH_WEB_DEPS, the folder scripts/web-deps
# made (SDL2 and its companions from Debian's sources). The result is `site/` in the build folder: the page
# and its files, named by their content, with compressed copies beside them.

if(NOT GORLANTH_WEB_DEPS OR NOT EXISTS "${GORLANTH_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "GORLANTH_WEB_DEPS must name the folder scripts/web-deps prints (run `make web`)")
endif()

# Header-only Debian packages by path: emscripten's sysroot does not look in /usr/include, and all of it
# would bring the system's C library headers in.
set(GORLANTH_WEB_HEADERS ${CMAKE_BINARY_DIR}/headers)
foreach(dir nlohmann fmt fast_float)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/bootstrap installs it)")
  endif()
  file(MAKE_DIRECTORY ${GORLANTH_WEB_HEADERS})
  file(CREATE_LINK /usr/include/${dir} ${GORLANTH_WEB_HEADERS}/${dir} SYMBOLIC)
endforeach()

# The engine throws; JavaScript-based exceptions run in every browser. Coroutines hand over to each other
# by tail calls, which clang 14 emits as WebAssembly's own (Chrome 112, Firefox 121, Safari 18.2 and later).
add_compile_options(-Wall -Wextra -fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)
# The tool chain's gaps (coroutines, floating-point text) come first, before its own libc++.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/compat)
include_directories(SYSTEM ${GORLANTH_WEB_HEADERS} ${GORLANTH_WEB_DEPS}/include)
# Ahead of the SDL 1 headers emscripten puts on every system path.
include_directories(BEFORE ${GORLANTH_WEB_DEPS}/include/SDL2)
include_directories(${CMAKE_CURRENT_SOURCE_DIR})
# The page has one data folder, /data, packed into the site; no program folder or build tree to look in.
add_compile_definitions(GORLANTH_ASSETS_DIR="/data" GORLANTH_VERSION="${PROJECT_VERSION}"
  GORLANTH_DATA_FROM_PROGRAM="../share/gorlanth" GORLANTH_BUILD_FOLDER="/nonexistent")

file(GLOB GORLANTH_WEB_SOURCES CONFIGURE_DEPENDS
  platform/util/*.cpp
  platform/engine/*.cpp platform/ui/*.cpp platform/anim/*.cpp platform/audio/*.cpp
  platform/log/*.cpp platform/analytics/*.cpp platform/device/*.cpp
  platform/store/*.cpp platform/store/memory/*.cpp platform/store/json/*.cpp
  platform/net/*.cpp platform/settings/*.cpp platform/ads/*.cpp
  platform/online/*.cpp platform/remoteconfig/*.cpp platform/cloud/*.cpp platform/appstore/*.cpp
  platform/headless/RecordingAudio.cpp platform/headless/StateDump.cpp
  platform/sdl/*.cpp platform/web/*.cpp
  core/*.cpp ads/*.cpp cashout/*.cpp cashout/decoder/*.cpp services/*.cpp localization/*.cpp events/*.cpp
  scenes/*.cpp views/*.cpp content/*.cpp)
# Pages open in the browser's own tabs (platform/web/WebAppStore.cpp), not through the desktop's opener.
list(REMOVE_ITEM GORLANTH_WEB_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/appstore/AppStore.cpp)
file(WRITE ${CMAKE_BINARY_DIR}/sdl-js-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
add_executable(gorlanth-web app/gorlanth-web.cpp ${GORLANTH_WEB_SOURCES})
set(GORLANTH_WEB_GLUE ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/glue.js)
set(GORLANTH_WEB_DATA ${CMAKE_BINARY_DIR}/data)
set(GORLANTH_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
# What the game reads at start-up, packed into one file the page fetches: the language tables, the
# browser's settings and the font.
add_custom_command(OUTPUT ${GORLANTH_WEB_DATA}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GORLANTH_WEB_DATA}/files
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GORLANTH_WEB_DATA}/files/Lang ${GORLANTH_WEB_DATA}/files/fonts
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/assets/Lang/Main.csv ${GORLANTH_WEB_DATA}/files/Lang/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/settings.json ${GORLANTH_WEB_DATA}/files/
  COMMAND ${CMAKE_COMMAND} -E copy ${GORLANTH_WEB_FONT} ${GORLANTH_WEB_DATA}/files/fonts/
  COMMAND ${CMAKE_COMMAND} -E touch ${GORLANTH_WEB_DATA}/stamp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/Lang/Main.csv ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/settings.json
  COMMENT "Gathering the browser's data")
add_custom_target(gorlanth_web_data DEPENDS ${GORLANTH_WEB_DATA}/stamp)
add_dependencies(gorlanth-web gorlanth_web_data)
target_link_options(gorlanth-web PRIVATE
  -O2
  -sFETCH=1
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sEXIT_RUNTIME=0
  # SDL2 built outside emscripten's ports calls these from its sound code (a file: no shell sees the "$").
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl-js-functions.json
  -sMODULARIZE=0
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8
  -lidbfs.js
  --pre-js ${GORLANTH_WEB_GLUE}
  --preload-file ${GORLANTH_WEB_DATA}/files@/data)
set_target_properties(gorlanth-web PROPERTIES OUTPUT_NAME gorlanth SUFFIX ".js"
  LINK_DEPENDS "${GORLANTH_WEB_GLUE};${GORLANTH_WEB_DATA}/stamp")
target_compile_options(gorlanth-web PRIVATE -O2)
target_link_libraries(gorlanth-web PRIVATE
  ${GORLANTH_WEB_DEPS}/lib/libSDL2_ttf.a ${GORLANTH_WEB_DEPS}/lib/libfreetype.a
  ${GORLANTH_WEB_DEPS}/lib/libSDL2_mixer.a ${GORLANTH_WEB_DEPS}/lib/libSDL2_image.a
  ${GORLANTH_WEB_DEPS}/lib/libSDL2.a)

# The tool chain's gaps as filled in, checked under node by the native build's ctest.
add_executable(gorlanth_web_gaps_test tests/web/toolchain_gaps_test.cpp)
set_target_properties(gorlanth_web_gaps_test PROPERTIES SUFFIX ".js")
target_link_options(gorlanth_web_gaps_test PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)

# The site: every file named by its content except the page, with gzip and brotli copies.
file(GLOB GORLANTH_WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/page/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/index.html
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/web-site ${CMAKE_BINARY_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/page ${CMAKE_BINARY_DIR}/site
  DEPENDS gorlanth-web ${GORLANTH_WEB_PAGE_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/web-site
  COMMENT "Naming the browser's files by their content")
add_custom_target(gorlanth_web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site/index.html)
