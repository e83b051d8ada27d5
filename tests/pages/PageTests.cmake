# Helpers of the test programs that make Qt sheets, windows and tools.
include_guard(GLOBAL)

# Every test of the calling folder runs with the suppression of fontconfig's configuration,
# which fontconfig keeps until the process ends.
function(pyx_fontconfig_suppressed)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT
                 "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/render/lsan.supp")
  endif()
endfunction()

# pyx_page_test(<name> DEPS <lib>... [QT_TEST])
# pyx_test's program of the calling folder, whose tests (those the folder adds after it as
# well) run with fontconfig's suppression; QT_TEST links Qt's test library, for the tests that
# press and type into the sheets as a person does.
function(pyx_page_test name)
  cmake_parse_arguments(A "QT_TEST" "" "DEPS" ${ARGN})
  pyx_test(${name} DEPS ${A_DEPS})
  if(A_QT_TEST)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    target_link_libraries(${name} PRIVATE Qt6::Test)
  endif()
  cmake_language(DEFER CALL pyx_fontconfig_suppressed)
endfunction()

# pyx_xvfb_test(<program> <name> <gtest filter> [<property> <value>]...)
# The test <program>.<name>: the program's tests of the filter again on a real X server of
# their own (Xvfb), not only Qt's offscreen one; skipped, saying why, when Xvfb is missing.
function(pyx_xvfb_test program name filter)
  add_test(NAME ${program}.${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/shell/walk/on_xvfb.sh $<TARGET_FILE:${program}>
                   --gtest_filter=${filter})
  set_tests_properties(${program}.${name} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                       ENVIRONMENT "PYX_HOME=${PYX_SOURCE_DATA_DIR}" ${ARGN})
endfunction()
