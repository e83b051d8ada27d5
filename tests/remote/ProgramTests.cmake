# Helpers of the tests that run the program itself.
include_guard(GLOBAL)

# pyx_script_test(<name> <seconds> [<property> <value>]...)
# The script <name>.py of the calling folder, given the program and the data folder, as the
# test <name>, with pyx_slow_test's time limit.
function(pyx_script_test name seconds)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.py
                   $<TARGET_FILE:pyx> ${PYX_SOURCE_DATA_DIR})
  pyx_slow_test(${name} ${seconds} ${ARGN})
endfunction()

# pyx_test_runs_program(<test program>)
# The test program runs the program with a command file: the program is made first, and its
# path is PYX_TEST_PYX_BIN.
function(pyx_test_runs_program target)
  add_dependencies(${target} pyx)
  target_compile_definitions(${target} PRIVATE PYX_TEST_PYX_BIN="$<TARGET_FILE:pyx>")
endfunction()
