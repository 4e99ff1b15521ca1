# Installs the build in BUILD into PREFIX (emptied first) and checks the installed layout: bin/ramwave
# runs, finds share/ramwave by itself and passes `ramwave check` on it; the desktop entry, the metainfo,
# the icons, the man page, the licence and the notices are there and valid; the binary holds no path to
# the source content.
# Usage: cmake -DBUILD=... -DPREFIX=... -DSOURCE=... -DVERSION=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(id org.ramwave.Ramwave)
foreach(file bin/ramwave share/ramwave/build.json share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
             share/icons/hicolor/scalable/apps/${id}.svg share/icons/hicolor/16x16/apps/${id}.png
             share/icons/hicolor/512x512/apps/${id}.png share/man/man6/ramwave.6 share/doc/ramwave/LICENSE
             share/doc/ramwave/copyright share/doc/ramwave/notices.json)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The desktop entry and the metainfo pass their validators (where installed: tools/deps.sh installs them).
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/${id}.desktop
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${output}${errors}")
  endif()
endif()
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${PREFIX}/share/metainfo/${id}.metainfo.xml
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${output}${errors}")
  endif()
endif()

# The man page is the executable's own help: every command is in it.
file(READ ${PREFIX}/share/man/man6/ramwave.6 page)
foreach(command play autoplay script check save shot)
  string(FIND "${page}" ".SS ${command}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the man page has no section for ${command}")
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
