# This project taken into another with add_subdirectory changes nothing
# there: the parent keeps its build type, compile options and documentation
# folder, gets no package configuration, cache options or install rules of
# this project, and the library compiles with the parent's flags alone, yet
# the parent's program builds on it and works.
#   cmake -DSOURCE=... -DWORK=... -DC_COMPILER=... -DCXX_COMPILER=... -DTABLE=... -P embedded.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
file(REMOVE_RECURSE ${WORK})
set(build ${WORK}/build)

run(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/parent -B ${build}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DVOCABULARY_SOURCE=${SOURCE} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
expect_success("the parent's configure")

file(READ ${build}/settings.txt settings)
set(expected "build type [], compile options [-DPARENT_OPTION], documentation folder [share/doc/parent]")
if(NOT settings STREQUAL expected)
  fail("the parent's settings changed: ${settings}, not ${expected}")
endif()
if(EXISTS ${build}/CPackConfig.cmake)
  fail("the parent got a package configuration")
endif()
file(STRINGS ${build}/CMakeCache.txt options REGEX "^(BUILD_TESTING|BUILD_SHARED_LIBS)[:=]")
if(options)
  fail("the parent's cache got options: ${options}")
endif()

# The library's compile command has the parent's option and no warning,
# optimisation or debug flag that the parent did not ask for.
file(READ ${build}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(library_command "")
foreach(entry RANGE ${last})
  string(JSON file GET "${commands}" ${entry} file)
  if(file MATCHES "/table/DBOPEN\\.cpp$")
    string(JSON library_command GET "${commands}" ${entry} command)
  endif()
endforeach()
if(NOT library_command MATCHES " -DPARENT_OPTION( |$)")
  fail("the library does not compile with the parent's option: ${library_command}")
endif()
if(library_command MATCHES " (-W[a-z-]+|-O[0-9sz]?|-g)( |$)")
  fail("the library compiles with ${CMAKE_MATCH_1}, which the parent did not ask for: ${library_command}")
endif()

run(COMMAND ${CMAKE_COMMAND} --build ${build} --target walk -j 4)
expect_success("the parent's build of its program")
file(COPY_FILE ${TABLE} ${WORK}/table.d)
run(COMMAND ${build}/walk ${WORK}/table.d PEAR FRUIT)
expect_success("the parent's program")
expect_output("appended record" "the parent's program")

run(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${WORK}/prefix)
expect_success("the parent's install")
if(EXISTS ${WORK}/prefix)
  file(GLOB_RECURSE installed RELATIVE ${WORK}/prefix ${WORK}/prefix/*)
  fail("the parent's install put this project's files in place: ${installed}")
endif()
