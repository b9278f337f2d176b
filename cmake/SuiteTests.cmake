# Run after a test executable links (cmake -P): lists its tests and writes CTEST_FILE, one CTest
# test per GoogleTest suite that runs the suite's tests in one process with --gtest_filter.
# Every test of the executable is in exactly one suite, so the suite runs the same tests that one
# process per test would; TestMain's listener gives each test the process's starting state.
#   TEST_EXECUTABLE  the executable
#   CTEST_FILE       the file to write
#   TIMEOUT_PER_TEST seconds allowed per test of a suite (a suite gets at least twice that)
#   ALONE_SUITES     optional regular expression: suites matching it get one process per test
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  TIMEOUT 60
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()

string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  elseif(line MATCHES "^  ")
    # A test of the current suite; disabled ones are left to GoogleTest, which reports them.
    if(NOT line MATCHES "^  DISABLED_" AND NOT suite STREQUAL "")
      math(EXPR count_${suite} "${count_${suite}} + 1")
      string(REGEX REPLACE "^  ([^ ]+).*$" "\\1" test_name "${line}")
      list(APPEND tests_${suite} "${test_name}")
    endif()
  else()
    # "Suite." or "Prefix/Suite/0.  # TypeParam = ...": the suite's name before the last dot.
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(suite_${key} "${suite}")
    set(suite "${key}")
    set(count_${key} 0)
    list(APPEND suites "${key}")
  endif()
endforeach()

set(script "")
foreach(key IN LISTS suites)
  if(count_${key} EQUAL 0)
    continue()
  endif()
  set(name "${suite_${key}}")
  if(DEFINED ALONE_SUITES AND NOT ALONE_SUITES STREQUAL "" AND name MATCHES "${ALONE_SUITES}")
    foreach(test_name IN LISTS tests_${key})
      string(APPEND script
        "add_test([==[${name}.${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}.${test_name}]==])\n"
        "set_tests_properties([==[${name}.${test_name}]==] PROPERTIES TIMEOUT ${TIMEOUT_PER_TEST})\n")
    endforeach()
    continue()
  endif()
  math(EXPR timeout "${TIMEOUT_PER_TEST} * (${count_${key}} + 1)")
  string(APPEND script
    "add_test([==[${name}.*]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}.*]==])\n"
    "set_tests_properties([==[${name}.*]==] PROPERTIES TIMEOUT ${timeout})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
