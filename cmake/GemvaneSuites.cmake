# Runs when CTest starts (see gemvane_discover_tests): lists a test program's
# cases and writes one CTest test per suite, run as --gtest_filter=Suite.*.
# Every case still runs; a failing case is named in the test's output.
# Input: SUITES_EXE, SUITES_DIR, SUITES_PROPS, SUITES_TIMEOUT, SUITES_FILE.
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
foreach(suite IN LISTS suites)
  # The time limit is per case, as when each case ran alone, up to 30 minutes.
  math(EXPR timeout "${SUITES_TIMEOUT} * ${count_${suite}}")
  if(timeout GREATER 1800)
    set(timeout 1800)
  endif()
  string(APPEND content
    "add_test([==[${suite}]==] [==[${SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${SUITES_DIR}]==]"
    " TIMEOUT ${timeout} ${SUITES_PROPS})\n")
endforeach()
file(WRITE "${SUITES_FILE}" "${content}")
