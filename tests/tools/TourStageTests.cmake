# Run once the snapora executable links (cmake -P): asks it for the tour's stages
# (`snapora tour --list`) and writes CTEST_FILE, one CTest test a stage, named tour.<stage>, that
# runs the stage alone into OUT_ROOT/<stage> through RUNNER (tour-stage.sh).
#   SNAPORA       the executable
#   RUNNER        tests/tools/tour-stage.sh
#   OUT_ROOT      the folder of the stages' output folders
#   CTEST_FILE    the file to write
#   TIMEOUT       seconds a stage may take: bounds a hang only
#   ROAD_STAGES   stages that take one of the road slots (a window, the app's own processes,
#                 web views or much drawing): they are scheduled as roads are
#   COSTS         "stage=seconds;..." the stages' measured times on an idle machine, so that CTest
#                 starts the longest first on a run with no earlier timings
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${SNAPORA}" tour --list
  TIMEOUT 60
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR output STREQUAL "")
  message(FATAL_ERROR "listing the tour's stages with ${SNAPORA} failed (${result}):\n${output}")
endif()
string(REPLACE "\n" ";" stages "${output}")

set(script "")
foreach(stage IN LISTS stages)
  if(stage STREQUAL "")
    continue()
  endif()
  set(name "tour.${stage}")
  set(cost 1)
  foreach(entry IN LISTS COSTS)
    if(entry MATCHES "^${stage}=([0-9]+)$")
      set(cost ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(properties "TIMEOUT ${TIMEOUT} LABELS tour COST ${cost}")
  if(stage IN_LIST ROAD_STAGES)
    string(APPEND properties " RESOURCE_GROUPS roads:1")
  endif()
  string(APPEND script
    "add_test([==[${name}]==] bash [==[${RUNNER}]==] [==[${SNAPORA}]==] [==[${OUT_ROOT}/${stage}]==] [==[${stage}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
