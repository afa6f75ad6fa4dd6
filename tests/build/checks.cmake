# What the build's tests share: a command run with its output kept, and
# checks of its status and output that fail with what it printed.

# Runs COMMAND... in the folder IN (default: the current one) and sets
# `status` and `output` (standard output and error as they came).
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "IN" "COMMAND")
  if(NOT arg_IN)
    set(arg_IN ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  execute_process(COMMAND ${arg_COMMAND} WORKING_DIRECTORY ${arg_IN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(status "${status}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Ends the test with `what` went wrong, after the output of the last command.
function(fail what)
  message("${output}")
  message(FATAL_ERROR "${what}")
endfunction()

function(expect_success what)
  if(NOT status EQUAL 0)
    fail("${what} failed (${status})")
  endif()
endfunction()

function(expect_failure what)
  if(status EQUAL 0)
    fail("${what} succeeded")
  endif()
endfunction()

function(expect_output text what)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    fail("${what} did not say \"${text}\"")
  endif()
endfunction()

# A configure of this project in the scratch folder `folder`, with the
# compilers of the build that runs the tests and the options after it.
function(configure folder)
  run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${folder}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${ARGN})
  set(status "${status}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()
