# Fails when a file under ROOT/platform includes a header of the game (or of the application shell): the
# engine and its back ends sit below the game and must build without it. Writes STAMP when the tree is clean.
#   cmake -DROOT=DIR [-DSTAMP=FILE] -P CheckPlatformLayer.cmake
set(game_folders "app|core|ads|cashout|services|localization|events|scenes|content")
file(GLOB_RECURSE files "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp")
set(found "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${game_folders})/")
  file(RELATIVE_PATH name "${ROOT}" "${file}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "The platform layer includes game code; move the dependency up into the game or app:"
                      "${found}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
