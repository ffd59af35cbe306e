# Writes OUT, the version and the git commit the build is made from, when they changed: run at every build,
# so a new commit shows in --version without a new configure, and nothing relinks when it did not change.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SRC}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SRC}" rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
endif()
set(text "// Written by cmake/BuildInfo.cmake.\n#include \"platform/util/BuildInfo.h\"\n\nnamespace gorlanth {\nconst char* const kBuildVersion = \"${VERSION}\";\nconst char* const kBuildCommit = \"${commit}\";\n}  // namespace gorlanth\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
