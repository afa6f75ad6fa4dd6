# The README's test command, scripts/test, in scratch trees of a tiny project
# with this project's scripts: after the install steps' configure with
# -DBUILD_TESTING=OFF it configures the tests in again and runs them, and in
# a tree without a test it fails rather than passing with none run.
#   cmake -DSOURCE=... -DWORK=... -P test_command.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
file(REMOVE_RECURSE ${WORK})

# A tree of its own with the scripts and a project with `tests` in it. The
# project needs no package, so its lists are empty: the run installs nothing.
function(scratch_tree tree tests)
  file(COPY ${SOURCE}/scripts DESTINATION ${WORK}/${tree})
  file(GLOB package_lists ${WORK}/${tree}/scripts/packages/*)
  foreach(list IN LISTS package_lists)
    file(WRITE ${list} "")
  endforeach()
  file(WRITE ${WORK}/${tree}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\nproject(scratch NONE)\ninclude(CTest)\n${tests}")
endfunction()

scratch_tree(one-test "if(BUILD_TESTING)\n  add_test(NAME ran COMMAND \${CMAKE_COMMAND} -E touch \${CMAKE_BINARY_DIR}/ran)\nendif()\n")
run(COMMAND ${CMAKE_COMMAND} -S . -B build -DBUILD_TESTING=OFF IN ${WORK}/one-test)
expect_success("the configure with -DBUILD_TESTING=OFF")
run(COMMAND scripts/test IN ${WORK}/one-test)
expect_success("scripts/test after a configure with -DBUILD_TESTING=OFF")
if(NOT EXISTS ${WORK}/one-test/build/ran)
  fail("scripts/test after a configure with -DBUILD_TESTING=OFF ran no test")
endif()

scratch_tree(no-test "")
run(COMMAND scripts/test IN ${WORK}/no-test)
expect_failure("scripts/test in a tree without a test")
expect_output("No tests were found" "scripts/test in a tree without a test")
