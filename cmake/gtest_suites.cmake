# Run after a GoogleTest binary is linked (tq_test with TQ_CTEST_PER_SUITE): lists the binary's
# tests and writes one CTest entry per test suite, named TARGET.Suite, which runs the suite's tests
# in one process. Starting an instrumented test binary costs a good part of a second, which one
# process per test pays again for every one of them.
#   cmake -D TEST_EXECUTABLE=... -D TEST_TARGET=... -D TEST_WORKING_DIR=... -D TEST_TIMEOUT=...
#         -D TEST_SHARD_SIZE=... [-D TEST_SUITE_COSTS=...] -D CTEST_FILE=... -P gtest_suites.cmake
# TEST_TIMEOUT is the time one test may take; an entry gets it for each of its tests, up to five.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}" TIMEOUT 60
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${_rc}):\n${_out}\n${_err}")
endif()

# Suite lines are "Suite." and test lines "  Test", either followed by a comment on the parameter
# of typed or parameterized tests; other lines (the banner of gtest_main) are ignored.
string(REPLACE ";" "," _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
set(_suites "")
set(_suite "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    if(_suite MATCHES "^DISABLED_|/DISABLED_")
      set(_suite "")
    else()
      list(APPEND _suites "${_suite}")
      set(_count_${_suite} 0)
    endif()
  elseif(_suite AND _line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR _count_${_suite} "${_count_${_suite}} + 1")
    endif()
  endif()
endforeach()

# TEST_SUITE_COSTS ("Suite=seconds,..."): the suites that take long; CTest starts the entries of
# highest COST first, so that these do not run alone at the end.
string(REPLACE "," ";" _costs "${TEST_SUITE_COSTS}")
foreach(_pair IN LISTS _costs)
  if(_pair MATCHES "^([A-Za-z0-9_/]+)=([0-9]+)$")
    set(_cost_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endif()
endforeach()

set(_script "")
set(_total 0)
foreach(_suite IN LISTS _suites)
  set(_n ${_count_${_suite}})
  if(_n EQUAL 0)
    continue()
  endif()
  math(EXPR _total "${_total} + ${_n}")
  # Large suites are cut into shards of at most TEST_SHARD_SIZE tests (GoogleTest's own sharding,
  # which deals the tests out in turn), so that the cores stay busy to the end.
  math(EXPR _shards "(${_n} + ${TEST_SHARD_SIZE} - 1) / ${TEST_SHARD_SIZE}")
  math(EXPR _per_shard "(${_n} + ${_shards} - 1) / ${_shards}")
  if(_per_shard GREATER 5)
    set(_per_shard 5)
  endif()
  math(EXPR _timeout "${TEST_TIMEOUT} * ${_per_shard}")
  math(EXPR _last "${_shards} - 1")
  foreach(_i RANGE ${_last})
    set(_name "${TEST_TARGET}.${_suite}")
    set(_env "")
    if(_shards GREATER 1)
      math(EXPR _k "${_i} + 1")
      string(APPEND _name ".${_k}-of-${_shards}")
      set(_env " ENVIRONMENT [==[GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}]==]")
    endif()
    if(DEFINED _cost_${_suite})
      string(APPEND _env " COST ${_cost_${_suite}}")
    endif()
    string(APPEND _script
      "add_test([=[${_name}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([=[${_name}]=] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " TIMEOUT ${_timeout}${_env} FAIL_REGULAR_EXPRESSION [==[\\[==========\\] 0 tests from]==])\n")
  endforeach()
endforeach()
if(_total EQUAL 0)
  string(APPEND _script "add_test([=[${TEST_TARGET}_HAS_NO_TESTS]=] [==[${TEST_TARGET}_HAS_NO_TESTS]==])\n")
endif()
file(WRITE "${CTEST_FILE}" "${_script}")
