# The two commands' scripts in scratch trees with this project's scripts:
# scripts/run refuses an option it does not know before doing anything;
# scripts/install-packages without dpkg says it installs only on Debian and
# goes on where CMake, make and a compiler are there, and as a user who
# cannot install (no terminal for sudo) fails naming the command; and
# scripts/test names each skipped test with the reason it gave.
#   cmake -DSOURCE=... -DWORK=... -P scripts.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/scripts DESTINATION ${WORK}/tree)
set(tree ${WORK}/tree)

run(COMMAND scripts/run --review --bogus IN ${tree})
if(NOT status EQUAL 2)
  fail("scripts/run --bogus gave ${status}, not 2")
endif()
expect_output("run: unknown option '--bogus'" "scripts/run --bogus")

# A PATH of the few tools the script uses and those named, without dpkg or
# sudo; with and without cmake.
function(path_of folder)
  file(MAKE_DIRECTORY ${folder})
  foreach(tool bash env dirname paste sed head cat ${ARGN})
    find_program(found_${tool} ${tool} NO_CACHE REQUIRED)
    file(CREATE_LINK ${found_${tool}} ${folder}/${tool} SYMBOLIC)
  endforeach()
endfunction()
path_of(${WORK}/bin-all cmake make c++)
run(COMMAND ${CMAKE_COMMAND} -E env PATH=${WORK}/bin-all scripts/install-packages test IN ${tree})
expect_success("scripts/install-packages without dpkg, the build tools there")
expect_output("installs packages only on Debian and its derivatives (no dpkg here); building and the tests need these Debian packages or their like: cmake g++ make "
  "scripts/install-packages without dpkg")
expect_output(" libgtest-dev " "scripts/install-packages without dpkg")
expect_output("going on without installing" "scripts/install-packages without dpkg")
path_of(${WORK}/bin-no-cmake make c++)
run(COMMAND ${CMAKE_COMMAND} -E env PATH=${WORK}/bin-no-cmake scripts/install-packages IN ${tree})
expect_failure("scripts/install-packages without dpkg and cmake")
expect_output("cmake is not there" "scripts/install-packages without dpkg and cmake")

# A user who is not root and has no sudo, a package missing. (A user's
# sudo, asking on a terminal or not, is tried in CI's fresh Debian.)
# As root, the user is nobody, in a copy of the tree under /tmp, which
# nobody reaches wherever the build is.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(user_tree ${tree})
set(as_user)
if(uid EQUAL 0)
  execute_process(COMMAND mktemp -d /tmp/scripts-test.XXXXXX OUTPUT_VARIABLE user_tree OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(COPY ${tree}/scripts DESTINATION ${user_tree})
  file(CHMOD ${user_tree} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(as_user runuser -u nobody --)
endif()
file(WRITE ${user_tree}/scripts/packages/run "vocabulary-trainer-no-such-package\n")
path_of(${user_tree}/bin-no-sudo dpkg-query grep awk id)
run(COMMAND ${as_user} ${CMAKE_COMMAND} -E env PATH=${user_tree}/bin-no-sudo scripts/install-packages IN ${user_tree})
if(NOT user_tree STREQUAL tree)
  file(REMOVE_RECURSE ${user_tree})
endif()
expect_failure("scripts/install-packages as a user who cannot install")
expect_output("install-packages: not root, cannot install: vocabulary-trainer-no-such-package" "the refusal")
expect_output("building needs them: install them as root with: apt-get install vocabulary-trainer-no-such-package"
  "the refusal")

# A test that GoogleTest skipped, as its output says it.
file(WRITE ${tree}/scripts/packages/run "")
file(WRITE ${tree}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\nproject(scratch NONE)\ninclude(CTest)\n"
  "add_test(NAME peer.Skips COMMAND \${CMAKE_COMMAND} -P \${CMAKE_SOURCE_DIR}/skip.cmake)\n"
  "set_tests_properties(peer.Skips PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n"
  "add_test(NAME peer.Runs COMMAND \${CMAKE_COMMAND} -E true)\n")
file(WRITE ${tree}/skip.cmake "message(\"[ RUN      ] Peer.Skips\\npeer.cpp:12: Skipped\\nnpm could not fetch ts-fsrs\\n\\n[  SKIPPED ] Peer.Skips (0 ms)\")\n")
run(COMMAND scripts/test IN ${tree})
expect_success("scripts/test with a skipped test")
expect_output("\nskipped peer.Skips: npm could not fetch ts-fsrs\n" "scripts/test with a skipped test")
string(FIND "${output}" "skipped peer.Runs" at)
if(NOT at EQUAL -1)
  fail("scripts/test named a test that ran as skipped")
endif()
