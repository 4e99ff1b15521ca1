# Lays one planted fault over a copy of the clean tree tests/layering/clean, runs the layering check on
# the copy, and passes only when the check rejects it with the expected message.
# Usage: cmake -DCHECK=<layering.cmake> -DCLEAN=<dir> [-DPLANT=<dir>] [-DREMOVE=<folder>]
#              [-DEDGES=<from:to,...>] -DWORK=<dir> -DEXPECT=<regex> -P layering_planted.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CLEAN}/" DESTINATION "${WORK}")
if(PLANT)
  file(COPY "${PLANT}/" DESTINATION "${WORK}")
endif()
if(REMOVE)
  file(REMOVE_RECURSE "${WORK}/${REMOVE}")
endif()
set(edges "")
if(DEFINED EDGES)
  set(edges "-DALLOWED_EDGES=${EDGES}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_ROOT=${WORK}" ${edges} -P "${CHECK}"
                RESULT_VARIABLE result ERROR_VARIABLE report)
if(result EQUAL 0)
  message(FATAL_ERROR "the layering check passed a tree it must reject (${PLANT}${REMOVE}${EDGES})")
endif()
if(NOT report MATCHES "${EXPECT}")
  message(FATAL_ERROR "the layering check failed, but not with \"${EXPECT}\":\n${report}")
endif()
