# Every CTest test has a name a person can read and pass to the test binary's
# --gtest_filter: no value printed after it, no spaces, and no bare case
# number of a parameterised case table that lacks a name generator; and
# each begins with its folder's prefix ("words.", "table.", ...), so that
# ctest -R selects the tests of a folder.
#   cmake -DBUILD=<build folder> -P test_names.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
run(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} -N)
expect_success("ctest -N")
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" lines "${output}")
if(NOT lines)
  fail("ctest -N listed no test")
endif()
set(unreadable "")
set(unprefixed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  if(name MATCHES " |/[0-9]+$")
    string(APPEND unreadable "\n  ${name}")
  elseif(NOT name MATCHES "^[a-z_]+\\." AND NOT name STREQUAL "table_bench_smoke")
    string(APPEND unprefixed "\n  ${name}")
  endif()
endforeach()
if(unprefixed)
  fail("tests without their folder's prefix (TEST_PREFIX in the folder's gtest_discover_tests):${unprefixed}")
endif()
if(unreadable)
  fail("tests whose names are unreadable (a case table without names, or a value printed after the name):${unreadable}")
endif()
