# Every test runs with XDG_RUNTIME_DIR, TMPDIR and HOME in a scratch folder of
# this build, never the user's own: a user's emulated sign listening at its
# default socket ($XDG_RUNTIME_DIR/sign-emulator.sock), or anything else in
# those places, must neither change a result nor be touched. A test that
# wants "the default socket" makes its own XDG_RUNTIME_DIR on top of this.
#
# add_test: set_tests_properties(NAME... PROPERTIES ENVIRONMENT_MODIFICATION
# "${MARQUEON_TEST_ENVIRONMENT}"); Google Test programs: marqueon_discover_tests
# in place of gtest_discover_tests. tests/scratch_environment.py checks that no
# test of the build is without it.

include(GoogleTest)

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

# gtest_discover_tests with the scratch environment. Its PROPERTIES carry
# only one value each to the discovered tests (a list is split into separate
# arguments), so the environment is set by a file ctest reads after the
# discovered tests, on the list of their names.
function(marqueon_discover_tests target)
  gtest_discover_tests(${target} TEST_LIST ${target}_TESTS ${ARGN})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION [==[${MARQUEON_TEST_ENVIRONMENT}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
