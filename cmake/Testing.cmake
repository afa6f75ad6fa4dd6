# Whether the tests are built. BUILD_TESTING given by the person decides:
# ON needs GoogleTest and the JSON library and stops the configure without
# them. Not given, the tests are built when both are found and left out, with
# a note, when one is missing, so that a plain configure works on a machine
# with only a compiler and CMake. That choice is not cached: a later configure
# makes it anew, and builds the tests once the libraries are installed.
# GoogleTest's targets (GTest::gtest, GTest::gtest_main) and the JSON
# library's (nlohmann_json::nlohmann_json) are found here for every test
# folder.
if(NOT DEFINED CACHE{BUILD_TESTING} OR BUILD_TESTING)
  find_package(GTest QUIET)
  find_package(nlohmann_json 3 QUIET)
  set(missing_test_libraries "")
  if(NOT GTest_FOUND)
    list(APPEND missing_test_libraries GoogleTest)
  endif()
  if(NOT nlohmann_json_FOUND)
    list(APPEND missing_test_libraries "the JSON library")
  endif()
  list(JOIN missing_test_libraries " and " missing_test_libraries)

  if(DEFINED CACHE{BUILD_TESTING} AND missing_test_libraries)
    message(FATAL_ERROR "BUILD_TESTING=ON needs GoogleTest and the JSON library (nlohmann-json 3), "
      "but ${missing_test_libraries} not found. scripts/install-packages test installs them "
      "(Debian: libgtest-dev nlohmann-json3-dev); -DBUILD_TESTING=OFF builds without the tests.")
  elseif(missing_test_libraries)
    message(STATUS "tests are not built: ${missing_test_libraries} not found: scripts/install-packages test")
    set(BUILD_TESTING OFF)
  elseif(NOT DEFINED CACHE{BUILD_TESTING})
    set(BUILD_TESTING ON)
  endif()
endif()

# A BUILD_TESTING variable set above keeps CTest's option out of the cache.
include(CTest)
