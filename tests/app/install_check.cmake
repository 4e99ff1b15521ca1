# Installs the build in BUILD into PREFIX (emptied first) and checks the installed layout: bin/ramwave
# runs, finds share/ramwave by itself and passes `ramwave check` on it; the desktop entry, the icon and
# the licence are there; the binary holds no path to the source content.
# Usage: cmake -DBUILD=... -DPREFIX=... -DSOURCE=... -DVERSION=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

foreach(file bin/ramwave share/ramwave/build.json share/applications/ramwave.desktop
             share/icons/hicolor/scalable/apps/ramwave.svg share/doc/ramwave/LICENSE)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=RAMWAVE_CONTENT ${PREFIX}/bin/ramwave check
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed ramwave check failed (${result}):\n${output}${errors}")
endif()
string(FIND "${output}" "in ${PREFIX}/share/ramwave: no errors" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed ramwave did not check its own content:\n${output}")
endif()

execute_process(COMMAND ${PREFIX}/bin/ramwave --version OUTPUT_VARIABLE output)
if(NOT output STREQUAL "ramwave ${VERSION}\n")
  message(FATAL_ERROR "ramwave --version printed '${output}', not 'ramwave ${VERSION}'")
endif()

string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" source_pattern "${SOURCE}/content")
file(STRINGS ${PREFIX}/bin/ramwave baked REGEX "${source_pattern}")
if(baked)
  message(FATAL_ERROR "the installed binary names the source content: ${baked}")
endif()
file(REMOVE_RECURSE ${PREFIX})
