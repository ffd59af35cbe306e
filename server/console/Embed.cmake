# Writes OUT, a C++ source holding the console's files (SRC/server/console/...) as text, so that the server
# binary serves them wherever it is installed.
# name|path|type; every type is followed by "; charset=utf-8".
set(files
  "console.html|/console|text/html"
  "console.css|/console/console.css|text/css"
  "console.js|/console/console.js|text/javascript")
set(delimiter "GORLANTH_EMBED")
set(body "// Generated from server/console/ by Embed.cmake; edit those files instead.\n")
string(APPEND body "#include \"server/ConsoleAssets.h\"\n\nnamespace gorlanth::server {\n\n")
string(APPEND body "std::span<const ConsoleAsset> ConsoleAssets() {\n    static const ConsoleAsset assets[] = {\n")
foreach(entry ${files})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 type)
  file(READ "${SRC}/server/console/${name}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "server/console/${name} holds the embedding delimiter")
  endif()
  string(APPEND body "        {\"${path}\", \"${type}; charset=utf-8\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
string(APPEND body "    };\n    return assets;\n}\n\n}  // namespace gorlanth::server\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
