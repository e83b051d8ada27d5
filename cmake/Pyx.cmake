# Build helpers shared by every folder.

# pyx_library(<name> [DEPS <lib>...] [PUBLIC_LIBS <lib>...])
# A static library from every .cpp below the calling folder.
function(pyx_library name)
  cmake_parse_arguments(A "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # a sub-folder with a list of its own is a library of its own (the folder adds it)
  file(GLOB_RECURSE _own RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_l ${_own})
    get_filename_component(_d ${_l} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_d}/")
  endforeach()
  if(NOT srcs)
    # a folder whose first sources have not landed yet
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PUBLIC_LIBS})
    set_property(GLOBAL APPEND PROPERTY PYX_LIBRARIES ${name})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # The data folder's path goes only to the sources that name it, so that the other objects
  # do not depend on where the tree lies and a compiler cache serves them to every checkout.
  foreach(f ${srcs})
    file(STRINGS ${f} uses REGEX "PYX_SOURCE_DATA_DIR")
    if(uses)
      set_property(SOURCE ${f} APPEND PROPERTY COMPILE_DEFINITIONS
                   PYX_SOURCE_DATA_DIR="${PYX_SOURCE_DATA_DIR}")
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_PUBLIC_LIBS})
  set_property(GLOBAL APPEND PROPERTY PYX_LIBRARIES ${name})
endfunction()

# The precompiled header every test program shares. Its flags are the test programs' own:
# position-independent code, which Qt's programs must be and so every program is, and
# unoptimised; a program whose flags differed would parse the headers again, with a warning.
function(pyx_test_pch)
  if(TARGET pyx_test_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/pyx_test_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// the object the test programs' shared precompiled header is made with\n")
  endif()
  add_library(pyx_test_pch OBJECT ${src})
  target_compile_options(pyx_test_pch PRIVATE -fPIC)
  target_link_libraries(pyx_test_pch PRIVATE GTest::gtest)
  if(PYX_TEST_UNITY)
    target_compile_options(pyx_test_pch PRIVATE -Wno-subobject-linkage)
  endif()
  if(PYX_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(pyx_test_pch PRIVATE -O0)
  endif()
  if(PYX_SANITIZE)
    target_compile_options(pyx_test_pch PRIVATE -g0)
  endif()
  target_precompile_headers(pyx_test_pch PRIVATE <gtest/gtest.h> <string> <vector>)
endfunction()

# pyx_test(<name> DEPS <lib>...)
# One GoogleTest program from every .cpp in the calling folder, registered with CTest.
function(pyx_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Several test files compile as one: the project's and Qt's headers are then parsed, and
  # GoogleTest's templates instantiated, once a batch instead of once a file.
  # A file that opens a helper namespace with `using namespace` goes only with files that
  # open the same ones, so that no batch sees two helper namespaces' names at once.
  if(PYX_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # a batch includes its files, so the compiler takes a fixture of one file's anonymous
    # namespace, used by its own tests, for a header's type leaking that namespace
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    set(keys "")
    foreach(f ${srcs})
      file(STRINGS ${f} uses REGEX "^using namespace [A-Za-z_:]+;")
      list(FILTER uses EXCLUDE REGEX "std::")
      string(REGEX REPLACE "using namespace |;|:" "" key "${uses}")
      if(key STREQUAL "")
        set(key plain)
      endif()
      if(NOT DEFINED count_${key})
        set(count_${key} 0)
      endif()
      math(EXPR batch "${count_${key}} / ${PYX_TEST_UNITY_BATCH}")
      math(EXPR count_${key} "${count_${key}} + 1")
      set_property(SOURCE ${f} TARGET_DIRECTORY ${name} PROPERTY UNITY_GROUP ${key}_${batch})
    endforeach()
  endif()
  # Test programs are mostly assertions and fixtures, and their compilation is most of a
  # cold build: compile them unoptimised in both builds. The libraries they test keep the
  # build type's flags, so the optimised pass still runs optimised code.
  if(PYX_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # Line tables of the test files cost about a quarter of their sanitized compile time; the
  # libraries keep theirs, so a sanitizer's stack names the library line and the test function.
  if(PYX_SANITIZE)
    target_compile_options(${name} PRIVATE -g0)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test file includes the GoogleTest header, whose parsing is a large share of a
  # test file's unoptimised compile time: parse it once for all the test programs.
  pyx_test_pch()
  target_compile_options(${name} PRIVATE -fPIC)
  target_precompile_headers(${name} REUSE_FROM pyx_test_pch)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
      PYX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
      PYX_SOURCE_DATA_DIR="${PYX_SOURCE_DATA_DIR}")
  pyx_add_suites(${name} "${srcs}")
  # once the folder's list has added all its tests (the ones on a virtual display as well)
  get_property(_deferred DIRECTORY PROPERTY PYX_SHOTS_DEFERRED)
  if(NOT _deferred)
    set_property(DIRECTORY PROPERTY PYX_SHOTS_DEFERRED ON)
    cmake_language(DEFER CALL pyx_shots_folders)
  endif()
endfunction()

# Each test of the calling folder keeps the pictures it takes for a person in a folder of its
# own, shots/<test>/run.XXXXXX in the build tree, one a run (tests/RunFolders.h), so that the
# tests of one program running side by side, or two runs of the suite, keep each other's.
function(pyx_shots_folders)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "PYX_TEST_SHOTS_DIR=${CMAKE_CURRENT_BINARY_DIR}/shots/${t}")
  endforeach()
endfunction()

# CTest tests of a program's GoogleTest suites, the suites read from its sources: at most
# eight tests a program, each running a run of neighbouring suites (alone when there are
# eight or fewer), since a process per test, or even per suite, made the sanitizer pass
# mostly process start-up. A last test runs whatever the suite names missed (tests made by
# macros, say), so no test goes unrun.
function(pyx_add_suites name srcs)
  set(suites "")
  foreach(f ${srcs})
    file(STRINGS ${f} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\( *[A-Za-z_][A-Za-z0-9_]*")
    foreach(l ${lines})
      string(REGEX REPLACE "^[A-Z_]+\\( *([A-Za-z_][A-Za-z0-9_]*).*" "\\1" s "${l}")
      list(APPEND suites ${s})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  list(SORT suites)
  list(LENGTH suites count)
  math(EXPR per "(${count} + 7) / 8")
  set(covered "")
  set(group "")
  set(filter "")
  set(n 0)
  foreach(s ${suites})
    # a parameterised suite's tests are named <instantiation>/<suite>.<test>/<n>
    string(APPEND filter ":${s}.*:*/${s}.*")
    list(APPEND group ${s})
    math(EXPR n "${n} + 1")
    list(LENGTH group size)
    if(size EQUAL per OR n EQUAL count)
      list(GET group 0 first)
      list(GET group -1 last)
      if(size EQUAL 1)
        set(test ${name}.${first})
      else()
        set(test ${name}.${first}-${last})
      endif()
      string(SUBSTRING "${filter}" 1 -1 filter)
      add_test(NAME ${test} COMMAND ${name} --gtest_filter=${filter})
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "PYX_HOME=${PYX_SOURCE_DATA_DIR}")
      string(APPEND covered ":${filter}")
      set(group "")
      set(filter "")
    endif()
  endforeach()
  if(covered)
    string(SUBSTRING "${covered}" 1 -1 covered)
  endif()
  add_test(NAME ${name}.others COMMAND ${name} --gtest_filter=-${covered})
  set_tests_properties(${name}.others PROPERTIES ENVIRONMENT "PYX_HOME=${PYX_SOURCE_DATA_DIR}")
endfunction()

# Adds every direct sub-folder of <dir> that has a CMakeLists.txt, and the
# sub-folders of those that are only groupings (addons/, astro/ ...).
macro(pyx_add_folders dir)
  file(GLOB_RECURSE _lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_l ${_lists})
    get_filename_component(_d ${_l} DIRECTORY)
    # skip folders nested inside a folder that already has its own list
    set(_nested OFF)
    foreach(_o ${_lists})
      get_filename_component(_od ${_o} DIRECTORY)
      if(NOT _od STREQUAL _d AND _d MATCHES "^${_od}/")
        set(_nested ON)
      endif()
    endforeach()
    if(NOT _nested)
      add_subdirectory(${dir}/${_d})
    endif()
  endforeach()
  get_property(PYX_ALL_LIBRARIES GLOBAL PROPERTY PYX_LIBRARIES)
endmacro()

# The suite's slowdown factor: the tests that drive whole programs (the walks on a virtual
# display, the remote clients) wait for each state they need up to a deadline given for an
# idle machine times this factor, and their CTest time limits grow with it. Sanitized
# programs run several times slower, so their builds default to 3; a machine busier than
# that configures with -DPYX_TEST_SLOWDOWN=N (or has PYX_TEST_SLOWDOWN set at the first
# configure). A whole number, 1 or more.
if(NOT DEFINED PYX_TEST_SLOWDOWN)
  if(DEFINED ENV{PYX_TEST_SLOWDOWN})
    set(_slow $ENV{PYX_TEST_SLOWDOWN})
  elseif(PYX_SANITIZE)
    set(_slow 3)
  else()
    set(_slow 1)
  endif()
  set(PYX_TEST_SLOWDOWN ${_slow} CACHE STRING "Factor of the deadlines and time limits of the program-driving tests")
endif()
if(NOT PYX_TEST_SLOWDOWN MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PYX_TEST_SLOWDOWN is '${PYX_TEST_SLOWDOWN}', not a whole number of 1 or more")
endif()

# pyx_slow_test(<test> <seconds> [<property> <value>]...)
# A program-driving test: its time limit the seconds an idle machine needs at most times the
# slowdown factor, which the test reads from PYX_TEST_SLOWDOWN to scale its own deadlines.
function(pyx_slow_test test seconds)
  math(EXPR limit "${seconds} * ${PYX_TEST_SLOWDOWN}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${limit} ${ARGN})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT PYX_TEST_SLOWDOWN=${PYX_TEST_SLOWDOWN})
endfunction()
