# Runs when CTest starts (see gemvane_discover_tests): lists a test program's
# cases and writes one CTest test per group of consecutive suites of about
# SUITES_GROUP cases (a larger suite alone), run as --gtest_filter=A.*:B.*.
# A process start costs more than most cases (under the sanitizers about one
# CPU-second), so a test per suite spent much of the run starting programs.
# Every case still runs; a failing case is named in the test's output. A group
# of one suite is named after it, a larger one "First+N" (N more suites).
# Input: SUITES_EXE, SUITES_DIR, SUITES_PROPS, SUITES_TIMEOUT, SUITES_FILE.
set(SUITES_GROUP 40)
execute_process(COMMAND "${SUITES_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${SUITES_DIR}" TIMEOUT 120
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${SUITES_EXE} failed (${rc}):\n${listing}${listing_errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(suite AND line MATCHES "^  [^ ]")
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()
set(content "")
set(group "")
set(group_cases 0)
# Writes the pending group as one CTest test.
macro(suites_flush)
  if(group)
    list(GET group 0 first)
    list(LENGTH group n)
    if(n EQUAL 1)
      set(name "${first}")
    else()
      math(EXPR more "${n} - 1")
      set(name "${first}+${more}")
    endif()
    list(TRANSFORM group APPEND ".*")
    list(JOIN group ":" filter)
    # The time limit is per case, as when each case ran alone, up to 30 minutes
    # for the group; each case keeps its own bound too (tests/common/CaseTimeLimit.cpp),
    # so one that hangs fails, named, within it.
    math(EXPR timeout "${SUITES_TIMEOUT} * ${group_cases}")
    if(timeout GREATER 1800)
      set(timeout 1800)
    endif()
    string(APPEND content
      "add_test([==[${name}]==] [==[${SUITES_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${SUITES_DIR}]==]"
      " TIMEOUT ${timeout} ENVIRONMENT GEMVANE_CASE_SECONDS=${SUITES_TIMEOUT} ${SUITES_PROPS})\n")
    set(group "")
    set(group_cases 0)
  endif()
endmacro()
foreach(suite IN LISTS suites)
  math(EXPR with "${group_cases} + ${count_${suite}}")
  if(group AND with GREATER SUITES_GROUP)
    suites_flush()
  endif()
  list(APPEND group "${suite}")
  math(EXPR group_cases "${group_cases} + ${count_${suite}}")
endforeach()
suites_flush()
file(WRITE "${SUITES_FILE}" "${content}")
