# betabriteusb.dll: the library for Windows, for signs on a COM port or behind
# a serial server on the network. One DLL with the C and C++ runtimes linked
# in, importing only DLLs that come with Windows.

target_sources(betabriteusb PRIVATE
  src/entry/betabriteusb.def
  src/settings/windows/serial_device_name.cpp
  src/transports/windows/serial_line_link.cpp
  src/transports/windows/host_lookup.cpp
  src/transports/windows/system_error.cpp
  src/transports/windows/tcp_link.cpp
  src/transports/windows/unix_socket_link.cpp
  src/transports/windows/usb_sign.cpp
)
target_include_directories(betabriteusb
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(betabriteusb PRIVATE _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
target_compile_options(betabriteusb PRIVATE ${MARQUEON_WARNINGS})
target_link_libraries(betabriteusb PRIVATE ws2_32)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The module-definition file names the standard-call functions without
  # their @N decoration; this lets the linker match them without a warning.
  target_link_options(betabriteusb PRIVATE -Wl,--enable-stdcall-fixup)
endif()
# Its own folder, so it never lies beside marqueon.exe in the build by chance.
set_target_properties(betabriteusb PROPERTIES
  PREFIX ""
  OUTPUT_NAME betabriteusb
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sign-library
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# In the zip: a folder of its own with a note on when to use it.
set(betabrite_windows_folder serial-and-network-sign-library)
configure_file(windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS betabriteusb RUNTIME DESTINATION ${betabrite_windows_folder} LIBRARY DESTINATION ${betabrite_windows_folder})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION ${betabrite_windows_folder})

if(BUILD_TESTING)
  add_test(NAME windows_build.sign_library_exports_and_imports
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/check_dll.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:betabriteusb>)
  set_tests_properties(windows_build.sign_library_exports_and_imports PROPERTIES LABELS windows-build
    ENVIRONMENT_MODIFICATION "${MARQUEON_TEST_ENVIRONMENT}")
endif()
