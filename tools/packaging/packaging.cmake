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
install(FILES ${marqueon_doc_build}/marqueon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT marqueon)
install(FILES ${marqueon_doc_build}/sign-emulator.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT sign-emulator)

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

# Each package's documents in a folder of its own, share/doc/PACKAGE, as
# Debian has them: the program's licences and marqueon.md, the sign
# library's two documents, and the emulated sign's, each beside its
# package's README.md (below). The man pages point to them; what goes
# where is also written to installed-docs.txt in the build, for the test
# that checks those pointers (tests/docs_references.py).
set(marqueon_installed_docs "")
function(marqueon_install_doc component file)
  get_filename_component(name ${file} NAME)
  if(ARGC GREATER 2)
    set(name ${ARGV2})
  endif()
  set(folder ${CMAKE_INSTALL_DATAROOTDIR}/doc/${component})
  install(FILES ${file} DESTINATION ${folder} RENAME ${name} COMPONENT ${component})
  set(marqueon_installed_docs "${marqueon_installed_docs}${folder}/${name}\t${file}\n" PARENT_SCOPE)
endfunction()
foreach(file docs/marqueon.md LICENSE tools/font/FONT-LICENSE.txt)
  marqueon_install_doc(marqueon ${CMAKE_SOURCE_DIR}/${file})
endforeach()
# What an ARM board needs, the ARMv6 boards' way included, which the armhf
# packages' refusal on those boards points to.
marqueon_install_doc(marqueon ${CMAKE_SOURCE_DIR}/docs/arm-boards.md)
foreach(file sign-library.md serial-and-network.md)
  marqueon_install_doc(libbetabriteusb1 ${CMAKE_SOURCE_DIR}/docs/${file})
endforeach()
foreach(file emulated-sign.md character-table.md terminal-face.md show-pictures.md emulated-sign-banner.png)
  marqueon_install_doc(sign-emulator ${CMAKE_SOURCE_DIR}/docs/${file})
endforeach()

# Each package's README.md is written for whoever installed it, not the
# source tree's (which builds from a clone and links documents no package
# installs): what the package holds, the settings, where the sign may be,
# and where the other documents are, by the paths of this install.
foreach(component marqueon libbetabriteusb1 libbetabriteusb-dev sign-emulator)
  # The copyright file lies in each package's folder, or once in marqueon's
  # for an install of your own (below).
  set(copyright_component marqueon)
  if(MARQUEON_DEBIAN_LAYOUT)
    set(copyright_component ${component})
  endif()
  set(template ${CMAKE_CURRENT_LIST_DIR}/readme/${component}.md.in)
  install(CODE "
    set(marqueon_readme_template [[${template}]])
    set(marqueon_readme_component [[${component}]])
    set(marqueon_readme_copyright_component [[${copyright_component}]])
    set(marqueon_readme_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(marqueon_readme_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
    set(marqueon_readme_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
    set(marqueon_readme_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
    set(marqueon_readme_DOCDIR [[${CMAKE_INSTALL_DATAROOTDIR}/doc]])
    set(marqueon_readme_UDEVDIR [[${MARQUEON_UDEV_RULES_DIR}]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    include([[${CMAKE_CURRENT_LIST_DIR}/install_readme.cmake]])
    " COMPONENT ${component})
  string(APPEND marqueon_installed_docs "${CMAKE_INSTALL_DATAROOTDIR}/doc/${component}/README.md\t${template}\n")
endforeach()

# The Debian packages are built from a tree configured for /usr with the
# distribution's build flags (scripts/package). Each package has the
# copyright and changelog in its folder (an install of your own has them
# once, beside marqueon's README), and the programs need no run path there:
# the library lies in the loader's own folder.
set(marqueon_copyright_components marqueon)
if(MARQUEON_DEBIAN_LAYOUT)
  set(marqueon_copyright_components marqueon sign-emulator libbetabriteusb1 libbetabriteusb-dev)
endif()
foreach(component IN LISTS marqueon_copyright_components)
  marqueon_install_doc(${component} ${marqueon_doc_build}/copyright)
  marqueon_install_doc(${component} ${marqueon_doc_build}/changelog.gz)
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/installed-docs.txt "${marqueon_installed_docs}")

set(marqueon_deb_components marqueon sign-emulator libbetabriteusb1 libbetabriteusb-dev)

# The Debian packages, one per component: the program, the emulated sign, the
# sign library (with its udev rule) and its development files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marqueon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "marqueon developers <marqueon@example.org>")
# Each package's description is its own, its first line the summary.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${marqueon_deb_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A cross build (cmake/toolchains/linux-*.cmake) names its architecture;
# otherwise cpack takes this machine's, asked here too for what depends on it.
if(CMAKE_CROSSCOMPILING AND MARQUEON_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MARQUEON_DEB_ARCHITECTURE})
  set(marqueon_deb_architecture ${MARQUEON_DEB_ARCHITECTURE})
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE marqueon_deb_architecture
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Every CPACK_ value reaches cpack as written here: the ignore list's regular
# expressions keep their backslashes.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_IGNORE_FILES /build/ /\\.git/)
# What the linker sees is computed (dpkg-shlibdeps); the rest is written below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The packages' version is the project's (project() in CMakeLists.txt), as
# are betabriteusb.pc's and the CMake package's; the changelog's newest entry
# names it too (tests/install/package_versions.sh holds them together).
set(marqueon_deb_version "${PROJECT_VERSION}")
# On an ARMv6 processor, whose 32-bit systems call themselves armhf too, the
# armhf packages refuse to install, saying why in one line.
set(marqueon_preinst "")
if(marqueon_deb_architecture STREQUAL "armhf")
  set(marqueon_preinst ${CMAKE_BINARY_DIR}/deb-control/preinst)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/preinst-armhf ${marqueon_preinst} COPYONLY)
endif()
# The two library packages lie in the multiarch folder or hold files alike on
# every architecture (the header, the udev rule, the documents, changelog.gz
# made without a time stamp): the amd64 and armhf ones install side by side.
# CPack 3.25 has no variable for the field; it follows the section's line.
set(marqueon_multiarch_same "\nMulti-Arch: same")

# marqueon: the program and its window module.
set(CPACK_DEBIAN_MARQUEON_PACKAGE_NAME marqueon)
set(CPACK_DEBIAN_MARQUEON_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_MARQUEON_DESCRIPTION "put one message on an LED signboard attached by USB
marqueon takes the text typed after its name (or a built-in banner),
reports every step in an 80x25 text window or on the terminal, sends the
sign two Alpha-protocol frames through its USB library and ends on its own.
Through the sign library of libbetabriteusb1 the sign may also be on a
serial line or behind a serial device server on the network.")
# Loaded at run time, so no linker sees them: the sign library; SDL2, whose
# message box shows a critical error; and the SDL 1.2 the window module is
# built on. Its computed dependency names libsdl1.2debian first, which apt
# would fill with the classic SDL 1.2; the compatibility library on SDL2 that
# the window is tested on provides that name and conflicts with the classic
# one, so asking for it here makes apt take it.
set(CPACK_DEBIAN_MARQUEON_PACKAGE_DEPENDS
  "libbetabriteusb1 (>= ${marqueon_deb_version}), libsdl2-2.0-0 (>= 2.0.12), libsdl1.2-compat-shim (>= 1.2.60)")
set(CPACK_DEBIAN_MARQUEON_PACKAGE_CONTROL_EXTRA ${marqueon_preinst})

# sign-emulator: links SDL 1.2 itself; the same choice of library.
set(CPACK_DEBIAN_SIGN-EMULATOR_PACKAGE_NAME sign-emulator)
set(CPACK_DEBIAN_SIGN-EMULATOR_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_SIGN-EMULATOR_DESCRIPTION "emulated LED signboard speaking the Alpha protocol
sign-emulator is the sign's side of the wire, for when no sign is plugged
in: it listens on a Unix socket, on a serial port (a pseudo-terminal, paced
at the line's speed) and on TCP (as a serial device server does), decodes
what arrives as a sign does and answers reads. It shows the result in a
window drawn as the sign's LED matrix or live in the terminal, and writes
it as PNG snapshots, an animated GIF of the show and JSON.")
set(CPACK_DEBIAN_SIGN-EMULATOR_PACKAGE_DEPENDS "libsdl1.2-compat-shim (>= 1.2.60)")
set(CPACK_DEBIAN_SIGN-EMULATOR_PACKAGE_CONTROL_EXTRA ${marqueon_preinst})

# libbetabriteusb1: the runtime library, its udev rule, the loader and udev
# triggers, and the symbols it exports.
set(CPACK_DEBIAN_LIBBETABRITEUSB1_PACKAGE_NAME libbetabriteusb1)
set(CPACK_DEBIAN_LIBBETABRITEUSB1_PACKAGE_SECTION "libs${marqueon_multiarch_same}")
set(CPACK_DEBIAN_LIBBETABRITEUSB1_DESCRIPTION "library for Alpha-protocol LED signboards on USB, serial lines or TCP
libbetabriteusb sends frames to a sign through three entry points,
USBBULK_Open, USBBULK_Write and USBBULK_Close (and gives a serial line back
as found through USBBULK_Release when a stopped program ends without
closing it), wherever the sign is: on USB
(8765:1234) through libusb; on a serial line (an RS-232 port or a USB-serial
adapter); behind a serial device server on the network, in raw TCP
(socket://HOST:PORT) or with Telnet COM-port control (rfc2217://HOST:PORT,
RFC 2217); or an emulated sign on a Unix socket. Where the sign can answer
(a serial line, the network, the emulated sign) it reads each file back to
confirm delivery when asked to (BETABRITE_SIGN_VERIFY=1).
.
The package also holds the udev rule that gives the sign to the user at the
seat and to group plugdev.")
# Its shlibs line is written here, as its symbols file is: cpack can only
# make one for every package at once, and would look at the program's window
# module too, a private module loaded by path that has no SONAME. A program
# linked with the library needs the version that brought the newest of its
# symbols, so the shlibs line takes the highest version the symbols file
# names (the package's own version would ask more than the program uses).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/symbols marqueon_symbol_lines REGEX "^ [^ ]+ [0-9]")
set(marqueon_abi_since 0)
foreach(line IN LISTS marqueon_symbol_lines)
  string(REGEX REPLACE "^ [^ ]+ ([^ ]+).*" "\\1" since "${line}")
  if(since VERSION_GREATER marqueon_abi_since)
    set(marqueon_abi_since ${since})
  endif()
endforeach()
if(marqueon_abi_since VERSION_GREATER PROJECT_VERSION)
  message(FATAL_ERROR "tools/packaging/symbols names version ${marqueon_abi_since}, past the project's ${PROJECT_VERSION}")
endif()
set(marqueon_shlibs ${CMAKE_BINARY_DIR}/deb-control/shlibs)
file(WRITE ${marqueon_shlibs} "libbetabriteusb 1 libbetabriteusb1 (>= ${marqueon_abi_since})\n")
set(CPACK_DEBIAN_LIBBETABRITEUSB1_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm ${CMAKE_CURRENT_LIST_DIR}/triggers
  ${CMAKE_CURRENT_LIST_DIR}/symbols ${marqueon_shlibs} ${marqueon_preinst})

# libbetabriteusb-dev: header, .so link, pkg-config file, CMake package.
set(CPACK_DEBIAN_LIBBETABRITEUSB-DEV_PACKAGE_NAME libbetabriteusb-dev)
set(CPACK_DEBIAN_LIBBETABRITEUSB-DEV_PACKAGE_SECTION "libdevel${marqueon_multiarch_same}")
set(CPACK_DEBIAN_LIBBETABRITEUSB-DEV_DESCRIPTION "library for Alpha-protocol LED signboards: development files
The header betabrite_usb.h, the link to the library, its pkg-config file
(betabriteusb) and its CMake package (find_package(betabriteusb), target
betabriteusb::betabriteusb), for programs of your own that send frames to
the sign.")
set(CPACK_DEBIAN_LIBBETABRITEUSB-DEV_PACKAGE_DEPENDS "libbetabriteusb1 (= ${marqueon_deb_version})")

include(CPack)
