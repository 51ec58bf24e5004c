# Every test runs with XDG_RUNTIME_DIR, TMPDIR and HOME in a scratch folder of
# this build, never the user's own: a user's emulated sign listening at its
# default socket ($XDG_RUNTIME_DIR/sign-emulator.sock), or anything else in
# those places, must neither change a result nor be touched. A test that
# wants "the default socket" makes its own XDG_RUNTIME_DIR on top of this.
# None sees the user's sign settings either (BETABRITE_SIGN_LINE=/dev/ttyUSB0
# and the like, cmake/sign_settings.cmake): each is unset, so no test reaches
# the user's sign, and a test that wants a setting sets it itself.
#
# add_test: set_tests_properties(NAME... PROPERTIES ENVIRONMENT_MODIFICATION
# "${MARQUEON_TEST_ENVIRONMENT}"); Google Test programs: marqueon_discover_tests
# in place of gtest_discover_tests. tests/scratch_environment.py checks that no
# test of the build is without it.

include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/sign_settings.cmake)

set(MARQUEON_TEST_SCRATCH ${CMAKE_BINARY_DIR}/scratch)
foreach(folder run tmp home)
  file(MAKE_DIRECTORY ${MARQUEON_TEST_SCRATCH}/${folder})
  # Like /tmp (everyone may write, only the owner remove): the tests may also
  # run as a user who is not the one that configured the build.
  execute_process(COMMAND chmod 1777 ${MARQUEON_TEST_SCRATCH}/${folder} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(MARQUEON_TEST_ENVIRONMENT
  XDG_RUNTIME_DIR=set:${MARQUEON_TEST_SCRATCH}/run
  TMPDIR=set:${MARQUEON_TEST_SCRATCH}/tmp
  HOME=set:${MARQUEON_TEST_SCRATCH}/home)
foreach(setting IN LISTS MARQUEON_SIGN_SETTINGS)
  list(APPEND MARQUEON_TEST_ENVIRONMENT ${setting}=unset:)
endforeach()

# gtest_discover_tests with the scratch environment. Its PROPERTIES carry
# only one value each to the discovered tests (a list is split into separate
# arguments), so the environment is set by a file ctest reads after the
# discovered tests, on the list of their names.
#
# marqueon_discover_tests(target [ONE_TEST_PER_SUITE suite...] [gtest_discover_tests options])
#
# Each case is a ctest test of its own, but for the suites named after
# ONE_TEST_PER_SUITE (as Google Test names them: EveryMode/BlankPages), which
# run in one process as one test, "<TEST_PREFIX><suite>.*", with the same
# PROPERTIES. That is for tables of cases that start no process of their own,
# where a process and a ctest entry per case cost more than the case (most of
# all under the sanitizers). Google Test's output, which --output-on-failure
# shows whole, names each case as it starts and each that failed; a suite
# that matches no case fails rather than passes empty.
function(marqueon_discover_tests target)
  set(flags NO_PRETTY_TYPES NO_PRETTY_VALUES)
  set(values TEST_PREFIX TEST_SUFFIX WORKING_DIRECTORY TEST_LIST DISCOVERY_TIMEOUT XML_OUTPUT_DIR DISCOVERY_MODE
    TEST_FILTER)
  set(lists EXTRA_ARGS PROPERTIES ONE_TEST_PER_SUITE)
  cmake_parse_arguments(PARSE_ARGV 1 arg "${flags}" "${values}" "${lists}")
  # What gtest_discover_tests is given: all but ONE_TEST_PER_SUITE and its suites.
  set(forwarded "")
  set(in_suites FALSE)
  foreach(word IN LISTS ARGN)
    if(word IN_LIST flags OR word IN_LIST values OR word IN_LIST lists)
      set(in_suites FALSE)
    endif()
    if(word STREQUAL "ONE_TEST_PER_SUITE")
      set(in_suites TRUE)
    elseif(NOT in_suites)
      list(APPEND forwarded "${word}")
    endif()
  endforeach()
  if(arg_ONE_TEST_PER_SUITE)
    if(arg_TEST_FILTER)
      message(FATAL_ERROR "marqueon_discover_tests(${target}): ONE_TEST_PER_SUITE and TEST_FILTER together")
    endif()
    if(NOT arg_WORKING_DIRECTORY)
      set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set(whole_suites "")
    foreach(suite IN LISTS arg_ONE_TEST_PER_SUITE)
      set(name "${arg_TEST_PREFIX}${suite}.*${arg_TEST_SUFFIX}")
      add_test(NAME "${name}" COMMAND ${target} "--gtest_filter=${suite}.*" ${arg_EXTRA_ARGS}
        WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
      set_tests_properties("${name}" PROPERTIES FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests\\."
        ENVIRONMENT_MODIFICATION "${MARQUEON_TEST_ENVIRONMENT}" ${arg_PROPERTIES})
      list(APPEND whole_suites "${suite}.*")
    endforeach()
    list(JOIN whole_suites ":" whole_suites)
    list(APPEND forwarded TEST_FILTER "-${whole_suites}")
  endif()
  gtest_discover_tests(${target} TEST_LIST ${target}_TESTS ${forwarded})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION [==[${MARQUEON_TEST_ENVIRONMENT}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
