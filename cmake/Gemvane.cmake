# One static library per subsystem folder; sources are picked up by glob so
# that adding a file needs no CMake edit.
#
#   gemvane_subsystem(base DEPS gemvane_platform PRIVATE_DEPS gemvane_juce)
#
# TEST_RESOURCE_LOCK names a CTest lock every test of the program holds
# (tests that must not run beside each other).
#
# builds gemvane_base from base/*.cpp and, when tests/base holds sources,
# the test program gemvane_tests_base registered with CTest.
set(GEMVANE_WARNINGS -Wall -Wextra)

# Test code is compiled at -O0 with the test framework's header precompiled:
# parsing gtest and optimising its macros cost more than the tests themselves
# (one batch: a third of the compiler time at -O1). The libraries under test
# keep the build's own flags, so what the tests measure (allocations, sound,
# speed bounds) is the shipped code; under the sanitizers the instrumentation
# checks the test code as well at -O0.
# The header is made once, by a small program of its own that no build runs
# or installs, and every test program reuses it (made per program it cost
# each of them a dozen seconds). It is only valid while the compile options
# agree, so they are set here alone (GEMVANE_TEST_CODE_FLAGS).
if(GEMVANE_SANITIZE OR GEMVANE_LINE_TABLES)
  set(GEMVANE_TEST_CODE_FLAGS -O0 -g1)
else()
  set(GEMVANE_TEST_CODE_FLAGS -O0)
endif()
function(gemvane_test_program t)
  target_compile_options(${t} PRIVATE ${GEMVANE_WARNINGS} ${GEMVANE_TEST_CODE_FLAGS})
  # A case past its bound ends the program, named (GEMVANE_CASE_SECONDS, set
  # by CTest where a test runs several suites).
  # Outside the unity batches, so that the batches stay as they were.
  target_sources(${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/CaseTimeLimit.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/common/CaseTimeLimit.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON)
  if(NOT GEMVANE_NO_PCH)
    if(NOT TARGET gemvane_test_pch)
      add_executable(gemvane_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
      target_compile_options(gemvane_test_pch PRIVATE ${GEMVANE_WARNINGS} ${GEMVANE_TEST_CODE_FLAGS})
      target_link_libraries(gemvane_test_pch PRIVATE GTest::gmock GTest::gtest_main)
      target_precompile_headers(gemvane_test_pch PRIVATE <gtest/gtest.h>)
    endif()
    target_precompile_headers(${t} REUSE_FROM gemvane_test_pch)
  endif()
endfunction()

# Registers a gtest program's cases with CTest when CTest starts:
#   gemvane_discover_tests(target LABELS label TIMEOUT seconds [WORKING_DIRECTORY dir]
#                          [RESOURCE_LOCK name])
# With GEMVANE_TEST_SUITES (tools/test.sh) a group of suites of about 40 cases
# is one CTest test, run in one process: a process per case costs more than
# most cases (under ASan 0.5-1 CPU-s each). TIMEOUT is per case.
option(GEMVANE_TEST_SUITES "One CTest test per group of gtest suites rather than per case" OFF)
function(gemvane_discover_tests t)
  cmake_parse_arguments(ARG "" "LABELS;TIMEOUT;WORKING_DIRECTORY;RESOURCE_LOCK" "" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(lock "")
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(NOT GEMVANE_TEST_SUITES)
    gtest_discover_tests(${t} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
      PROPERTIES LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT} ${lock})
    return()
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${t}_suites)
  set(script ${PROJECT_SOURCE_DIR}/cmake/GemvaneSuites.cmake)
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"set(_exe [==[$<TARGET_FILE:${t}>]==])
if(EXISTS \"\${_exe}\")
  if(NOT EXISTS [==[${base}_tests.cmake]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \"\${_exe}\" OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${script}]==])
    set(SUITES_EXE \"\${_exe}\")
    set(SUITES_DIR [==[${ARG_WORKING_DIRECTORY}]==])
    set(SUITES_PROPS [==[LABELS ${ARG_LABELS} ${lock}]==])
    set(SUITES_TIMEOUT ${ARG_TIMEOUT})
    set(SUITES_FILE [==[${base}_tests.cmake]==])
    include([==[${script}]==])
  endif()
  include([==[${base}_tests.cmake]==])
else()
  add_test(${t}_NOT_BUILT ${t}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

function(gemvane_subsystem name)
  cmake_parse_arguments(ARG "" "TEST_RESOURCE_LOCK" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${dir}/*.h)
  set(lib gemvane_${name})
  add_library(${lib} STATIC ${srcs} ${hdrs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${lib} PRIVATE ${GEMVANE_WARNINGS})
  target_link_libraries(${lib} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})

  set(tdir ${PROJECT_SOURCE_DIR}/tests/${name})
  file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${tdir}/*.cpp)
  if(tsrcs)
    set(t gemvane_tests_${name})
    add_executable(${t} ${tsrcs})
    gemvane_test_program(${t})
    target_compile_definitions(${t} PRIVATE
      GEMVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      GEMVANE_TEST_DATA="${tdir}/data")
    target_link_libraries(${t} PRIVATE ${lib} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    gemvane_discover_tests(${t} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} LABELS ${name} TIMEOUT 300
      RESOURCE_LOCK "${ARG_TEST_RESOURCE_LOCK}")
  endif()
endfunction()

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET GLOBAL tinyxml2)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET GLOBAL alsa)
find_package(Threads REQUIRED)
