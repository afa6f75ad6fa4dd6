# A configure on a machine without GoogleTest or without the JSON library,
# made by keeping CMake from finding them. Without BUILD_TESTING it notes
# what is missing and goes on without the tests; -DBUILD_TESTING=ON stops
# with an error that says what to install; and once the library is found, a
# configure of the same folder builds the tests.
#   cmake -DSOURCE=... -DWORK=... -DC_COMPILER=... -DCXX_COMPILER=... -P configure_without_test_libraries.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
file(REMOVE_RECURSE ${WORK})
set(no_gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
set(no_json -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON)

function(expect_configured_without_tests folder missing)
  configure(${WORK}/${folder} ${ARGN})
  expect_success("the configure without ${missing}")
  expect_output("-- tests are not built: ${missing} not found: scripts/install-packages test\n"
    "the configure without ${missing}")
  if(EXISTS ${WORK}/${folder}/tests)
    fail("the configure without ${missing} made the tests' folder")
  endif()
endfunction()
expect_configured_without_tests(without-gtest GoogleTest ${no_gtest})
expect_configured_without_tests(without-json "the JSON library" ${no_json})
expect_configured_without_tests(without-either "GoogleTest and the JSON library" ${no_gtest} ${no_json})

configure(${WORK}/required -DBUILD_TESTING=ON ${no_json})
expect_failure("-DBUILD_TESTING=ON without the JSON library")
expect_output("BUILD_TESTING=ON needs GoogleTest and the JSON library" "-DBUILD_TESTING=ON without the JSON library")

configure(${WORK}/without-gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF)
expect_success("the configure once GoogleTest is found")
if(NOT EXISTS ${WORK}/without-gtest/tests/CTestTestfile.cmake)
  fail("the configure once GoogleTest is found left the tests out")
endif()
