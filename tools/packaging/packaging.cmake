# What is installed besides the programs and the sign library: man pages,
# the documents (with both licences: the embedded font's travels with the
# binary), and the Debian package built by `cpack -G DEB`.

set(marqueon_doc_build ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${marqueon_doc_build})

# Man pages, compressed without a time stamp so two builds give the same bytes.
set(marqueon_man_pages "")
foreach(page marqueon.1 sign-emulator.1)
  add_custom_command(OUTPUT ${marqueon_doc_build}/${page}.gz
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/man/${page} > ${marqueon_doc_build}/${page}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}
    VERBATIM)
  list(APPEND marqueon_man_pages ${marqueon_doc_build}/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${marqueon_doc_build}/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${marqueon_doc_build}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(marqueon_docs ALL DEPENDS ${marqueon_man_pages} ${marqueon_doc_build}/changelog.gz)
install(FILES ${marqueon_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Both licences in the machine-readable copyright form Debian reads: license
# text indented by one blank, empty lines as " .".
function(marqueon_copyright_text file variable)
  file(READ ${file} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE " +\n" "\n" text "${text}")
  string(REPLACE "\n\n" "\n .\n" text "${text}")
  string(REPLACE "\n\n" "\n .\n" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
marqueon_copyright_text(${CMAKE_SOURCE_DIR}/LICENSE expat_text)
marqueon_copyright_text(${CMAKE_SOURCE_DIR}/tools/font/FONT-LICENSE.txt ofl_text)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${marqueon_doc_build}/copyright @ONLY)

install(FILES
  ${CMAKE_SOURCE_DIR}/README.md
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/tools/font/FONT-LICENSE.txt
  ${marqueon_doc_build}/copyright
  ${marqueon_doc_build}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: everything above under /usr, the udev rule in
# /usr/lib/udev/rules.d, dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marqueon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "marqueon developers <marqueon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "put one message on an LED signboard attached by USB")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "marqueon takes the text typed after its name (or a built-in banner),\n\
reports every step in an 80x25 text window or on the terminal, sends the\n\
sign two Alpha-protocol frames through its USB library and ends on its own.\n\
.\n\
The package holds marqueon, the sign's USB library libbetabriteusb (with its\n\
header and pkg-config file), sign-emulator (an emulated sign on a Unix\n\
socket) and a udev rule that gives the sign to the user at the seat and to\n\
group plugdev.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm ${CMAKE_CURRENT_LIST_DIR}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /build/ /\\.git/)
include(CPack)
