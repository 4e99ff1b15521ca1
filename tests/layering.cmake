# The layer rule, checked on every test run:
# - platform/ includes only platform/ (besides the standard library and GLM): nothing of the runtime,
#   app/ or the game logic;
# - a logic folder includes only platform/, itself and the logic folders it has a declared edge to, never
#   the runtime, app/, a library header or the file system;
# - no include climbs out of its folder with "..": every path is named from the source root.
# Usage: cmake -DSOURCE_ROOT=<tree> [-DALLOWED_EDGES=<from:to,...>] -P layering.cmake
cmake_minimum_required(VERSION 3.25)

# The game logic folders. Each must exist; a new one is added here when it is created.
set(logic_dirs game play menu combat ramp ocean)
# The edges allowed between logic folders, as from:to. They form a tree with game/ at the bottom;
# docs/architecture.md lists the same edges. An edge may name a folder that does not exist yet.
if(NOT DEFINED ALLOWED_EDGES)
  set(ALLOWED_EDGES
      play:combat
      play:game
      play:ocean
      menu:game
      combat:game
      ramp:play
      ramp:game)
endif()
string(REPLACE "," ";" ALLOWED_EDGES "${ALLOWED_EDGES}")
# Headers of the runtime, the executable, the libraries only they use, and the file system.
set(forbidden "^(runtime/|app/|bullet/|btBullet|Bullet|sqlite3|SDL|GL/|EGL/|imgui|stb_|nlohmann/|CLI/|filesystem$|fstream$)")

if(NOT IS_DIRECTORY "${SOURCE_ROOT}")
  message(FATAL_ERROR "layering: SOURCE_ROOT \"${SOURCE_ROOT}\" is not a folder")
endif()
set(problems "")
foreach(dir ${logic_dirs})
  if(NOT IS_DIRECTORY "${SOURCE_ROOT}/${dir}")
    string(APPEND problems "  ${dir}/ is declared a logic folder but does not exist\n")
  endif()
endforeach()

# Every folder an edge names counts as a logic folder for the includes below.
set(logic_names ${logic_dirs})
foreach(edge ${ALLOWED_EDGES})
  string(REPLACE ":" ";" ends "${edge}")
  list(APPEND logic_names ${ends})
endforeach()
list(REMOVE_DUPLICATES logic_names)
foreach(dir ${logic_names})
  if(NOT dir IN_LIST logic_dirs AND IS_DIRECTORY "${SOURCE_ROOT}/${dir}")
    string(APPEND problems "  ${dir}/ exists and has declared edges, but is not declared a logic folder\n")
  endif()
endforeach()

# The declared edges must not form a cycle: take away folders that no remaining folder points at, or
# that point at no remaining folder, until none are left; what cannot be taken away lies on a cycle.
set(remaining ${logic_names})
set(progress TRUE)
while(remaining AND progress)
  set(progress FALSE)
  foreach(node ${remaining})
    set(points_out FALSE)
    set(pointed_at FALSE)
    foreach(edge ${ALLOWED_EDGES})
      string(REPLACE ":" ";" ends "${edge}")
      list(GET ends 0 from)
      list(GET ends 1 to)
      if(from STREQUAL "${node}" AND to IN_LIST remaining)
        set(points_out TRUE)
      endif()
      if(to STREQUAL "${node}" AND from IN_LIST remaining)
        set(pointed_at TRUE)
      endif()
    endforeach()
    if(NOT points_out OR NOT pointed_at)
      list(REMOVE_ITEM remaining ${node})
      set(progress TRUE)
    endif()
  endforeach()
endwhile()
if(remaining)
  list(SORT remaining)
  string(REPLACE ";" ", " remaining "${remaining}")
  string(APPEND problems "  the declared edges form a cycle through ${remaining}\n")
endif()

foreach(dir platform ${logic_dirs})
  file(GLOB_RECURSE sources "${SOURCE_ROOT}/${dir}/*.h" "${SOURCE_ROOT}/${dir}/*.hpp" "${SOURCE_ROOT}/${dir}/*.cpp")
  foreach(source ${sources})
    file(RELATIVE_PATH name "${SOURCE_ROOT}" "${source}")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(open "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_2}")
      set(close "\"")
      if(open STREQUAL "<")
        set(close ">")
      endif()
      string(REGEX MATCH "^[^/]+" first "${path}")
      set(where "  ${name}: #include ${open}${path}${close}")
      if(path MATCHES "(^|/)\\.\\.?/")
        string(APPEND problems "${where}: a relative include; name the file from the source root\n")
      elseif(first STREQUAL "platform")
      elseif(first IN_LIST logic_names)
        if(dir STREQUAL "platform")
          string(APPEND problems "${where}: platform/ includes nothing of the game logic\n")
        elseif(NOT first STREQUAL dir AND NOT "${dir}:${first}" IN_LIST ALLOWED_EDGES)
          string(APPEND problems "${where}: the edge ${dir} -> ${first} is not declared\n")
        endif()
      elseif(dir STREQUAL "platform" AND (path MATCHES "${forbidden}" OR open STREQUAL "\""))
        string(APPEND problems "${where}: platform/ includes only platform/, the standard library and GLM\n")
      elseif(path MATCHES "${forbidden}")
        string(APPEND problems "${where}: game logic reaches past platform/\n")
      elseif(open STREQUAL "\"")
        string(APPEND problems "${where}: game logic includes only platform/ and logic folders, by their paths\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "The layer rule is broken (tests/layering.cmake):\n${problems}")
endif()
