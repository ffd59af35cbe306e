# What each folder may include, as one table, and the check of every product file against it. The build
# runs it before any library is compiled; a file that breaks a rule fails the build with the rule's name,
# the file and the line. Writes STAMP when the tree is clean.
#   cmake -DROOT=DIR [-DSTAMP=FILE] -P CheckLayers.cmake
#
# A rule is: its name, the files it covers (a regular expression over the path from ROOT), the files it
# leaves out (empty: none), the includes it refuses (matched against the text between #include's
# delimiters, the delimiters included), the refused includes it still lets through (empty: none), and why.
# CMake's regular expressions have no look-ahead, hence the separate lists of exceptions.

set(game "(core|ads|cashout|services|localization|events|scenes|views|content)")
set(back_ends "platform/(sdl|store/sqlite|net/curl|online/embedded|headless|web)/")
# The outside libraries the back ends and the server are built on; nlohmann-json is part of the
# platform's interfaces and may be used anywhere.
set(outside_libraries "<(SDL[^>]*|emscripten/.*|curl/.*|sqlite3\\.h|microhttpd\\.h|gnutls/.*|libpq-fe\\.h|postgresql/.*|X11/.*|sodium\\.h|qrencode\\.h)>")
# The report's cipher and figures (the gorlanth_report library), which the server's console decodes with.
set(report_headers "\"cashout/(Rc4|Base64|Base64Error|ReportCipher|ReportPassPhrase|ReportFigures)\\.h\"")

set(rules "")
function(rule name files except refused allowed why)
  set(rules ${rules} ${name} PARENT_SCOPE)
  set(rule_${name}_files "${files}" PARENT_SCOPE)
  set(rule_${name}_except "${except}" PARENT_SCOPE)
  set(rule_${name}_refused "${refused}" PARENT_SCOPE)
  set(rule_${name}_allowed "${allowed}" PARENT_SCOPE)
  set(rule_${name}_why "${why}" PARENT_SCOPE)
endfunction()

rule(platform "^platform/" ""
  "^\"(app|${game})/" ""
  "the engine and its back ends sit below the game and build without it; move the dependency up into the game or app")
rule(platform_interfaces "^platform/" "^${back_ends}"
  "^(\"${back_ends}|${outside_libraries})" ""
  "the engine and the interfaces build without SDL, curl, SQLite or the server; such code belongs in a back end")
rule(game "^${game}/" ""
  "^(\"(app|server)/|\"${back_ends}|${outside_libraries})" ""
  "the game reaches the outside world only through the platform's interfaces; the back ends come in from app/")
rule(core_below_ads "^core/" ""
  "^\"ads/" ""
  "ads/ builds on core/; the game core asks for an advert through an interface of its own (core/InterstitialOffer.h)")
rule(localization_below_core "^localization/" ""
  "^\"core/" ""
  "core/ builds on localization/; the language's profile key lives in localization/LanguageKey.h")
rule(server "^server/" ""
  "^\"" "^(\"(server|platform/util)/|${report_headers})"
  "the services server links only gorlanth_util and gorlanth_report")
rule(server_users "^(app|platform|${game})/" "^(platform/online/embedded/|app/(gorlanth-services\\.cpp|ServicesOptions\\.(h|cpp))$)"
  "^\"server/" ""
  "only the embedded back end (and the server's own main and command line) starts the services server")

set(files "")
foreach(folder app platform core ads cashout services localization events scenes views content server)
  file(GLOB_RECURSE more RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(APPEND files ${more})
endforeach()
set(found "")
foreach(name IN LISTS files)
  file(STRINGS "${ROOT}/${name}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<][^\">]*[\">]).*$" "\\1" target "${line}")
    foreach(r IN LISTS rules)
      if(NOT name MATCHES "${rule_${r}_files}")
        continue()
      endif()
      if(rule_${r}_except AND name MATCHES "${rule_${r}_except}")
        continue()
      endif()
      if(NOT target MATCHES "${rule_${r}_refused}")
        continue()
      endif()
      if(rule_${r}_allowed AND target MATCHES "${rule_${r}_allowed}")
        continue()
      endif()
      string(STRIP "${line}" line)
      string(APPEND found "\n  rule ${r}: ${name}: ${line}\n    (${rule_${r}_why})")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "An include crosses the layers (the rules are in cmake/CheckLayers.cmake):${found}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
