# Run by `cmake --install` (and cpack) for each component: writes its
# README.md straight into the install, with the paths of this install, whose
# prefix `cmake --install --prefix` may give only now (as betabriteusb.pc).
# Given: marqueon_readme_template, marqueon_readme_component, the folders
# marqueon_readme_BINDIR, _LIBDIR, _INCLUDEDIR, _MANDIR, _DOCDIR, _UDEVDIR
# (under the prefix or absolute), marqueon_readme_copyright_component (the
# package whose folder has the copyright file) and PROJECT_VERSION.
foreach(kind BINDIR LIBDIR INCLUDEDIR MANDIR DOCDIR UDEVDIR)
  set(folder "${marqueon_readme_${kind}}")
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  string(TOLOWER "marqueon_${kind}" variable)
  set(${variable} "${folder}")
endforeach()
# The library packages are Multi-Arch: same, so their files outside the
# multiarch folder must be the same bytes on every architecture: their README
# names the folder by its pattern, not by this build's triplet.
if(marqueon_readme_component MATCHES "^libbetabriteusb" AND marqueon_libdir MATCHES "^(.*)/[a-z0-9_]+-linux-gnu[a-z]*$")
  set(marqueon_libdir "${CMAKE_MATCH_1}/<triplet>")
endif()
set(marqueon_copyright "${marqueon_docdir}/${marqueon_readme_copyright_component}/copyright")
set(marqueon_readme_file "$ENV{DESTDIR}${marqueon_docdir}/${marqueon_readme_component}/README.md")
message(STATUS "Installing: ${marqueon_readme_file}")
configure_file("${marqueon_readme_template}" "${marqueon_readme_file}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${marqueon_readme_file}")
